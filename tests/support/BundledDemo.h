// A timeline on the bundled pictures and models, and a script read into one
// with no loading bar drawn.
#pragma once

#include "timeline/Demo.h"

#include <memory>
#include <string>

namespace testsupport {

// A 640 x 480 timeline whose assets are the bundled data folder's.
std::unique_ptr<timeline::Demo> bundledDemo();
// Reads the script file at `path` into `demo`; the loader's result (1: loaded).
int loadScript(timeline::Demo& demo, const std::string& path);

}  // namespace testsupport
