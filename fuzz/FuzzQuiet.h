#pragma once
// Log lines of a fuzz target are formatted as usual but go nowhere: millions of runs would otherwise
// write gigabytes of them and spend their time in writing.
#include <memory>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

inline void QuietLogs() {
    static const bool done = [] {
        auto logger = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
        return true;
    }();
    (void)done;
}
