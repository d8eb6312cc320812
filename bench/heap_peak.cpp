#include "heap_peak.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace halvardine::bench {
namespace {

thread_local HeapPeak* watching = nullptr;

}  // namespace

HeapPeak::HeapPeak() : outer_(watching) {
    watching = this;
}

HeapPeak::~HeapPeak() {
    watching = outer_;
}

void HeapPeak::allocated(std::size_t size) {
    held_ += size;
    if (held_ > peak_) {
        peak_ = held_;
    }
}

void HeapPeak::freed(std::size_t size) {
    // A block allocated before the watch began may be freed during it.
    held_ = size > held_ ? 0 : held_ - size;
}

}  // namespace halvardine::bench

// The C++ library's array, sized and non-throwing forms all come here, so these two are
// all that needs replacing. Aligned allocations go their own way and are not counted.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (auto* peak = halvardine::bench::watching) {
        peak->allocated(malloc_usable_size(block));
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    if (auto* peak = halvardine::bench::watching) {
        peak->freed(malloc_usable_size(block));
    }
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    operator delete(block);
}
