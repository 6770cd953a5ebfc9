#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocprobe {
namespace {
std::atomic<bool> gActive{false};
std::atomic<std::size_t> gLargest{0};
}  // namespace

Probe::Probe() {
    gLargest = 0;
    gActive = true;
}
Probe::~Probe() { gActive = false; }
std::size_t Probe::largest() const { return gLargest; }

}  // namespace allocprobe

// AddressSanitizer brings its own operator new, which other libraries in the
// process (the software GL driver) pair with it; replacing it there breaks
// that pairing, so sanitizer builds leave it alone and the probe reads 0.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    if (allocprobe::gActive) {
        std::size_t seen = allocprobe::gLargest.load();
        while (size > seen && !allocprobe::gLargest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
