// The production's fixed names and its clock: one place for the program, the
// capture, the benchmark and the checker.
#pragma once

namespace timeline {

// The production's fixed file names, in its folder.
constexpr const char* kScriptFileName = "script.xml";
constexpr const char* kTrackFileName = "tevino.mp3";
// The pictures run this far ahead of the track: t = position + lead.
constexpr double kPictureClockLead = 0.2;

}  // namespace timeline
