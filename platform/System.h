// The operating system's services that differ between POSIX and Windows:
// environment, terminals, the temporary folder, memory figures and child
// processes. One body per system (System_posix.cpp, System_win32.cpp); the
// build compiles the one for its target.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Environment variables of this process; children started later inherit them.
void setEnv(const char* name, const char* value, bool overwrite = true);
void unsetEnv(const char* name);

// Whether standard error is a terminal (a progress line is redrawn in place there).
bool stderrIsTerminal();

// Whether a window system can be reached: an X11 or Wayland display on
// POSIX systems; always on Windows.
bool hasDisplay();

// The SDL video driver for GL in hidden windows without any display:
// "offscreen" (EGL) on POSIX systems. Windows has no such driver; there the
// system's own driver draws into hidden windows.
const char* hiddenGlVideoDriver();

// The path of the program NAME found on PATH (NAME.exe too on Windows);
// empty when there is none.
std::string findProgram(const char* name);

// This process's id (to tell apart temporary names of parallel runs).
long processId();

// A new empty file in the system's temporary folder, named PREFIX + a unique
// part; returns its path, empty on failure. The caller removes it.
std::string makeTempFile(const char* prefix);
// The same for a folder.
std::string makeTempDir(const char* prefix);

// Writing into a pipe whose reader has gone fails with an error instead of
// ending the process.
void ignoreBrokenPipe();

// What the file system says of a file: whether it is there, when it was last
// written (nanoseconds from the system's own origin, finer where the file
// system keeps it) and its size in bytes. False, with both zero, when there
// is no file at `path` (or it cannot be asked about).
bool fileModifiedTime(const char* path, std::int64_t& modified, std::uint64_t& size);

// The most memory this process has held resident so far, in bytes (0 when
// the system does not say).
std::uint64_t peakResidentBytes();

// A program started from an argument vector, without a shell (no argument can
// change what runs), whose standard input is a binary pipe from this process.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // args[0] is the program's path. False when it cannot be started.
    bool start(const std::vector<std::string>& args);
    // The child's standard input (null unless started).
    std::FILE* input() const { return input_; }
    // Closes the input and waits for the child: true when it exited with 0.
    bool finish();

private:
    std::FILE* input_ = nullptr;
    std::intptr_t process_ = 0;  // the pid, or the process handle on Windows
};

// A bounded run of a program (argument vector, no shell).
struct RunLimits {
    int timeoutSeconds = 120;              // killed after this
    std::uint64_t memoryBytes = 0;         // address space (POSIX) or commit (Windows) cap; 0: none
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;  // set, or unset when empty
    std::string errorFile;                 // standard error goes here; empty: into the log with standard output
};
struct RunOutcome {
    bool started = false;
    std::string startError;  // why it could not be started
    bool finished = false;   // false: it hit the time limit and was killed
    int exitCode = -1;
    bool crashed = false;    // ended by a signal or an unhandled exception
    std::string crash;       // the signal or exception code, for messages
};
// Runs the program with standard output (and error, unless limits.errorFile
// names its own file) going to `logFile`, waits
// for it within the limits and reports how it ended.
RunOutcome runProgram(const std::vector<std::string>& args, const std::string& logFile, const RunLimits& limits);

}  // namespace platform
