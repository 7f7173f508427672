#pragma once

#include <string>

namespace eng {

/// Installs handlers for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that write a short
/// report, `<dir>/crash-<unix time>.txt` (the version, the signal and a backtrace), then let the signal
/// end the process as it would have. Writes nothing else, so nothing stored is touched.
void InstallCrashReport(const std::string& dir, const std::string& version);

/// When an earlier run left a crash report in `dir`, logs that the last run ended in a crash and where
/// its report is, and renames the report to `crash-<time>.seen.txt` so it is told once. Returns the
/// report's new path, or empty when there was none.
std::string ReportEarlierCrash(const std::string& dir);

}  // namespace eng
