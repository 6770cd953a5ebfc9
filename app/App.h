#pragma once

namespace app {
struct LoopTestHooks;
// The program: options, window, loop, start-up, frames, shut-down. The
// tests' hooks go to the live loop.
int run(int argc, char** argv, const LoopTestHooks& testHooks);
}  // namespace app
