#pragma once

#include <cstddef>

// The most heap a piece of code holds at once, beyond what was held when it started.
// The benchmark binary replaces the global operator new and delete to count what
// passes through them on the watching thread; every other thread, and every thread
// while nothing watches, allocates as before. Blocks of the heap's own
// bookkeeping count at their usable size, which is what the heap holds for them.
namespace halvardine::bench {

class HeapPeak {
  public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The peak so far, in bytes.
    std::size_t bytes() const { return peak_; }

    void allocated(std::size_t size);
    void freed(std::size_t size);

  private:
    std::size_t held_ = 0;
    std::size_t peak_ = 0;
    HeapPeak* outer_;
};

}  // namespace halvardine::bench
