/*
 * Pins down how log calls reach a LogCapture: exact text, level, channel and how many lines are
 * kept. A capture sees only what is logged while it exists, so each test creates it before the
 * first log call.
 */
#include "platform/app/DebugLog.h"

#include <gtest/gtest.h>

#include "platform/app/LogCapture.h"

namespace eng {
namespace {

TEST(DebugLog, LinesAreCapturedExactlyWithTheirLevel) {
    LogCapture log;
    DebugLog("Can't parse {x} as int");  // taken literally: no formatting without arguments
    DebugLog("field {} of '{}' does not parse", 2, "2/x/3");
    DebugLogWarning("careful");
    DebugLogError("broken {}", 1.5);
    const std::vector<LogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "Can't parse {x} as int");
    EXPECT_EQ(entries[1].text, "field 2 of '2/x/3' does not parse");
    EXPECT_EQ(entries[2].text, "careful");
    EXPECT_EQ(entries[3].text, "broken 1.5");
    EXPECT_EQ(entries[0].level, spdlog::level::info);
    EXPECT_EQ(entries[2].level, spdlog::level::warn);
    EXPECT_EQ(entries[3].level, spdlog::level::err);
    // Count matches whole lines and Contains matches parts of them, so "caref" counts 0 yet is
    // contained in "careful".
    EXPECT_EQ(log.Count("careful"), 1u);
    EXPECT_EQ(log.Count("caref"), 0u);
    EXPECT_TRUE(log.Contains("caref"));
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DebugLog, GameLinesAndEngineDiagnosticsStayApart) {
    LogCapture game(LogChannel::Debug);
    LogCapture engine(LogChannel::Engine);
    DebugLog("game line");
    // Goes through spdlog's default logger, which is the one the Engine channel listens to.
    spdlog::warn("engine line");
    EXPECT_EQ(game.Lines(), std::vector<std::string>{"game line"});
    EXPECT_EQ(engine.Lines(), std::vector<std::string>{"engine line"});
}

TEST(DebugLog, CaptureKeepsTheNewestLinesAndDetachesWhenDestroyed) {
    const size_t sinksBefore = DebugLogger()->sinks().size();
    {
        LogCapture log(LogChannel::Debug, 3);
        for (int i = 0; i < 5; ++i) DebugLog("line {}", i);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"line 2", "line 3", "line 4"}));
        {
            // Two captures on one channel both receive a line; destroying the inner one must not
            // detach the outer.
            LogCapture inner;
            DebugLog("both");
            EXPECT_EQ(inner.Lines(), std::vector<std::string>{"both"});
        }
        DebugLog("outer only");
        EXPECT_EQ(log.Lines().back(), "outer only");
    }
    EXPECT_EQ(DebugLogger()->sinks().size(), sinksBefore);
}

}  // namespace
}  // namespace eng
