#include "desktop/main_thread.hpp"

#include <pthread.h>
#include <unistd.h>

namespace halvardine::desktop {

bool isMainThread() {
#if defined(__APPLE__)
    return pthread_main_np() != 0;
#else
    // On Linux the main thread's id is the process id. Asked for every call a page
    // makes, and a thread's answer never changes: each thread asks the kernel once.
    thread_local const bool main = gettid() == getpid();
    return main;
#endif
}

}  // namespace halvardine::desktop
