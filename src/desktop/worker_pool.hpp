#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace halvardine::desktop {

// Where work goes that must not run on the main thread. The worker pool is the one the
// program uses; tests run the work where they can watch it.
class WorkQueue {
  public:
    virtual ~WorkQueue() = default;
    virtual void post(std::function<void()> work) = 0;
};

// The threads that run the shell's asynchronous work, so that nothing slow runs on the
// main thread, which owns the window. Work that has a result for the main thread posts
// it there itself. Destroying the pool lets the running work finish, drops what has not
// started, and joins the threads.
class WorkerPool final : public WorkQueue {
  public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> work) override;

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace halvardine::desktop
