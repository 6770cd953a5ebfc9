/*
 * Turns one fixed table of song parts into beat positions, chords and a list of drum hits. Row
 * order is playing order and start beats are running sums of bar counts, so changing one part's
 * length moves everything after it. The hit generator walks the table part by part and beat by
 * beat, asking partStartBeat where each part begins. Nothing here changes at run time, so repeated
 * calls give the same answers.
 */
#include "generator/Arrangement.h"

#include "generator/Timing.h"

namespace gen {

namespace {

// name, bars, kick snare hats bass pad arp stabs pulse, lead, crash fill stop, progression
const std::vector<Part> kParts = {
    {"intro",     4, false, false, false, false, true,  false, false, false, 0, false, false, false, 2},
    {"drive",     8, true,  false, true,  true,  true,  false, false, false, 0, true,  false, false, 0},
    {"lift",      8, true,  true,  true,  true,  true,  true,  false, false, 0, true,  false, false, 0},
    {"theme",     8, true,  true,  true,  true,  true,  true,  false, false, 1, true,  true,  false, 0},
    {"greets",    8, true,  true,  true,  true,  true,  true,  false, false, 2, true,  false, false, 0},
    {"cube",      8, true,  true,  true,  true,  false, true,  true,  false, 0, true,  false, false, 1},
    {"spin",      8, true,  true,  true,  true,  true,  true,  false, false, 1, true,  true,  false, 0},
    {"breakdown", 8, false, false, false, false, true,  true,  false, true,  0, true,  false, false, 1},
    {"drop",      8, true,  true,  true,  true,  false, true,  true,  false, 0, true,  false, false, 0},
    {"sun",       8, true,  true,  true,  true,  true,  true,  false, false, 1, true,  false, true,  0},
    {"return",    8, true,  true,  true,  true,  true,  false, false, false, 2, true,  false, false, 1},
    {"layers",    8, true,  true,  true,  true,  true,  true,  true,  false, 1, true,  false, false, 0},
    {"light",     8, true,  true,  true,  true,  true,  true,  false, false, 2, true,  false, false, 1},
    {"finale",    8, true,  true,  true,  true,  true,  true,  true,  false, 1, true,  true,  false, 0},
    {"outro",     4, false, false, false, false, true,  true,  false, false, 0, true,  false, false, 3},
};

// Part::progression picks the row, unchecked, so it must stay within 0 to 3.
constexpr Chord kProgressions[4][4] = {
    {Chord::Am, Chord::F, Chord::C, Chord::G},    // two bars each
    {Chord::F, Chord::G, Chord::Em, Chord::Am},   // two bars each
    {Chord::Am, Chord::Am, Chord::F, Chord::G},   // intro, one bar each
    {Chord::F, Chord::G, Chord::Am, Chord::Am},   // outro, one bar each
};

}  // namespace

const std::vector<Part>& parts() { return kParts; }

// Sums the parts before this one; passing the number of parts gives the song's end, which
// totalBeats relies on. With four beats to a bar, part 2 starts at (4 + 8) * 4 = 48.
int partStartBeat(int part) {
    int beat = 0;
    for (int i = 0; i < part; ++i) beat += kParts[static_cast<size_t>(i)].bars * kBeatsPerBar;
    return beat;
}

int totalBeats() { return partStartBeat(static_cast<int>(kParts.size())); }

// The part's length, not its progression, decides the pace: in an eight-bar part bar 5 gives 5 / 2
// = 2, the third chord, while a four-bar part changes chord every bar.
Chord chordAt(const Part& part, int barInPart) {
    const auto& prog = kProgressions[part.progression];
    if (part.bars == 4) return prog[barInPart % 4];
    return prog[(barInPart / 2) % 4];
}

// Hits come out beat by beat but not strictly sorted: within a beat, a snare roll's later steps
// precede the hats' first one.
std::vector<DrumHit> drumHits() {
    std::vector<DrumHit> hits;
    for (size_t p = 0; p < kParts.size(); ++p) {
        const Part& part = kParts[p];
        const int first = partStartBeat(static_cast<int>(p));
        const int beats = part.bars * kBeatsPerBar;
        const bool outro = p + 1 == kParts.size();
        for (int b = 0; b < beats; ++b) {
            const int bar = b / kBeatsPerBar;
            const int inBar = b % kBeatsPerBar;
            const bool lastBar = bar == part.bars - 1;
            if (part.stopAtEnd && b >= beats - 2) continue;
            const double beat = first + b;
            if (part.crash && b == 0) hits.push_back({beat, Hit::Crash, 1.0f});
            // The kick leaves the last beat of a fill to the snare roll. The final part has no
            // kick column set but still gets one on its opening beat.
            if ((part.kick && !(part.fill && lastBar && inBar == 3)) || (outro && b == 0))
                hits.push_back({beat, Hit::Kick, 1.0f});
            if (part.pulse && (inBar == 0 || inBar == 2))
                hits.push_back({beat, Hit::Pulse, inBar == 0 ? 1.0f : 0.7f});
            if (part.snare) {
                // The roll replaces the usual snare from the third beat on. At four steps a beat,
                // step runs 0 to 7 and velocity climbs from 0.45 to 0.94.
                if (part.fill && lastBar && inBar >= 2) {
                    for (int s = 0; s < kStepsPerBeat; ++s) {
                        const int step = (inBar - 2) * kStepsPerBeat + s;
                        hits.push_back({beat + s / double(kStepsPerBeat), Hit::Snare, 0.45f + 0.07f * step});
                    }
                } else if (inBar == 1 || inBar == 3) {
                    hits.push_back({beat, Hit::Snare, 1.0f});
                }
            }
            if (part.hats) {
                for (int s = 0; s < kStepsPerBeat; ++s) {
                    const double at = beat + s / double(kStepsPerBeat);
                    if (s == 2)
                        hits.push_back({at, Hit::HatOpen, 0.55f});
                    else if (p >= 4 || s == 0)  // sixteenths once the greetings part starts
                        hits.push_back({at, Hit::HatClosed, s == 0 ? 0.45f : 0.3f});
                }
            }
        }
    }
    return hits;
}

}  // namespace gen
