/*
 * Wraps the Win32 API and the C runtime behind system-neutral functions: files, temporary names,
 * environment, console interrupts, resource figures and child processes. Texts come in as UTF-8,
 * and most paths pass through systemPath, which makes them absolute and adds the extended prefix
 * when they are long. The console handler records the first interrupt in an atomic that
 * interruptSignal() reads, and a second one ends the process. ChildProcess keeps a process handle
 * and a pipe until finish(), while runProgram puts its child into a job and waits for it under a
 * time limit.
 */
#include "platform/System.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {
namespace {
// A colon cannot separate folders here, since it follows the drive letter.
constexpr wchar_t kPathSeparator = L';';
constexpr const wchar_t* kProgramSuffix = L".exe";
// Bounds the retries of makeTempFile and makeTempDir, so that a folder that cannot be written to
// ends in an empty result and not in an endless loop.
constexpr int kTempAttempts = 100;
// Exit codes from this value up are NTSTATUS exception codes (the process
// died of an access violation, a stack overflow, ...).
constexpr DWORD kFirstExceptionCode = 0xC0000000u;

// Narrow texts are UTF-8 throughout the program; the system takes UTF-16.
std::wstring wide(const std::string& utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminating null is counted: an "é" is two bytes in and one UTF-16 unit out.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The reverse of wide(), again measured first and then filled. The last two arguments must be null
// for UTF-8, or the call fails.
std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Paths from this length on get the extended form: CreateDirectoryW's limit
// (MAX_PATH less room for an 8.3 file name) is the lowest of the classic ones.
constexpr std::size_t kClassicPathLimit = MAX_PATH - 12;
// The longest path the system takes at all, extended prefix included.
constexpr std::size_t kExtendedPathLimit = 32767;
// Behind this prefix the system takes the path literally and no longer resolves "..", "." or
// forward slashes. That is why systemPath makes a path absolute before adding it.
constexpr const wchar_t* kExtendedPrefix = L"\\\\?\\";
constexpr const wchar_t* kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr const wchar_t* kDevicePrefix = L"\\\\.\\";

// rfind from position 0 can match only at the start, so the rest of the text is not searched.
bool startsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The absolute form of PATH that the wide file functions take at any length;
// false when the system refuses it for its length.
bool systemPath(const std::string& path, std::wstring& out) {
    const std::wstring given = wide(path);
    // Too long even before it is made absolute. Length is the only reason for a false result, and
    // callers such as openFile rely on that when they report ENAMETOOLONG.
    if (given.size() >= kExtendedPathLimit) return false;
    if (startsWith(given, kExtendedPrefix) || startsWith(given, kDevicePrefix)) {
        out = given;  // already in the system's own form
        return true;
    }
    // Called without a buffer, it returns the size needed, terminating null included.
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        if (GetLastError() == ERROR_FILENAME_EXCED_RANGE) return false;
        out = given;  // the file functions report what is wrong with it
        return true;
    }
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    // On success the count leaves out the null: "C:\a" needs 5 and writes 4. A count of 5 or more
    // would mean that the path grew between the calls, and the text is then dropped in favour of
    // the given one.
    full.resize(written < needed ? written : 0);
    if (full.empty()) {
        out = given;
        return true;
    }
    // Short paths stay as they are: one of 247 characters is passed plain, one of 248 gets a
    // prefix.
    if (full.size() < kClassicPathLimit || startsWith(full, kDevicePrefix)) {
        out = full;
    } else if (startsWith(full, L"\\\\")) {
        // The two leading backslashes are replaced by the prefix, so \\server\share\x becomes
        // \\?\UNC\server\share\x.
        out = kExtendedUncPrefix + full.substr(2);  // \\server\share\...
    } else {
        out = kExtendedPrefix + full;
    }
    // The prefix itself can push a path over the limit.
    return out.size() < kExtendedPathLimit;
}

// The length of the root of an absolute path ("C:\", "\\?\C:\", "\\server\share\",
// "\\?\UNC\server\share\"): the folders below it can be created.
std::size_t rootLength(const std::wstring& path) {
    std::size_t start = 0;
    bool unc = false;
    // Tested first, because a path with the UNC prefix also starts with the plain extended one.
    if (startsWith(path, kExtendedUncPrefix)) {
        start = std::wcslen(kExtendedUncPrefix);
        unc = true;
    } else if (startsWith(path, kExtendedPrefix) || startsWith(path, kDevicePrefix)) {
        // The device prefix has the same length as the extended one, four characters, so one
        // length serves both.
        start = std::wcslen(kExtendedPrefix);
    } else if (startsWith(path, L"\\\\")) {
        start = 2;
        unc = true;
    }
    // "C:\a" gives 3 and "\\?\C:\a" gives 7. Without a drive and its colon only the prefix counts,
    // which is 0 for a relative path.
    if (!unc) return path.size() >= start + 3 && path[start + 1] == L':' ? start + 3 : start;
    // For \\server\share\a the search starts at 2, finds the backslashes at 8 and 14, and returns
    // 15. A path that ends before the second one is all root.
    const std::size_t server = path.find(L'\\', start);
    if (server == std::wstring::npos) return path.size();
    const std::size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
}

DWORD attributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

// Works from the inside out, because a folder can be removed only when it is empty. Results of the
// inner calls are not collected: an entry that stays makes the removal of its folder fail, and
// that carries the failure up.
bool removeTree(const std::wstring& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // Windows refuses to delete a read-only entry, so the attribute is cleared first.
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteFileW(path.c_str()) != 0;
    // A junction or a folder link is not entered, since that would delete the contents of its
    // target; only the link itself is removed below.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                // Following "." or ".." would come back to this folder or climb out of it.
                if (name != L"." && name != L"..") removeTree(path + L"\\" + name);
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
    }
    return RemoveDirectoryW(path.c_str()) != 0;
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// a blank or a quote, backslashes doubled before a quote.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    // An empty argument must be written as a pair of quotes, or the child would not receive it at
    // all.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash followed by a quote is written as 2 * 1 + 1 = 3 backslashes and the quote,
        // and is read back as the original two characters. Before any other character backslashes
        // stay single, so C:\x needs no doubling.
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The program's own name goes in first, because the child's parser takes the first item as
// argv[0]. The arguments "a b" and c give the line "a b" c, with the quotes kept.
std::wstring commandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& a : args) appendQuoted(line, wide(a));
    return line;
}

