/*
 * Wraps POSIX calls and /proc behind system-neutral functions: file queries, temporary names,
 * environment, interrupts, resource figures and child processes. Failures come back as a false,
 * empty or null result, and several functions leave the reason in errno. Interrupts pass through
 * one atomic: the handler stores the first signal, and the program learns of it by asking
 * interruptSignal(). Children are run in two ways. ChildProcess feeds a child through a pipe and
 * must be finished to collect it, while runProgram starts one, sends its output to files and waits
 * for it under a time limit.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <malloc.h>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

// Handed to posix_spawn in ChildProcess::start, so that the child gets this process's variables.
extern char** environ;

namespace platform {
namespace {
constexpr char kPathSeparator = ':';
constexpr std::chrono::milliseconds kPollInterval{50};

constexpr const char* kFallbackTempDir = "/tmp";

// mkstemp and mkdtemp need the six X's at the very end and overwrite them in place. With the
// folder "/tmp" and the prefix "ab" the pattern is "/tmp/abXXXXXX".
std::string tempPattern(const char* prefix) { return tempDirectory() + "/" + prefix + "XXXXXX"; }
}  // namespace

// Only a pure read mode takes the checked route: "rb" does, while "r+b" and "wb" go straight to
// fopen.
std::FILE* openFile(const std::string& path, const char* mode) {
    const bool readOnly = mode != nullptr && mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    if (!readOnly) return std::fopen(path.c_str(), mode);
    // Non-blocking, so that a FIFO without a writer cannot hold open() up;
    // the type is then read from the descriptor itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Asking the descriptor and not the path makes sure that the file checked is the file opened,
    // even if the path is replaced in between.
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // A folder can be opened read-only without an error, so it has to be caught here. The code
        // is worked out before close(), which may overwrite errno.
        const int error = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here on the stream owns the descriptor, and fclose closes both. Only when fdopen fails
    // is the descriptor still ours to close.
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) ::close(fd);
    return file;
}

// stat follows links, so a link counts as what it points to, and a link without a target is
// Missing. So is a path that cannot be examined.
PathKind pathKind(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

// An empty file gives 0; no value means that there is no regular file to measure.
std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool createDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // What stands at the path afterwards decides, not the error code: a folder that was there
    // before, or that another process made meanwhile, is a success.
    if (pathKind(path) == PathKind::Directory) return true;
    errno = ec ? ec.value() : ENOTDIR;
    return false;
}

// Device and inode together name a file, so two paths to one file, by a hard link or a symbolic
// link, give equal identities.
std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// A file that is already gone counts as removed. errno is looked at only after unlink has failed.
bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool removeAll(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // lstat looks at the link itself, so a link left behind without its target still counts as
    // present.
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0;
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code forms do not throw on a file system error. An unreadable folder gives an
    // empty list, and an error midway keeps the names read so far.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // The system returns entries in no set order; sorting by bytes makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// PATH_MAX includes the terminating null, hence the strict comparison. An empty result stands for
// a path that is too long.
std::string systemPathText(const std::string& path) { return path.size() < PATH_MAX ? path : std::string(); }

std::filesystem::path pathFromUtf8(const std::string& path) { return std::filesystem::path(path); }
std::string utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::vector<std::string> utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// Trailing slashes are dropped because tempPattern adds its own: "/var/tmp/" becomes "/var/tmp",
// while "/" alone stays.
std::string tempDirectory() {
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty()) return kFallbackTempDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

void setEnv(const char* name, const char* value, bool overwrite) { ::setenv(name, value, overwrite ? 1 : 0); }
void unsetEnv(const char* name) { ::unsetenv(name); }

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

// A variable that is set but empty counts as no display.
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

const char* hiddenGlVideoDriver() { return "offscreen"; }

// Walks PATH in order and returns the first hit. "/usr/bin::/opt" tries the name in /usr/bin, in
// the working folder and then in /opt.
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string dirs = path;
    std::size_t begin = 0;
    // The comparison includes the end so that a last empty entry is seen: for "/bin:" the second
    // round starts at 5, the length, and tries ".".
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(kPathSeparator, begin);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry is the working folder.
        std::string candidate = end > begin ? dirs.substr(begin, end - begin) : std::string(".");
        candidate.push_back('/');
        candidate.append(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        begin = end + 1;
    }
    return {};
}

long processId() { return static_cast<long>(::getpid()); }

// mkstemp picks the name and creates the file in one step, so no other process can take the name
// in between. The file stays on disk, closed, and is the caller's to delete.
std::string makeTempFile(const char* prefix) {
    std::string pattern = tempPattern(prefix);
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

std::string makeTempDir(const char* prefix) {
    std::string pattern = tempPattern(prefix);
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Without this, a write into the pipe of a child that has died would end this process; now the
// write fails with EPIPE.
void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

namespace {
// What this system's functions keep between calls, in one record,
// constant-initialised (a signal handler writes it): the first interrupt.
struct SystemState {
    // Zero means no interrupt yet; otherwise the number of the first signal, which later ones do
    // not replace.
    std::atomic<int> interrupt{0};
};
SystemState gSystem;
// An atomic built on a lock could hang the handler if the interrupted thread held that lock.
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// The first signal is only recorded, and the program goes on until it asks interruptSignal().
// After SIGINT, a SIGTERM finds the value taken and ends the process, with an exit code made from
// the SIGINT.
void onInterrupt(int number) {
    int none = 0;
    // The second interrupt does not wait for the program; it leaves no
    // temporary file behind.
    if (!gSystem.interrupt.compare_exchange_strong(none, number)) {
        // unlink and _exit are both allowed in a signal handler. _exit also skips the exit
        // handlers and stream flushing, which are not.
        removeForcedExitFiles([](const char* path) { ::unlink(path); });
        ::_exit(interruptExitCode(gSystem.interrupt.load()));
    }
}
}  // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // With an empty mask a SIGTERM can still cut into the handler of a SIGINT; the atomic exchange
    // settles which of them was first.
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a write in progress (a frame to ffmpeg) goes on
    // SIGHUP: the terminal or the ssh session that ran the program closed.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

int interruptSignal() { return gSystem.interrupt.load(); }

// rename swaps the target in one step, so a reader finds either the old file or the new one. Both
// paths must be on the same file system, or it fails.
bool replaceFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// Both results are zeroed first, so a failure never leaves the caller's old values in them.
bool fileModifiedTime(const char* path, std::int64_t& modified, std::uint64_t& size) {
    modified = 0;
    size = 0;
    struct stat info {};
    if (path == nullptr || ::stat(path, &info) != 0) return false;
    constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
    // Widened before multiplying, so that the product is 64-bit: 2 s and 5 ns give 2000000005.
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanosecondsPerSecond + info.st_mtim.tv_nsec;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::uint64_t peakResidentBytes() {
    // VmHWM: the resident high-water mark, in kB.
    std::FILE* f = std::fopen("/proc/self/status", "rb");
    if (f == nullptr) return 0;
    char line[256];
    std::uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // strtoull skips the blanks and stops at the unit, so "VmHWM:  2048 kB" gives 2048,
        // returned as 2097152 bytes. Without such a line the result is 0.
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtoull(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kb * 1024;
}

namespace {
// The entries of a folder of /proc, "." and ".." left out (0 without it).
int countEntries(const char* folder) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}
}  // namespace

// Each figure is gathered on its own; one that cannot be read keeps the value ProcessResources
// starts with.
ProcessResources processResources() {
    ProcessResources resources;
    // statm's second field: the resident pages.
    if (std::FILE* f = std::fopen("/proc/self/statm", "rb")) {
        unsigned long long size = 0, resident = 0;
        if (std::fscanf(f, "%llu %llu", &size, &resident) == 2) {
            // statm counts pages: 1000 pages of 4096 bytes are 4096000 bytes.
            resources.residentBytes = resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        }
        std::fclose(f);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    const struct mallinfo2 heap = ::mallinfo2();
    resources.heapBytes = heap.uordblks + heap.hblkhd;  // small blocks in use, and the mapped large ones
#endif
    // The folder being listed holds one descriptor of its own meanwhile.
    resources.openFiles = std::max(countEntries("/proc/self/fd") - 1, 0);
    resources.threads = countEntries("/proc/self/task");
    return resources;
}

// Waits for a child still running, so destruction can block until that child ends.
ChildProcess::~ChildProcess() {
    if (process_ > 0) finish();
}

// One object runs one child at a time: finish() must come before the next start(). args[0] has to
// be a path, since posix_spawn does not search PATH.
bool ChildProcess::start(const std::vector<std::string>& args) {
    if (args.empty() || process_ > 0) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the call; the cast only satisfies
    // the signature.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end becomes the child's standard input before the originals are closed. If the
    // child kept the write end, it would hold its own input open and never see the end of it.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // A process group of its own: a Ctrl-C on the terminal reaches this
    // program only, which ends the child's input in order.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (pid <= 0) {
        ::close(fds[1]);
        return false;
    }
    // Set before fdopen, so that finish() can still collect the child if that fails.
    process_ = pid;
    input_ = ::fdopen(fds[1], "wb");
    if (input_ == nullptr) {
        ::close(fds[1]);
        finish();
        return false;
    }
    return true;
}

// The order matters: fclose flushes the data and closes the pipe, which tells the child that its
// input is over. Waiting first would hang on a child that reads to the end. A non-zero exit code
// or a death by signal gives false.
bool ChildProcess::finish() {
    if (process_ <= 0) return false;
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
    int status = 0;
    ::waitpid(static_cast<pid_t>(process_), &status, 0);
    // The number may be given to another process once the child is collected. Zero also makes the
    // destructor do nothing and allows a new start().
    process_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Everything set between fork and execv touches the child only. If execv fails, the child exits
// with 127, so the caller sees a started program with exit code 127; startError is for a failed
// fork.
RunOutcome runProgram(const std::vector<std::string>& args, const std::string& logFile, const RunLimits& limits) {
    RunOutcome outcome;
    if (args.empty()) return outcome;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        // Standard error goes to the log first, and to its own file only when one is named and can
        // be opened.
        if (!limits.errorFile.empty()) {
            const int errFd = ::open(limits.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errFd >= 0) ::dup2(errFd, STDERR_FILENO);
        }
        if (limits.memoryBytes > 0) {
            // The soft and the hard limit are set alike, so that an ordinary child cannot raise
            // its own again. RLIMIT_AS counts address space, not resident memory.
            const rlimit limit{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // An entry without a value removes the variable.
        for (const auto& [name, value] : limits.environment) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        outcome.startError = std::string("fork: ") + std::strerror(errno);
        return outcome;
    }
    outcome.started = true;

    // The steady clock does not jump when the wall clock is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs. A child that ends after 10 ms is noticed at the
        // next look, about 50 ms after the start.
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        // The second waitpid collects the killed child, which would otherwise stay a zombie. A
        // timeout shows as started without finished.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    outcome.finished = true;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    // A death by signal leaves exitCode at its initial value; a segmentation fault on Linux gives
    // "signal 11".
    if (WIFSIGNALED(status)) {
        outcome.crashed = true;
        outcome.crash = "signal " + std::to_string(WTERMSIG(status));
    }
    return outcome;
}

}  // namespace platform
