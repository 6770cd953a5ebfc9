// The sync test's sound, made by the program: a short click on every beat,
// silence between. Plain samples, testable without a device.
#pragma once

#include "audio/PcmTrack.h"

namespace audio {

// A click: a 2 kHz tone at near full scale, ended by a short fade.
constexpr double kClickHz = 2000.0;
constexpr double kClickSeconds = 0.005;
constexpr double kClickLevel = 0.8;

// `beats` beats at `beatsPerMinute`, `rate` Hz stereo: beat k's click starts
// at exactly frame round(k * rate * 60 / beatsPerMinute), its first sample
// already loud (the onset is that frame, not a ramp's middle). Empty for a
// count, rate or tempo that is not positive.
PcmTrack makeClickTrack(double beatsPerMinute, int beats, int rate);

}  // namespace audio
