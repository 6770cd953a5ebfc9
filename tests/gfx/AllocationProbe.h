// Records the largest single operator-new request made while a probe is
// alive, so tests can show that a reader refused a file before allocating
// what its header promised. The test program replaces the global operator
// new for this (AllocationProbe.cpp).
#pragma once

#include <cstddef>

namespace allocprobe {

class Probe {
public:
    Probe();
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    std::size_t largest() const;
};

}  // namespace allocprobe
