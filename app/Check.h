// `morun --check [DIR]`: the production checker's findings on standard output,
// one line each, and an exit code (1 when any is an error, else 0).
#pragma once

#include <cstdio>
#include <string>

namespace app {

int runCheck(const std::string& dir, std::FILE* out = stdout, std::FILE* summary = stderr);

}  // namespace app
