#include "app/App.h"

namespace app {
int run(int, char**) { return 0; }
}  // namespace app
