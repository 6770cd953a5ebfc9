// A production's tempo as the authoring mode uses it: the beat grid from the
// script root's `bpm` and `beat-offset` (the t of beat 0), four beats a bar,
// four sixteenths a beat. Plain arithmetic on t, apart from any drawing.
#pragma once

#include <string>

namespace timeline {

struct Script;

constexpr int kBeatsPerBar = 4;
constexpr int kSixteenthsPerBeat = 4;

struct Tempo {
    double bpm = 0.0;     // 0: no tempo
    double offset = 0.0;  // t of beat 0

    bool known() const { return bpm > 0.0; }
    double beatSeconds() const { return 60.0 / bpm; }
    // Beats since beat 0 at t (fractional, negative before it).
    double beatAt(double t) const { return (t - offset) / beatSeconds(); }
    double timeOfBeat(double beat) const { return offset + beat * beatSeconds(); }
    // t of the beat line nearest to t.
    double nearestBeat(double t) const;
    // The grid line `steps` lines of `beatsPerStep` beats away from t: the
    // first one after t for steps = 1, the last one before it for -1, and so
    // on (t on a line counts as neither). Bars lie on beat 0 and every
    // kBeatsPerBar beats from it.
    double stepFrom(double t, int steps, int beatsPerStep = 1) const;
    // "bar.beat.sixteenth" at t, each counted from 1 (bar 0 before beat 0).
    std::string position(double t) const;
};

// The script's tempo: none unless its bpm is a positive number and its
// beat-offset (0 when absent) is not negative (the checker's rules).
Tempo tempoOf(const Script& script);

}  // namespace timeline
