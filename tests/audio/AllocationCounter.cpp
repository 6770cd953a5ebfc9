#include "AllocationCounter.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<long> gOnAudioThreads{0};

// SDL names the thread of a playback device's callback "SDLAudioP<id>".
constexpr char kAudioThreadPrefix[] = "SDLAudioP";

bool onAudioThread() {
    // Decided once per thread: reading the name allocates nothing (it is the
    // calling thread's own), and a thread keeps its name while it allocates.
    thread_local int known = -1;
    if (known < 0) {
        char name[16] = {};
        known = pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
                std::strncmp(name, kAudioThreadPrefix, sizeof kAudioThreadPrefix - 1) == 0;
    }
    return known == 1;
}

}  // namespace

void* operator new(std::size_t size) {
    if (onAudioThread()) gOnAudioThreads.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace audiotest {
long allocationsOnAudioThreads() { return gOnAudioThreads.load(std::memory_order_relaxed); }
}  // namespace audiotest
