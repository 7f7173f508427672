#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>
#include <utility>

namespace eng {

/// The game's debug log (logger "debug", to stderr by default). Engine diagnostics go to spdlog's default
/// logger instead, so the game's own lines stay apart from them.
std::shared_ptr<spdlog::logger> DebugLogger();

/// Writes one line to the debug log as given (no formatting).
void DebugLog(std::string_view line);
/// Writes one warning line to the debug log.
void DebugLogWarning(std::string_view line);
/// Writes one error line to the debug log.
void DebugLogError(std::string_view line);

/// Formats with fmt syntax and writes the line to the debug log.
template <typename A, typename... Args>
void DebugLog(spdlog::format_string_t<A, Args...> fmt, A&& a, Args&&... args) {
    DebugLogger()->info(fmt, std::forward<A>(a), std::forward<Args>(args)...);
}

/// Formats with fmt syntax and writes a warning line to the debug log.
template <typename A, typename... Args>
void DebugLogWarning(spdlog::format_string_t<A, Args...> fmt, A&& a, Args&&... args) {
    DebugLogger()->warn(fmt, std::forward<A>(a), std::forward<Args>(args)...);
}

/// Formats with fmt syntax and writes an error line to the debug log.
template <typename A, typename... Args>
void DebugLogError(spdlog::format_string_t<A, Args...> fmt, A&& a, Args&&... args) {
    DebugLogger()->error(fmt, std::forward<A>(a), std::forward<Args>(args)...);
}

}  // namespace eng
