#include "app/App.h"
#include "platform/System.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // File names among the arguments reach the program as UTF-8 on every system.
    std::vector<std::string> args = platform::utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return app::run(static_cast<int>(args.size()), pointers.data());
}
