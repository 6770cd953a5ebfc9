// The program's folders are floors (README's Layout): a file includes its own
// folder and the floors below it, never one above or one beside it on the
// same floor (gfx and audio). One include up the list makes a cycle between
// folders that no single file shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Floor {
    const char* folder;
    int level;  // a file includes only lower levels and its own folder
};

const Floor kFloors[] = {
    {"platform", 0}, {"audio", 1},    {"gfx", 1},      {"render", 2}, {"effects", 3},
    {"scenes", 4},   {"timeline", 5}, {"capture", 6},  {"app", 7},
};

const Floor* floorOf(const std::string& folder) {
    for (const Floor& floor : kFloors) {
        if (folder == floor.folder) return &floor;
    }
    return nullptr;
}

// The folder of each `#include "FOLDER/..."` line of the file at `path`.
std::vector<std::string> includedFolders(const fs::path& path) {
    std::vector<std::string> folders;
    std::ifstream in(path);
    const std::string directive = "#include \"";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, directive.size(), directive) != 0) continue;
        const std::size_t slash = line.find('/', directive.size());
        if (slash != std::string::npos) folders.push_back(line.substr(directive.size(), slash - directive.size()));
    }
    return folders;
}

TEST(IncludeFloors, EveryIncludePointsToItsOwnFolderOrAFloorBelow) {
    std::vector<std::string> upOrAcross;
    for (const Floor& floor : kFloors) {
        const fs::path folder = fs::path(MORUN_SOURCE_DIR) / floor.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        int sources = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            ++sources;
            for (const std::string& included : includedFolders(entry.path())) {
                const Floor* target = floorOf(included);
                if (target == nullptr || included == floor.folder) continue;  // a library's or its own
                if (target->level >= floor.level) {
                    upOrAcross.push_back(fs::relative(entry.path(), MORUN_SOURCE_DIR).generic_string() + " -> " +
                                         included + "/");
                }
            }
        }
        EXPECT_GT(sources, 0) << folder;
    }
    std::string listed;
    for (const std::string& line : upOrAcross) listed += "\n  " + line;
    EXPECT_TRUE(upOrAcross.empty()) << "includes up or across the floors:" << listed;
}

}  // namespace
