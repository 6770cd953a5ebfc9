#pragma once
// The song's structure: parts of eight bars (the intro and the outro are four)
// and, per part, which instruments play and what the drums do. The music
// renders from this table and the timeline script takes its event lists from
// it, so a flash in the script always sits on a hit in the track.

#include <string>
#include <vector>

namespace gen {

enum class Chord { Am, F, C, G, Em, Dm };

struct Part {
    const char* name;
    int bars;
    bool kick, snare, hats, bass, pad, arp, stabs, pulse;
    int lead;             // 0 none, 1 phrase A, 2 phrase B
    bool crash;           // crash cymbal and accent on the first beat
    bool fill;            // snare roll in the last bar
    bool stopAtEnd;       // drums and bass drop out for the last two beats
    int progression;      // 0 Am F C G, 1 F G Em Am, 2 intro/outro
};

const std::vector<Part>& parts();

// First beat of part i (beat numbers of Timing.h).
int partStartBeat(int part);
int totalBeats();

// Chord of a bar, counted from the start of its part.
Chord chordAt(const Part& part, int barInPart);

// Hits of one drum voice, as beat numbers (fractional for sixteenths).
enum class Hit { Kick, Snare, HatClosed, HatOpen, Crash, Pulse };
struct DrumHit {
    double beat;
    Hit kind;
    float velocity;
};
std::vector<DrumHit> drumHits();

}  // namespace gen