// What this system's functions keep between calls, in one record,
// constant-initialised (a console handler writes it): the first interrupt,
// and the serial number of the last temporary name.
struct SystemState {
    // Zero means that no interrupt has come yet; the first number stored stays.
    std::atomic<int> interrupt{0};
    // Tells apart names made in the same clock tick; atomic, so that two threads never get the
    // same number.
    std::atomic<unsigned> tempSerial{0};
};
SystemState gSystem;

// Only makes up a name, from the process number, the low 24 bits of the milliseconds since the
// system started, and the serial. Nothing is reserved: the callers claim the name by creating it
// in a way that fails if it exists.
std::string uniqueName(const char* prefix) {
    return tempDirectory() + "\\" + prefix + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(GetTickCount64() & 0xFFFFFF) + "_" + std::to_string(gSystem.tempSerial++);
}

// Sets or removes variables and gives back what they were, so that a child
// can start with them without this process keeping them.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
// The result has the same form as the argument, so passing it back in restores the earlier state.
// The change holds for the whole process until then.
Environment swapEnvironment(const Environment& changes) {
    Environment previous;
    for (const auto& [name, value] : changes) {
        const char* old = std::getenv(name.c_str());
        // Copied at once, since the runtime's pointer may not survive the change that follows. No
        // value records that the variable was not set, so that restoring removes it again.
        previous.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value) setEnv(name.c_str(), value->c_str(), true);
        else unsetEnv(name.c_str());
    }
    return previous;
}
}  // namespace

