#include "timeline/Tempo.h"

#include "timeline/Script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace timeline {
namespace {

// A t within this of a grid line counts as on it (the clock's t is never
// exactly a line's after the float round trip of a seek).
constexpr double kOnLine = 1e-6;

}  // namespace

double Tempo::nearestBeat(double t) const { return timeOfBeat(std::round(beatAt(t))); }

double Tempo::stepFrom(double t, int steps, int beatsPerStep) const {
    const double line = beatAt(t) / beatsPerStep;
    const double target = steps > 0 ? std::floor(line + kOnLine) + steps : std::ceil(line - kOnLine) + steps;
    return timeOfBeat(target * beatsPerStep);
}

std::string Tempo::position(double t) const {
    // Sixteenths since beat 0, the one t lies in (a hair early still counts
    // as the line it is about to reach).
    const double sixteenths = std::floor(beatAt(t) * kSixteenthsPerBeat + kOnLine);
    const long long perBar = kBeatsPerBar * kSixteenthsPerBeat;
    const long long n = static_cast<long long>(sixteenths);
    const long long bar = (n >= 0 ? n / perBar : -((-n + perBar - 1) / perBar));
    const long long inBar = n - bar * perBar;
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%lld.%lld", bar + 1, inBar / kSixteenthsPerBeat + 1,
                  inBar % kSixteenthsPerBeat + 1);
    return text;
}

Tempo tempoOf(const Script& script) {
    Tempo tempo;
    if (!(script.bpm > 0.0) || std::isinf(script.bpm) || !(script.beatOffset >= 0.0) || std::isinf(script.beatOffset)) {
        return tempo;
    }
    for (const NumberText& number : script.tempoNumbers) {
        // A text that is not wholly a number is the checker's error: no tempo.
        char* end = nullptr;
        std::strtod(number.text.c_str(), &end);
        while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
        if (end == nullptr || *end != '\0') return tempo;
    }
    tempo.bpm = script.bpm;
    tempo.offset = script.beatOffset;
    return tempo;
}

}  // namespace timeline
