// Counts C++ allocations made on SDL's audio threads (the threads that run
// audio callbacks), to show that the audio callback allocates nothing. Other
// threads (the main thread, the player's decoder worker) may allocate.
#pragma once

namespace audiotest {
long allocationsOnAudioThreads();
}  // namespace audiotest
