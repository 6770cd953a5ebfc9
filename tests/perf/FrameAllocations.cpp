#include "FrameAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace perftest {
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gCount{0};
}  // namespace

void startCounting() {
    gCount = 0;
    gCounting = true;
}

long stopCounting() {
    gCounting = false;
    return gCount;
}

}  // namespace perftest

// AddressSanitizer brings its own operator new, which the software GL driver
// pairs with it; sanitizer builds leave it alone and count nothing.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    if (perftest::gCounting) ++perftest::gCount;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
