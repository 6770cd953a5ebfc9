// The operating system's services that differ between POSIX and Windows:
// files, the program's arguments, environment, terminals, the temporary
// folder, memory figures and child processes. One body per system (System_posix.cpp, System_win32.cpp); the
// build compiles the one for its target.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Paths are UTF-8 texts everywhere in the program, relative to the working
// folder or absolute, with '/' (or '\\' on Windows) between names. They may
// be of any length: on Windows each is made absolute and extended (\\?\,
// \\?\UNC\ for \\server\share) once it nears the classic 260-character
// limit, so only paths beyond the system's absolute limit fail, with
// ENAMETOOLONG.

// fopen for such a path (binary or text MODE as fopen takes it); null with
// errno set on failure. Opened for reading alone, anything but a regular file
// is refused at once, before a read can block or never end (a FIFO, a
// device): errno EISDIR for a folder, kNotRegularFile for the others.
std::FILE* openFile(const std::string& path, const char* mode);
constexpr int kNotRegularFile = EINVAL;
// The reason for a failed file operation's errno, as the program says it
// ("not a regular file" for kNotRegularFile, else the system's text).
std::string fileErrorText(int error);
enum class PathKind { Missing, File, Directory, Other };
PathKind pathKind(const std::string& path);
// The size of a file, empty when it is missing or not a file.
std::optional<std::uint64_t> fileSize(const std::string& path);
// The folder and every missing folder above it; true when it is a folder
// afterwards, else false with errno the reason the creation failed.
bool createDirectories(const std::string& path);
// What tells one file from every other: the device (volume) and the file's
// number on it, whatever path or link leads there. Empty when there is no
// file at `path` (or it cannot be asked about).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);
// Removes one file; true when it is gone.
bool removeFile(const std::string& path);
// Removes a file or a folder with everything in it (links are removed, not
// followed); true when nothing is left.
bool removeAll(const std::string& path);
// The names (UTF-8, without "." and "..") in a folder, sorted; empty when it
// cannot be read.
std::vector<std::string> listDirectory(const std::string& path);
// The text the system's file functions are given for PATH, in UTF-8: PATH
// itself on POSIX systems; the absolute, extended form on Windows. Empty when
// the system refuses PATH for its length.
std::string systemPathText(const std::string& path);

// std::filesystem paths to and from the program's UTF-8 texts (the narrow
// conversions of std::filesystem use the system's code page on Windows).
std::filesystem::path pathFromUtf8(const std::string& path);
std::string utf8FromPath(const std::filesystem::path& path);

// The program's arguments as UTF-8 (on Windows read again from the wide
// command line: main's narrow ones are in the system's code page, which
// cannot name every file).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// The system's temporary folder (UTF-8, no separator at the end).
std::string tempDirectory();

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
// part; returns its path (UTF-8), empty on failure. The caller removes it.
std::string makeTempFile(const char* prefix);
// The same for a folder.
std::string makeTempDir(const char* prefix);

// Writing into a pipe whose reader has gone fails with an error instead of
// ending the process.
void ignoreBrokenPipe();

// From here on an interrupt from outside (SIGINT, SIGTERM and SIGHUP; on
// Windows Ctrl-C, Ctrl-Break and the console's close) no longer ends the
// process at once: it is recorded for the program to end as it chooses. A
// second one ends the process with the first one's exit code.
void catchInterrupts();
// The interrupt recorded so far, as the POSIX signal it is or stands for:
// 0 for none, kInterruptSignal (SIGINT, Ctrl-C), SIGHUP (1) on POSIX systems,
// or kTerminateSignal (the others).
constexpr int kInterruptSignal = 2;
constexpr int kTerminateSignal = 15;
int interruptSignal();

// Files that the second interrupt, which ends the process at once, removes
// first: a frame's temporary name while it is written, a video's temporary
// sound. Registered while they exist (at most kForcedExitFiles at once, each
// shorter than kForcedExitPathBytes; others are not registered), from any
// thread.
constexpr int kForcedExitFiles = 8;
constexpr std::size_t kForcedExitPathBytes = 4096;
void removeOnForcedExit(const std::string& path);
void keepOnForcedExit(const std::string& path);
// For the interrupt handlers of System_*.cpp: calls `remove` on every
// registered path. Safe in a POSIX signal handler (no allocation, no lock).
void removeForcedExitFiles(void (*remove)(const char* path));
// The exit code shells expect of a process ended by that signal (128 + it).
constexpr int interruptExitCode(int signal) { return 128 + signal; }

// Moves the file `from` onto `to`, replacing a file there in one step (a
// reader sees the old file or the new one, never a part). False with errno
// set on failure.
bool replaceFile(const std::string& from, const std::string& to);

// What the file system says of a file: whether it is there, when it was last
// written (nanoseconds from the system's own origin, finer where the file
// system keeps it) and its size in bytes. False, with both zero, when there
// is no file at `path` (or it cannot be asked about).
bool fileModifiedTime(const char* path, std::int64_t& modified, std::uint64_t& size);

// The most memory this process has held resident so far, in bytes (0 when
// the system does not say).
std::uint64_t peakResidentBytes();

// What this process holds now (each 0 where the system does not say): the
// memory resident, the C library's heap in use (every allocation the GL
// driver's included, and none of the pages the allocator keeps free), the
// open files (handles on Windows) and the threads.
struct ProcessResources {
    std::uint64_t residentBytes = 0;
    std::uint64_t heapBytes = 0;
    int openFiles = 0;
    int threads = 0;
};
ProcessResources processResources();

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
