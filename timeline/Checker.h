// The production checker: reads a production folder (the script, the track,
// the pictures and models its scenes load) without a window, GL or an audio
// device, and reports what the program would silently work around.
//
// Each finding names a file and a line (0 when it is about the file as a
// whole, such as a missing track): errors are what the author surely did not
// mean (a misspelt type, a list that does not exist, a missing picture);
// warnings are what changes nothing on screen or may be meant (a `num` that
// disagrees, a parameter the type ignores, a file loaded but never shown).
//
// What each scene and effect type reads comes from the type tables beside
// the factories (scenes/SceneFactory.h, effects/EffectFactory.h); the script
// is read by timeline/Script.h, pictures, models, paths and the track by
// their own readers.
#pragma once

#include "timeline/ProductionFiles.h"

#include <string>
#include <vector>

namespace timeline {

enum class Severity { Warning, Error };

struct Finding {
    std::string file;  // DIR/NAME as the folder was given
    int line = 0;      // 1-based; 0 for the file as a whole
    Severity severity = Severity::Error;
    std::string message;
};

// Every finding for the production in `dir`, ordered by file and line.
std::vector<Finding> checkProduction(const std::string& dir);

bool hasErrors(const std::vector<Finding>& findings);
// "file:line: error: message" (or "warning").
std::string formatFinding(const Finding& finding);

}  // namespace timeline
