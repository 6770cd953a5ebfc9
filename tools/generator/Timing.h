#pragma once
// The production's time grid, shared by the music and the timeline script.
//
// Two clocks: the music position p (seconds into tevino.mp3) and the picture
// clock t = p + kClockOffset that the program draws with. Every time written
// to script.xml is a picture-clock time.
//
// The main scene's picture timeline changes section at
// t = kFirstSectionTime + k * 14.222 s: eight bars at kBpm. Beat 0 of the grid
// lies four bars (16 beats) before the first section, a hair before the track
// starts, so the intro is four bars long.

namespace gen {

constexpr double kBpm = 135.0;
constexpr double kBeatSeconds = 60.0 / kBpm;     // 0.4444 s
constexpr int kBeatsPerBar = 4;
constexpr int kStepsPerBeat = 4;                 // sixteenth notes
constexpr double kStepSeconds = kBeatSeconds / kStepsPerBeat;
constexpr double kClockOffset = 0.2;             // picture clock minus music position
constexpr double kFirstSectionTime = 7.151;      // picture clock
constexpr int kIntroBeats = 16;
constexpr int kBarsPerPart = 8;
constexpr int kBeatsPerPart = kBarsPerPart * kBeatsPerBar;

// Picture-clock time of beat b (fractional beats allowed).
constexpr double beatTime(double beat) {
    return kFirstSectionTime + (beat - kIntroBeats) * kBeatSeconds;
}
// Music position of beat b.
constexpr double beatPosition(double beat) { return beatTime(beat) - kClockOffset; }

}  // namespace gen