std::FILE* openFile(const std::string& path, const char* mode) {
    std::wstring system;
    if (!systemPath(path, system)) {
        // systemPath reports no reason through errno, so it is set here for callers that read it
        // after a null result.
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return _wfopen(system.c_str(), wide(mode != nullptr ? mode : "").c_str());
}

PathKind pathKind(const std::string& path) {
    std::wstring system;
    // A path the system would refuse for its length cannot exist, so it is Missing and not an
    // error.
    if (!systemPath(path, system)) return PathKind::Missing;
    const DWORD attributes = attributesOf(system);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::File;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    std::wstring system;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The order counts: system is usable only once systemPath has succeeded, and data only after
    // the attributes were read.
    if (!systemPath(path, system) || !GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The size comes in two 32-bit halves: a high half of 1 and a low half of 5 make 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool createDirectories(const std::string& path) {
    std::wstring system;
    if (!systemPath(path, system)) return false;
    while (system.size() > rootLength(system) && system.back() == L'\\') system.pop_back();
    // Each missing folder from the root down.
    for (std::size_t end = rootLength(system); end <= system.size(); ++end) {
        // Stops at each backslash and at the end. For C:\a\b, whose root is 3 long, it stops at 4
        // and 6 and so looks at C:\a and then C:\a\b.
        if (end != system.size() && system[end] != L'\\') continue;
        const std::wstring folder = system.substr(0, end);
        if (end > rootLength(system) && attributesOf(folder) == INVALID_FILE_ATTRIBUTES) {
            // The result is not checked, as another process may create the same folder first. The
            // attributes read after the loop decide.
            CreateDirectoryW(folder.c_str(), nullptr);
        }
    }
    const DWORD attributes = attributesOf(system);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    // Nothing at the path gives ENOENT; something there that is not a folder gives ENOTDIR.
    errno = attributes == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
    return false;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    std::wstring system;
    if (!systemPath(path, system)) return std::nullopt;
    // Backup semantics: a folder opens too; no access asked, none needed.
    const HANDLE handle = CreateFileW(system.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The share flags above let other programs go on reading, writing or deleting the file while
    // this handle is open.
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    // Closed before the result is examined, so that the handle is released on both ways out.
    CloseHandle(handle);
    if (!known) return std::nullopt;
    // The volume's serial number and the file index together name the file, so hard links to one
    // file give equal identities.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool removeFile(const std::string& path) {
    std::wstring system;
    // A file that is already gone counts as removed. The error is read straight after the failed
    // deletion, before another call can change it.
    return systemPath(path, system) && (DeleteFileW(system.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
}

bool removeAll(const std::string& path) {
    std::wstring system;
    if (!systemPath(path, system)) return false;
    while (system.size() > rootLength(system) && system.back() == L'\\') system.pop_back();
    // The trailing backslashes are gone by now because removeTree adds its own, and a double one
    // is not tidied up behind the extended prefix. Its result is not used; the check that follows
    // tells whether anything is left.
    removeTree(system);
    return attributesOf(system) == INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::wstring system;
    if (!systemPath(path, system)) return names;
    if (system.empty() || system.back() != L'\\') system += L'\\';
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((system + L"*").c_str(), &entry);
    // A folder that cannot be listed gives the same empty result as one without entries.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(narrow(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // Sorted after the conversion, thus by UTF-8 bytes, whatever order the file system delivers.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the absolute form, with the extended prefix if the path is long; empty when the path is
// too long even for that.
std::string systemPathText(const std::string& path) {
    std::wstring system;
    return systemPath(path, system) ? narrow(system) : std::string();
}

std::filesystem::path pathFromUtf8(const std::string& path) { return std::filesystem::path(wide(path)); }
std::string utf8FromPath(const std::filesystem::path& path) { return narrow(path.wstring()); }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    // main's own argv is in the system's code page and may have lost characters, so the UTF-16
    // command line is split again. The array is one block that LocalFree must release, on both
    // ways out.
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count != argc) {
        // Not this process's command line as main saw it: main's own texts.
        if (args != nullptr) LocalFree(args);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(narrow(args[i]));
    LocalFree(args);
    return out;
}

std::string tempDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // On success the count is the length without the null; if the buffer is too small, it is the
    // size needed. Anything above MAX_PATH therefore counts as a failure and leaves the text
    // empty.
    std::wstring dir(buffer, n > 0 && n <= MAX_PATH ? n : 0);
    while (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();
    return dir.empty() ? std::string(".") : narrow(dir);
}

void setEnv(const char* name, const char* value, bool overwrite) {
    if (!overwrite && std::getenv(name) != nullptr) return;
    // Both the C runtime's copy and the process's own (which SDL reads).
    _putenv_s(name, value);
    SetEnvironmentVariableA(name, value);
}

void unsetEnv(const char* name) {
    // An empty value is how this runtime call removes a variable; the system call takes a null
    // pointer for that.
    _putenv_s(name, "");
    SetEnvironmentVariableA(name, nullptr);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool hasDisplay() { return true; }

const char* hiddenGlVideoDriver() { return "windows"; }

std::string findProgram(const char* name) {
    const wchar_t* path = _wgetenv(L"PATH");
    if (path == nullptr) return {};
    const std::wstring dirs = path;
    const std::wstring file = wide(name);
    std::size_t begin = 0;
    // Runs up to and including the length, so that an empty entry after a last semicolon is looked
    // at too, as the working folder.
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(kPathSeparator, begin);
        if (end == std::wstring::npos) end = dirs.size();
        std::wstring dir = dirs.substr(begin, end - begin);
        if (dir.empty()) dir = L".";
        // The name is tried as given and then with the suffix, folder by folder: "ffmpeg" is found
        // as ffmpeg.exe, and "ffmpeg.exe" at the first try. Folders of that name are passed over.
        for (const std::wstring& candidate : {dir + L"\\" + file, dir + L"\\" + file + kProgramSuffix}) {
            const DWORD attributes = GetFileAttributesW(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return narrow(candidate);
            }
        }
        begin = end + 1;
    }
    return {};
}

long processId() { return static_cast<long>(GetCurrentProcessId()); }

std::string makeTempFile(const char* prefix) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string name = uniqueName(prefix);
        // CREATE_NEW fails when the name exists, so checking and claiming are one step. Each
        // further attempt has a new serial number and thus a new name.
        HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return name;
        }
    }
    return {};
}

std::string makeTempDir(const char* prefix) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string name = uniqueName(prefix);
        // CreateDirectoryW also fails on an existing name, so a success means that the folder is
        // new and the caller's own.
        if (CreateDirectoryW(wide(name).c_str(), nullptr)) return name;
    }
    return {};
}

// A write into a pipe without a reader fails with an error here; there is no signal.
void ignoreBrokenPipe() {}

namespace {
// The system ends the process when the handler of a console close returns:
// it waits here for the program to end in order first.
constexpr DWORD kCloseGraceMs = 4000;

// The system calls this on a thread of its own while the program keeps running, hence the atomic.
// The first event is only recorded; a second ends the process with the exit code of the first.
BOOL WINAPI onConsoleEvent(DWORD event) {
    // Ctrl-C is the interrupt; Ctrl-Break, closing the console, logging off and shutting down
    // count as a request to terminate.
    const int number = event == CTRL_C_EVENT ? kInterruptSignal : kTerminateSignal;
    int none = 0;
    if (!gSystem.interrupt.compare_exchange_strong(none, number)) {
        // No temporary file is left behind.
        removeForcedExitFiles([](const char* path) {
            // Memory may be allocated here, because this is an ordinary thread and not a signal
            // handler that cut into one.
            std::wstring system;
            if (systemPath(path, system)) DeleteFileW(system.c_str());
        });
        ExitProcess(static_cast<UINT>(interruptExitCode(gSystem.interrupt.load())));
    }
    // Ctrl-C and Ctrl-Break return at once, as the process lives on after them. If the program
    // ends during the wait, the wait ends with it.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(kCloseGraceMs);
    // TRUE marks the event as handled; otherwise the system's default handler would end the
    // process.
    return TRUE;
}
}  // namespace

void catchInterrupts() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

int interruptSignal() { return gSystem.interrupt.load(); }

bool replaceFile(const std::string& from, const std::string& to) {
    std::wstring source, target;
    if (!systemPath(from, source) || !systemPath(to, target)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // The replace flag is needed because a plain move fails on an existing target. Copying is not
    // allowed for, so a move to another volume fails.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    const DWORD error = GetLastError();
    // Translated so that callers can read errno: a refused access and a missing path keep their
    // meaning, and other errors become EIO.
    errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT : EIO;
    return false;
}

bool fileModifiedTime(const char* path, std::int64_t& modified, std::uint64_t& size) {
    modified = 0;
    size = 0;
    WIN32_FILE_ATTRIBUTE_DATA info{};
    std::wstring system;
    // The null test comes first because systemPath takes a std::string, which must not be built
    // from a null pointer.
    if (path == nullptr || !systemPath(path, system) ||
        !GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &info)) {
        return false;
    }
    constexpr std::int64_t kNanosecondsPerTick = 100;  // FILETIME counts 100 ns ticks
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    modified = static_cast<std::int64_t>(ticks) * kNanosecondsPerTick;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

std::uint64_t peakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    // The system recognises the version of the structure by this size, so it must be set before
    // the call.
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

// Each figure is read on its own, and one that fails keeps its initial value. heapBytes is not
// filled in here.
ProcessResources processResources() {
    ProcessResources resources;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        resources.residentBytes = counters.WorkingSetSize;
    }
    DWORD handles = 0;
    // Counts handles of every kind, events and threads as well as files.
    if (GetProcessHandleCount(GetCurrentProcess(), &handles)) resources.openFiles = static_cast<int>(handles);
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry{};
        // Thread32First fails unless the size is set beforehand.
        entry.dwSize = sizeof entry;
        const DWORD self = GetCurrentProcessId();
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            // The snapshot holds the threads of the whole system, so those of other processes are
            // filtered out.
            if (entry.th32OwnerProcessID == self) ++resources.threads;
        }
        CloseHandle(snapshot);
    }
    return resources;
}

