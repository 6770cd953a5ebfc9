// Files by UTF-8 path: folders deeper than Windows' classic 260-character
// limit and names in letters of no single code page work alike on every
// system; only a path beyond any system's limit is refused, for its length.
#include "platform/Platform.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::PathKind;

// "ünï-ファイル": two letters of Latin-1 and three of Katakana.
const std::string kWideName = "\xC3\xBCn\xC3\xAF-\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB";

std::string tempRoot(const char* what) {
    return platform::tempDirectory() + "/morun_files_" + what + "_" + std::to_string(platform::processId());
}

bool writeText(const std::string& path, const std::string& text) {
    std::FILE* file = platform::openFile(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

std::string readText(const std::string& path) {
    std::string text;
    if (std::FILE* file = platform::openFile(path, "rb")) {
        char chunk[256];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

}  // namespace

TEST(Files, DeepFoldersWithUnicodeNamesAreMadeReadListedAndRemoved) {
    constexpr std::size_t kDeepLength = 300;
    const std::string root = platform::makeTempDir("morun_files_deep_");
    std::string folder = root + "/" + kWideName;
    while (folder.size() < kDeepLength) folder += "/" + std::string(45, 'f');
    const std::string file = folder + "/" + kWideName + ".txt";

    ASSERT_TRUE(platform::createDirectories(folder)) << folder;
    EXPECT_TRUE(platform::createDirectories(folder)) << "an existing folder is no failure";
    EXPECT_EQ(platform::pathKind(folder), PathKind::Directory);
    EXPECT_EQ(platform::pathKind(file), PathKind::Missing);
    EXPECT_FALSE(platform::fileSize(file).has_value());

    ASSERT_TRUE(writeText(file, "seven b"));
    EXPECT_EQ(platform::pathKind(file), PathKind::File);
    EXPECT_EQ(platform::fileSize(file), 7u);
    EXPECT_FALSE(platform::fileSize(folder).has_value()) << "a folder has no file size";
    EXPECT_EQ(readText(file), "seven b");
    EXPECT_EQ(platform::openFile(folder, "rb"), nullptr) << "a folder is no file to read";
    // One file through two paths is one file; another file, or the folder
    // holding it, is not.
    const std::string near = root + "/near.txt";
    ASSERT_TRUE(writeText(near, "n"));
    ASSERT_TRUE(platform::fileIdentity(file).has_value());
    EXPECT_EQ(platform::fileIdentity(near), platform::fileIdentity(root + "/./near.txt"));
    EXPECT_NE(platform::fileIdentity(file), platform::fileIdentity(near));
    EXPECT_NE(platform::fileIdentity(file), platform::fileIdentity(folder));
    EXPECT_FALSE(platform::fileIdentity(folder + "/none").has_value());
    EXPECT_TRUE(platform::removeFile(near));
    EXPECT_EQ(platform::listDirectory(folder), (std::vector<std::string>{kWideName + ".txt"}));
    EXPECT_EQ(platform::listDirectory(root), (std::vector<std::string>{kWideName}));
    EXPECT_FALSE(platform::createDirectories(file + "/below")) << "a file stands where a folder should be";

    EXPECT_TRUE(platform::removeFile(file));
    EXPECT_EQ(platform::pathKind(file), PathKind::Missing);
    EXPECT_TRUE(platform::removeFile(file)) << "a missing file is as good as removed";
    ASSERT_TRUE(writeText(file, "again"));
    EXPECT_TRUE(platform::removeAll(root));
    EXPECT_EQ(platform::pathKind(root), PathKind::Missing);
    EXPECT_TRUE(platform::listDirectory(root).empty());
}

// Far beyond what any system takes in one path: refused for its length, and
// said so (the one-line diagnostic of the script's loader rests on this).
TEST(Files, APathBeyondTheSystemsLimitIsRefusedForItsLength) {
    std::string path = tempRoot("refused");
    while (path.size() < 70000) path += "/" + std::string(200, 'r');
    errno = 0;
    EXPECT_EQ(platform::openFile(path + "/script.xml", "rb"), nullptr);
    EXPECT_TRUE(platform::pathTooLong(path.c_str(), errno)) << "errno " << errno;
    EXPECT_EQ(platform::pathKind(path), PathKind::Missing);
    EXPECT_FALSE(platform::createDirectories(path));

    // A missing file of ordinary length is not refused for its length.
    errno = 0;
    EXPECT_EQ(platform::openFile(tempRoot("missing") + "/script.xml", "rb"), nullptr);
    EXPECT_FALSE(platform::pathTooLong("script.xml", errno)) << "errno " << errno;
}

// What the system's file functions are given: the path as it is on POSIX
// systems; on Windows the absolute form, extended once it nears 260 characters.
TEST(Files, TheSystemIsGivenPathsItTakesAtAnyLength) {
    const std::string deep = std::string(250, 'x');
    struct Case {
        std::string path;
        std::string system;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"C:/a/b/../c.txt", "C:\\a\\c.txt"},                            // short: as the classic functions take it
        {"C:/" + deep + "/c.txt", "\\\\?\\C:\\" + deep + "\\c.txt"},     // long: extended
        {"\\\\server\\share\\a.txt", "\\\\server\\share\\a.txt"},        // a short network path
        {"//server/share/" + deep, "\\\\?\\UNC\\server\\share\\" + deep},  // a long one
        {"\\\\?\\C:\\already", "\\\\?\\C:\\already"},                    // already extended: unchanged
    };
#else
    const Case cases[] = {
        {"a/b/../c.txt", "a/b/../c.txt"},
        {"/tmp/" + deep + "/c.txt", "/tmp/" + deep + "/c.txt"},
    };
#endif
    for (const Case& c : cases) EXPECT_EQ(platform::systemPathText(c.path), c.system) << c.path;
    EXPECT_EQ(platform::systemPathText(std::string(70000, 'r')), "");
}

TEST(Files, FilesystemPathsConvertToAndFromUtf8) {
    const std::string text = platform::tempDirectory() + "/" + kWideName;
    EXPECT_EQ(platform::utf8FromPath(platform::pathFromUtf8(text)), text);
    EXPECT_EQ(platform::utf8FromPath(platform::pathFromUtf8(text).filename()), kWideName);
}

// The one rule a production's files are named by, in every run and in the
// checker: one separator between folder and name, none for no folder.
TEST(Files, AProductionFileJoinsItsFolderWithOneSeparator) {
    struct Case {
        const char* dir;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"data", "script.xml", "data/script.xml"},
        {"my production/", "Greetings.TGA", "my production/Greetings.TGA"},
        {"", "tevino.mp3", "tevino.mp3"},
        {"/abs/" "\xC3\xBCn", "d_paralel.ASE", "/abs/\xC3\xBCn/d_paralel.ASE"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::joinPath(c.dir, c.name), c.path) << c.dir;
}
