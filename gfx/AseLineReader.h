// Line reads over an ASE text, with the behaviour of the C library's line
// read on a stream opened in text mode:
//   - CR LF arrives as LF (a lone CR stays as it is);
//   - one read takes at most `limit - 1` characters and stops after the line
//     end, so a line longer than that arrives in several pieces;
//   - a read at the end of the text yields nothing.
// The ASE scene and path loaders read files only through this class, so they
// work the same on a file and on bytes handed in by a test or a fuzzer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gfx {

// A whole text file as AseLineReader::readFile reads it, kept as a plain
// record (what the asset cache holds between timelines).
struct TextFile {
    std::string bytes;
    bool readable = false;  // false: cannot be opened or too large (bytes empty)
};

class AseLineReader {
public:
    explicit AseLineReader(std::string_view bytes);

    // A file is read whole and closed before it is parsed. Anything beyond
    // this size is no scene of ours (an endless device, a wrong name) and is
    // treated as a file that cannot be opened; the largest real export we
    // know is about 1 MB.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    // Reads the whole file in binary; false when it cannot be opened or is
    // larger than kMaxFileBytes (`out` is left unchanged then, and `why`,
    // when given, says which: the system's reason or the size).
    static bool readFile(const char* fileName, std::string& out, std::string* why = nullptr);
    static TextFile readTextFile(const char* fileName);

    // Copies the next piece of at most limit - 1 characters, up to and
    // including the line end, into `buffer` and terminates it with a zero.
    // At the end of the text it returns false and writes an empty text
    // (as it does for a limit below 2).
    bool read(char* buffer, int limit);

    bool atEnd() const { return pos_ >= text_.size(); }
    void rewind();

    // The number of lines from the read position to the end, a last line
    // without a line end included. A count read from the file that is larger
    // than this cannot be backed by lines and is cut to it.
    std::size_t linesLeft() const;

private:
    std::string text_;
    std::size_t pos_ = 0;
    std::size_t lineEndsTotal_ = 0;
    std::size_t lineEndsRead_ = 0;
};

}  // namespace gfx