// Waits for a child still running, so destruction can block until it ends.
ChildProcess::~ChildProcess() {
    if (process_ != 0) finish();
}

// One child at a time: a second start() is refused until finish() has cleared process_.
bool ChildProcess::start(const std::vector<std::string>& args) {
    if (args.empty() || process_ != 0) return false;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    // Only the child's end is inherited.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag the child takes all three handles from here, so output and errors have to be
    // passed on explicitly.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const std::wstring program = wide(args[0]);
    // Not const, because CreateProcessW may write into the command line. The program is passed
    // separately, so that blanks in its path cannot be misread.
    std::wstring line = commandLine(args);
    // A process group of its own: a Ctrl-C in the console reaches this
    // program only, which ends the child's input in order.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                        nullptr, nullptr, &startup, &info);
    // The child has its own copy. If this one stayed open, a write after the child's death would
    // not fail.
    CloseHandle(readEnd);
    if (!started) {
        CloseHandle(writeEnd);
        return false;
    }
    CloseHandle(info.hThread);
    // The process handle, not the process number, is kept; it belongs to this object until
    // finish() closes it.
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    // Ownership moves on with each step: the descriptor takes over the pipe handle, and the stream
    // takes over the descriptor. On failure only the last owner is closed, since closing the
    // handle as well would close it twice.
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
    input_ = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (input_ == nullptr) {
        if (fd >= 0) _close(fd);
        else CloseHandle(writeEnd);
        // process_ is set and the pipe is closed by now, so this waits for the child and releases
        // its handle.
        finish();
        return false;
    }
    return true;
}

