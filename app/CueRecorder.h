// Cues recorded by hand into the production's script: a key held from one
// t to another becomes an event of the selected list, written into
// script.xml at once as a text splice (timeline/ScriptSplice.h), through a
// temporary file renamed over it, the file before kept beside it as
// script.xml~. The live reload then reads it as any edit. Undo removes the
// last recorded event the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace app {

constexpr const char* kScriptBackupSuffix = "~";
constexpr double kRecordedVolume = 1.0;

class CueRecorder {
public:
    explicit CueRecorder(std::string scriptPath = {}) : scriptPath_(std::move(scriptPath)) {}

    // The key went down at t.
    void press(double t);
    bool recording() const { return recording_; }
    double pressedAt() const { return pressedAt_; }
    // The key came up at t: the event [press, t) into the list at listIndex
    // (named `listName` in the line). Returns the one line saying what was
    // written or why not.
    std::string release(double t, std::size_t listIndex, const std::string& listName);
    // Removes the last event recorded (and not yet removed); the one line.
    std::string undo();

private:
    struct Recorded {
        std::size_t list;
        double start;
        double length;
    };
    // Reads the script; false with the reason in `why`.
    bool read(std::string& text, std::string& why) const;
    // Writes `text` in place of the script, keeping `previous` as the backup.
    bool write(const std::string& text, const std::string& previous, std::string& why) const;

    std::string scriptPath_;
    bool recording_ = false;
    double pressedAt_ = 0.0;
    std::vector<Recorded> recorded_;
};

}  // namespace app
