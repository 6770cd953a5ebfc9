// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the test is done. Names are unique per process
// and per folder, so suites running at the same time never share one.
#pragma once

#include "platform/System.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               (prefix + std::to_string(platform::processId()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() {
        std::error_code ignored;  // a destructor must not throw
        std::filesystem::remove_all(dir_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes (or replaces) a file in the folder.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    void remove(const std::string& name) const { std::filesystem::remove(dir_ / name); }
    const std::filesystem::path& root() const { return dir_; }
    std::string dir() const { return dir_.string(); }
    // A file's path as the program forms it: the folder, "/", the name.
    std::string path(const std::string& name) const { return dir_.string() + "/" + name; }

private:
    std::filesystem::path dir_;
};

}  // namespace testsupport
