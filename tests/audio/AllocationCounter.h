// Counts C++ allocations made by threads other than the main one (in this
// test program: SDL's audio thread), to show that the audio callback
// allocates nothing.
#pragma once

namespace audiotest {
long allocationsOffMainThread();
}  // namespace audiotest