bool ChildProcess::finish() {
    if (process_ == 0) return false;
    // Closing the stream flushes it and ends the child's input; it must come before the wait, or a
    // child that reads to the end would never finish.
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
    HANDLE process = reinterpret_cast<HANDLE>(process_);
    WaitForSingleObject(process, INFINITE);
    // Starts as a failure, so that an exit code that cannot be read does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    process_ = 0;
    return code == 0;
}

// The result tells the cases apart: startError when the process could not be created, started
// without finished after a timeout, and finished with an exit code otherwise, with crashed added
// for an exception.
RunOutcome runProgram(const std::vector<std::string>& args, const std::string& logFile, const RunLimits& limits) {
    RunOutcome outcome;
    if (args.empty()) return outcome;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::wstring logPath, errorPath;
    systemPath(logFile, logPath);
    systemPath(limits.errorFile, errorPath);
    HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // If the log cannot be opened, the child writes to this program's own output.
    startup.hStdOutput = log != INVALID_HANDLE_VALUE ? log : GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE errorLog = INVALID_HANDLE_VALUE;
    if (!limits.errorFile.empty()) {
        errorLog = CreateFileW(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Without an error file, or if it cannot be opened, errors go where the output goes.
    startup.hStdError = errorLog != INVALID_HANDLE_VALUE ? errorLog : startup.hStdOutput;

    // The memory cap: a job around the child (it dies with the job, too).
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION jobLimits{};
        jobLimits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (limits.memoryBytes > 0) {
            jobLimits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
            jobLimits.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
        }
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &jobLimits, sizeof jobLimits);
    }

    PROCESS_INFORMATION info{};
    const std::wstring program = wide(args[0]);
    std::wstring line = commandLine(args);
    // CreateProcessW gets no environment block, so the child copies this process's variables. They
    // are therefore changed just for the call and put back right after it.
    const Environment previous = swapEnvironment(limits.environment);
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &info);
    // Read before the variables are restored, since those calls can overwrite the last error.
    const DWORD startError = GetLastError();
    swapEnvironment(previous);
    // The child holds its own copies of the log handles; these are no longer needed, whether it
    // started or not.
    if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
    if (errorLog != INVALID_HANDLE_VALUE) CloseHandle(errorLog);
    if (!started) {
        outcome.startError = "CreateProcess error " + std::to_string(startError);
        if (job != nullptr) CloseHandle(job);
        return outcome;
    }
    // The child was created suspended, so it joins the job before its first instruction runs.
    // Resumed earlier, it could allocate memory or start processes outside the limits.
    if (job != nullptr) AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    outcome.started = true;

    // The wait takes milliseconds: a limit of 30 seconds becomes 30000.
    const DWORD waited = WaitForSingleObject(info.hProcess, static_cast<DWORD>(limits.timeoutSeconds) * 1000u);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        // Termination is only requested by the call before; this wait makes sure that the child is
        // gone. finished stays false.
        WaitForSingleObject(info.hProcess, INFINITE);
    } else {
        outcome.finished = true;
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        outcome.exitCode = static_cast<int>(code);
        // An access violation ends with 0xC0000005: crash becomes "exception 0xC0000005", and
        // exitCode, being signed, holds -1073741819.
        if (code >= kFirstExceptionCode) {
            outcome.crashed = true;
            char text[32];
            std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
            outcome.crash = text;
        }
    }
    CloseHandle(info.hProcess);
    // This closes the job's only handle here, and the kill-on-close flag then ends processes the
    // child started and left running in the job.
    if (job != nullptr) CloseHandle(job);
    return outcome;
}

}  // namespace platform
