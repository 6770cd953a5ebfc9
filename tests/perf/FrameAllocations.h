// Counts every C++ allocation (operator new, all forms) made on any thread
// while counting is on. The test program replaces the global operator new
// for this (FrameAllocations.cpp).
#pragma once

namespace perftest {
void startCounting();
long stopCounting();  // allocations since startCounting
}  // namespace perftest
