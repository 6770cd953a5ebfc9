/*
 * Turns a key press and its release into an event spliced into the script file, and takes such
 * events out again. A press only stores its time; release and undo each read the script afresh, so
 * edits made in between are kept, splice the text in memory and write it back. The list of
 * recorded events is what undo works from, newest first.
 */
#include "app/CueRecorder.h"

#include "platform/System.h"
#include "timeline/ScriptSplice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {
namespace {

constexpr const char* kTemporarySuffix = ".new";  // beside the script, renamed over it when whole

// The whole file written under a temporary name, then renamed over `path`.
bool writeWhole(const std::string& path, const std::string& text, std::string& why) {
    const std::string temporary = path + kTemporarySuffix;
    std::FILE* file = platform::openFile(temporary, "wb");
    if (file == nullptr) {
        why = temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved before fclose, which may overwrite errno, so that the message gives the reason for the
    // failed write.
    const int error = errno;
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after a
    // complete fwrite; the rename must wait for both.
    if (std::fclose(file) != 0 || !written) {
        why = temporary + ": " + std::strerror(written ? errno : error);
        platform::removeFile(temporary);
        return false;
    }
    if (!platform::replaceFile(temporary, path)) {
        why = path + ": " + std::strerror(errno);
        platform::removeFile(temporary);
        return false;
    }
    return true;
}

std::string span(double start, double length) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f-%.3f s", start, start + length);
    return text;
}

}  // namespace

void CueRecorder::press(double t) {
    recording_ = true;
    pressedAt_ = t;
}

bool CueRecorder::read(std::string& text, std::string& why) const {
    std::FILE* file = platform::openFile(scriptPath_, "rb");
    if (file == nullptr) {
        why = scriptPath_ + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // fread returns 0 at the end and on an error alike; only ferror tells a whole script from a
    // cut one, which must not be spliced and written back.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) why = scriptPath_ + ": cannot be read";
    return !failed;
}

bool CueRecorder::write(const std::string& text, const std::string& previous, std::string& why) const {
    // The backup goes first: if it fails, && leaves the script untouched.
    return writeWhole(scriptPath_ + kScriptBackupSuffix, previous, why) && writeWhole(scriptPath_, text, why);
}

std::string CueRecorder::release(double t, std::size_t listIndex, const std::string& listName) {
    if (!recording_) return {};
    recording_ = false;
    std::string text, why;
    if (!read(text, why)) return "not recorded: " + why;
    const timeline::SpliceResult result =
        timeline::insertEvent(text, listIndex, pressedAt_, t - pressedAt_, kRecordedVolume);
    if (!result.ok) return "not recorded into \"" + listName + "\": " + result.error;
    if (!write(result.text, text, why)) return "not recorded: " + why;
    // The splice's own start and length are kept, not the key times, since undo looks the event up
    // by them.
    recorded_.push_back({listIndex, result.start, result.length});
    return "recorded " + span(result.start, result.length) + " into \"" + listName + "\" (" + scriptPath_ + ")";
}

// A failed read or write keeps the entry, so undo can be tried again.
std::string CueRecorder::undo() {
    if (recorded_.empty()) return "nothing recorded to undo";
    const Recorded last = recorded_.back();
    std::string text, why;
    if (!read(text, why)) return "not undone: " + why;
    const timeline::SpliceResult result = timeline::removeEvent(text, last.list, last.start, last.length);
    if (!result.ok) {
        // Gone already (edited by hand): nothing left to undo for it.
        recorded_.pop_back();
        return "not undone: " + result.error;
    }
    if (!write(result.text, text, why)) return "not undone: " + why;
    recorded_.pop_back();
    return "removed the event " + span(last.start, last.length) + " (" + scriptPath_ + ")";
}

}  // namespace app
