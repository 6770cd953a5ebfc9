#include "HeapInUse.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Not counted where a replaced operator new cannot see every allocation:
// sanitizer builds bring their own, and on Windows the C++ runtime is a DLL
// whose own code keeps allocating with its own operator new, so a block it
// made would come back here to be freed (a corrupted heap).
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
#define MORUN_HEAP_NOT_COUNTED 1
#endif

namespace timelinetest {
#if defined(MORUN_HEAP_NOT_COUNTED)
std::int64_t heapBytesInUse() { return -1; }
#else
namespace {
std::atomic<std::int64_t> gInUse{0};
// Each block starts with its size, in a header that keeps the block's
// alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* take(std::size_t size) {
    if (size == 0) size = 1;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    gInUse += static_cast<std::int64_t>(size);
    return block + kHeader;
}
void give(void* p) noexcept {
    if (p == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    gInUse -= static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}
}  // namespace

std::int64_t heapBytesInUse() { return gInUse.load(); }
#endif

}  // namespace timelinetest

#if !defined(MORUN_HEAP_NOT_COUNTED)
void* operator new(std::size_t size) {
    if (void* p = timelinetest::take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return timelinetest::take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return timelinetest::take(size); }
void operator delete(void* p) noexcept { timelinetest::give(p); }
void operator delete[](void* p) noexcept { timelinetest::give(p); }
void operator delete(void* p, std::size_t) noexcept { timelinetest::give(p); }
void operator delete[](void* p, std::size_t) noexcept { timelinetest::give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { timelinetest::give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { timelinetest::give(p); }
#endif
