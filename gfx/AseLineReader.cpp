/*
 * Loads a file whole, then hands its text out in bounded pieces. The constructor folds line ends
 * and counts them once; read counts those it passes, so linesLeft subtracts instead of scanning.
 */
#include "gfx/AseLineReader.h"

#include "platform/System.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gfx {
namespace {
constexpr const char* kTooLargeReason = "larger than the 64 MB the reader takes";
static_assert(AseLineReader::kMaxFileBytes == std::size_t{64} << 20, "the reason names the size");
}  // namespace

AseLineReader::AseLineReader(std::string_view bytes) {
    text_.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n') ++lineEndsTotal_;
        text_.push_back(bytes[i]);
    }
}

bool AseLineReader::readFile(const char* fileName, std::string& out, std::string* why) {
    if (fileName == nullptr) return false;
    std::FILE* f = platform::openFile(fileName, "rb");
    if (f == nullptr) {
        if (why != nullptr) *why = platform::fileErrorText(errno);
        return false;
    }
    std::string bytes;
    char chunk[65536];
    std::size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the append, so the buffer never exceeds the limit; a file of exactly that
        // size is still accepted.
        if (bytes.size() + n > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(chunk, n);
    }
    std::fclose(f);
    if (tooLarge) {
        if (why != nullptr) *why = kTooLargeReason;
        return false;
    }
    // The caller's string changes only here, after every failure has returned.
    out.swap(bytes);
    return true;
}

TextFile AseLineReader::readTextFile(const char* fileName) {
    TextFile file;
    file.readable = readFile(fileName, file.bytes);
    return file;
}

bool AseLineReader::read(char* buffer, int limit) {
    buffer[0] = '\0';
    if (atEnd() || limit < 2) return false;
    // One place is kept for the closing zero: with limit 4, "abcdef\n" arrives as "abc", "def" and
    // "\n".
    const std::size_t room = static_cast<std::size_t>(limit - 1);
    std::size_t n = 0;
    while (n < room && pos_ < text_.size()) {
        const char c = text_[pos_++];
        buffer[n++] = c;
        if (c == '\n') {
            ++lineEndsRead_;
            break;
        }
    }
    buffer[n] = '\0';
    return true;
}

// Both values go back together, or linesLeft would count from the wrong place.
void AseLineReader::rewind() {
    pos_ = 0;
    lineEndsRead_ = 0;
}

std::size_t AseLineReader::linesLeft() const {
    const std::size_t complete = lineEndsTotal_ - lineEndsRead_;
    // For "a\nb", after "a\n" is read no line ends remain, yet "b" still counts as one line.
    const bool partialLast = !text_.empty() && text_.back() != '\n' && !atEnd();
    return complete + (partialLast ? 1 : 0);
}

}  // namespace gfx
