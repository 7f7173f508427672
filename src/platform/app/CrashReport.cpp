/*
 * Turns a fatal signal into a small text file and lets a later run find that file and log it.
 * InstallCrashReport fills static buffers with the folder and header before it registers
 * OnFatalSignal, because the handler reads them when it fires and builds the rest in local arrays.
 * ReportEarlierCrash reads back what the handler wrote, so the file name pattern and the "signal:
 * " line are a format both sides must keep.
 */
#include "platform/app/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

namespace {

// Everything the handler needs is prepared before a signal can arrive: the handler may only call
// async-signal-safe functions.
char g_dir[4096];
char g_header[512];
size_t g_headerLength = 0;
alignas(16) char g_altStack[64 * 1024];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Appends text at len and keeps the buffer terminated. Text that does not fit is cut at cap - 1
// characters; len must be below cap on entry.
void Append(char* buf, size_t cap, size_t& len, const char* text) {
    while (*text && len + 1 < cap) buf[len++] = *text++;
    buf[len] = '\0';
}

// Digits come out lowest first and are then copied in reverse: 205 is stored as 5, 0, 2 and
// written as "205". The do-while makes zero print as "0", and 24 digits are enough for a 64-bit
// value.
void AppendNumber(char* buf, size_t cap, size_t& len, unsigned long long n) {
    char digits[24];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n && d < 24);
    while (d > 0 && len + 1 < cap) buf[len++] = digits[--d];
    buf[len] = '\0';
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// The path always fits: at most 4095 characters of folder, 7 for "/crash-", 20 digits and 4 for
// ".txt" make 4126 of 4200. When the file cannot be opened, the report is skipped but the signal
// is still raised. That signal is blocked while its own handler runs, so it takes effect on
// return.
void OnFatalSignal(int sig) {
    char path[4200];
    size_t len = 0;
    Append(path, sizeof path, len, g_dir);
    Append(path, sizeof path, len, "/crash-");
    AppendNumber(path, sizeof path, len, static_cast<unsigned long long>(time(nullptr)));
    Append(path, sizeof path, len, ".txt");
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char line[128];
        size_t n = 0;
        Append(line, sizeof line, n, "signal: ");
        AppendNumber(line, sizeof line, n, static_cast<unsigned long long>(sig));
        Append(line, sizeof line, n, " (");
        Append(line, sizeof line, n, SignalName(sig));
        Append(line, sizeof line, n, ")\nbacktrace:\n");
        (void)!write(fd, g_header, g_headerLength);
        (void)!write(fd, line, n);
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }
    // The handler was installed with SA_RESETHAND: raising again ends the process with this signal.
    raise(sig);
}

}  // namespace

// An empty folder, or one longer than 4095 characters, leaves the signal handlers as they were. An
// overlong version is cut to the header buffer.
void InstallCrashReport(const std::string& dir, const std::string& version) {
    if (dir.empty() || dir.size() >= sizeof g_dir) return;
    std::memcpy(g_dir, dir.c_str(), dir.size() + 1);
    g_headerLength = 0;
    Append(g_header, sizeof g_header, g_headerLength, "crash report\nversion: ");
    Append(g_header, sizeof g_header, g_headerLength, version.c_str());
    Append(g_header, sizeof g_header, g_headerLength, "\n");
    // The first backtrace loads the unwinder, which allocates: do it now, not in the handler.
    void* warm[4];
    (void)backtrace(warm, 4);
    // A stack of its own, so that a stack overflow can still be reported.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    // The alternate stack belongs to the calling thread, and SA_ONSTACK below makes the handler
    // use it.
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

std::string ReportEarlierCrash(const std::string& dir) {
    std::error_code ec;
    fs::path newest;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Ten characters are the prefix "crash-" plus ".txt", so the size test also keeps the
        // substr start in range. Reports already renamed also end in ".txt" and are told apart by
        // ".seen.".
        if (name.rfind("crash-", 0) != 0 || name.size() < 10 || name.substr(name.size() - 4) != ".txt" ||
            name.find(".seen.") != std::string::npos)
            continue;
        // Comparing names as text finds the latest time as long as the times have the same number
        // of digits.
        if (newest.empty() || name > newest.filename().string()) newest = it->path();
    }
    if (newest.empty()) return {};
    std::ifstream in(newest);
    std::string line, signal;
    while (std::getline(in, line))
        if (line.rfind("signal: ", 0) == 0) signal = line.substr(8);
    in.close();
    const std::string stem = newest.stem().string();
    const fs::path seen = newest.parent_path() / (stem + ".seen.txt");
    fs::rename(newest, seen, ec);
    // If the rename fails, the report keeps its old name, and that path is the one logged and
    // returned.
    const fs::path report = ec ? newest : seen;
    spdlog::warn("the last run ended in a crash ({}); its report is {}", signal.empty() ? "unknown signal" : signal,
                 report.string());
    return report.string();
}

}  // namespace eng
