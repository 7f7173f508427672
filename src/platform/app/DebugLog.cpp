#include "platform/app/DebugLog.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace eng {

std::shared_ptr<spdlog::logger> DebugLogger() {
    static std::mutex mutex;
    static std::shared_ptr<spdlog::logger> logger;
    std::lock_guard<std::mutex> lock(mutex);
    if (!logger) {
        // The application may have registered its own "debug" logger (to a file, say) before first use.
        logger = spdlog::get("debug");
        if (!logger) {
            logger = std::make_shared<spdlog::logger>("debug", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
            logger->set_level(spdlog::level::trace);
            spdlog::register_logger(logger);
        }
    }
    return logger;
}

void DebugLog(std::string_view line) { DebugLogger()->info(line); }
void DebugLogWarning(std::string_view line) { DebugLogger()->warn(line); }
void DebugLogError(std::string_view line) { DebugLogger()->error(line); }

}  // namespace eng
