// `morun --check [DIR]`: a line naming the folder on standard error, the
// production checker's findings on standard output, one line each, a count on
// standard error, and an exit code (1 when any is an error, else 0).
#pragma once

#include <cstdio>
#include <string>

namespace app {

int runCheck(const std::string& dir, std::FILE* out = stdout, std::FILE* summary = stderr);

}  // namespace app
