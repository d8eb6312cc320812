#include "app/startup.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace halvardine::app {
namespace {

constexpr std::size_t kSettingsThreadStack = std::size_t{8} * 1024 * 1024;
constexpr const char* kSettingsThreadName = "generated shell context creation";
constexpr std::size_t kLinuxThreadNameBytes = 15;

struct SettingsJob {
    const std::function<bool()>& work;
    bool succeeded = false;
};

void* runSettingsJob(void* argument) {
    auto* job = static_cast<SettingsJob*>(argument);
    const std::string name = std::string(kSettingsThreadName).substr(0, kLinuxThreadNameBytes);
    pthread_setname_np(pthread_self(), name.c_str());
    try {
        job->succeeded = job->work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "thread '%s' panicked: %s\n", kSettingsThreadName, error.what());
    } catch (...) {
        std::fprintf(stderr, "thread '%s' panicked\n", kSettingsThreadName);
    }
    return nullptr;
}

}  // namespace

void prepareProcess() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free descriptor, which is this one.
            if (open("/dev/null", O_RDWR) != descriptor) {
                std::abort();
            }
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#if defined(__APPLE__)
    pthread_setname_np("main");
#endif
    // On Linux the main thread's name is the process's name (/proc/PID/comm): naming it
    // "main" would show the program as "main" in ps, top and system monitors, and pgrep
    // and the desktop's process lists would no longer find it by its own name.
}

void runOnSettingsThread(const std::function<bool()>& work) {
    SettingsJob job{.work = work};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kSettingsThreadStack);
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, runSettingsJob, &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
    }
    if (const int joined = pthread_join(thread, nullptr); joined != 0) {
        fatal(std::string("failed to join thread: ") + std::strerror(joined));
    }
    if (!job.succeeded) {
        fatal("the generated Shell `Context` panicked during creation");
    }
}

}  // namespace halvardine::app
