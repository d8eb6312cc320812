#include "desktop/main_thread.hpp"

#include <pthread.h>
#include <unistd.h>

namespace halvardine::desktop {

bool isMainThread() {
#if defined(__APPLE__)
    return pthread_main_np() != 0;
#else
    // On Linux the main thread's id is the process id.
    return gettid() == getpid();
#endif
}

}  // namespace halvardine::desktop
