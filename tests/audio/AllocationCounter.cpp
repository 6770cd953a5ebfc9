#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {
std::atomic<long> gOffMain{0};
// Set during static initialisation, which runs on the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();
}  // namespace

void* operator new(std::size_t size) {
    if (std::this_thread::get_id() != gMainThread) gOffMain.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace audiotest {
long allocationsOffMainThread() { return gOffMain.load(std::memory_order_relaxed); }
}  // namespace audiotest
