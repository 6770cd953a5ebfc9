// A new folder of the test's own in the system's temporary folder, removed
// with everything in it when the test is done (platform::makeTempDir: a name
// no other run has, even where process ids come round again).
#pragma once

#include "platform/System.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const char* prefix) : dir_(platform::makeTempDir(prefix)) {
        if (dir_.empty()) throw std::runtime_error(std::string("cannot make a temporary folder ") + prefix);
        root_ = platform::pathFromUtf8(dir_);
    }
    ~TempFolder() { platform::removeAll(dir_); }  // never throws
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes (or replaces) a file in the folder.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    void remove(const std::string& name) const { platform::removeFile(path(name)); }
    const std::filesystem::path& root() const { return root_; }
    const std::string& dir() const { return dir_; }
    // A file's path as the program forms it: the folder, "/", the name.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    std::filesystem::path root_;
};

}  // namespace testsupport
