#pragma once

namespace app {
// The program: options, window, loop, start-up, frames, shut-down.
int run(int argc, char** argv);
}  // namespace app
