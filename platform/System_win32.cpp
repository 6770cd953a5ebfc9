#include "platform/System.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <string>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {
constexpr wchar_t kPathSeparator = L';';
constexpr const wchar_t* kProgramSuffix = L".exe";
constexpr int kTempAttempts = 100;
// Exit codes from this value up are NTSTATUS exception codes (the process
// died of an access violation, a stack overflow, ...).
constexpr DWORD kFirstExceptionCode = 0xC0000000u;

// Narrow texts here are in the system's code page, as the C runtime's
// fopen and main's arguments have them.
std::wstring wide(const std::string& narrow) {
    if (narrow.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), out.data(), n);
    return out;
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// a blank or a quote, backslashes doubled before a quote.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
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
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring commandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& a : args) appendQuoted(line, wide(a));
    return line;
}

std::string uniqueName(const char* prefix) {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string name = std::string(prefix) + std::to_string(GetCurrentProcessId()) + "_" +
                             std::to_string(GetTickCount64() & 0xFFFFFF) + "_" + std::to_string(serial++);
    return (dir / name).string();
}

// Sets or removes variables and gives back what they were, so that a child
// can start with them without this process keeping them.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
Environment swapEnvironment(const Environment& changes) {
    Environment previous;
    for (const auto& [name, value] : changes) {
        const char* old = std::getenv(name.c_str());
        previous.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value) setEnv(name.c_str(), value->c_str(), true);
        else unsetEnv(name.c_str());
    }
    return previous;
}
}  // namespace

void setEnv(const char* name, const char* value, bool overwrite) {
    if (!overwrite && std::getenv(name) != nullptr) return;
    // Both the C runtime's copy and the process's own (which SDL reads).
    _putenv_s(name, value);
    SetEnvironmentVariableA(name, value);
}

void unsetEnv(const char* name) {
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
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(kPathSeparator, begin);
        if (end == std::wstring::npos) end = dirs.size();
        std::wstring dir = dirs.substr(begin, end - begin);
        if (dir.empty()) dir = L".";
        for (const std::wstring& candidate : {dir + L"\\" + file, dir + L"\\" + file + kProgramSuffix}) {
            const DWORD attributes = GetFileAttributesW(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return std::filesystem::path(candidate).string();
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
        if (CreateDirectoryW(wide(name).c_str(), nullptr)) return name;
    }
    return {};
}

// A write into a pipe without a reader fails with an error here; there is no signal.
void ignoreBrokenPipe() {}

bool fileModifiedTime(const char* path, std::int64_t& modified, std::uint64_t& size) {
    modified = 0;
    size = 0;
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (path == nullptr || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &info)) return false;
    constexpr std::int64_t kNanosecondsPerTick = 100;  // FILETIME counts 100 ns ticks
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    modified = static_cast<std::int64_t>(ticks) * kNanosecondsPerTick;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

std::uint64_t peakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

ChildProcess::~ChildProcess() {
    if (process_ != 0) finish();
}

bool ChildProcess::start(const std::vector<std::string>& args) {
    if (args.empty() || process_ != 0) return false;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    // Only the child's end is inherited.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const std::wstring program = wide(args[0]);
    std::wstring line = commandLine(args);
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &info);
    CloseHandle(readEnd);
    if (!started) {
        CloseHandle(writeEnd);
        return false;
    }
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
    input_ = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (input_ == nullptr) {
        if (fd >= 0) _close(fd);
        else CloseHandle(writeEnd);
        finish();
        return false;
    }
    return true;
}

bool ChildProcess::finish() {
    if (process_ == 0) return false;
    if (input_ != nullptr) std::fclose(input_);
    input_ = nullptr;
    HANDLE process = reinterpret_cast<HANDLE>(process_);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    process_ = 0;
    return code == 0;
}

RunOutcome runProgram(const std::vector<std::string>& args, const std::string& logFile, const RunLimits& limits) {
    RunOutcome outcome;
    if (args.empty()) return outcome;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE log = CreateFileW(wide(logFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = log != INVALID_HANDLE_VALUE ? log : GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE errorLog = INVALID_HANDLE_VALUE;
    if (!limits.errorFile.empty()) {
        errorLog = CreateFileW(wide(limits.errorFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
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
    const Environment previous = swapEnvironment(limits.environment);
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &info);
    const DWORD startError = GetLastError();
    swapEnvironment(previous);
    if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
    if (errorLog != INVALID_HANDLE_VALUE) CloseHandle(errorLog);
    if (!started) {
        outcome.startError = "CreateProcess error " + std::to_string(startError);
        if (job != nullptr) CloseHandle(job);
        return outcome;
    }
    if (job != nullptr) AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    outcome.started = true;

    const DWORD waited = WaitForSingleObject(info.hProcess, static_cast<DWORD>(limits.timeoutSeconds) * 1000u);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, INFINITE);
    } else {
        outcome.finished = true;
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        outcome.exitCode = static_cast<int>(code);
        if (code >= kFirstExceptionCode) {
            outcome.crashed = true;
            char text[32];
            std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
            outcome.crash = text;
        }
    }
    CloseHandle(info.hProcess);
    if (job != nullptr) CloseHandle(job);
    return outcome;
}

}  // namespace platform
