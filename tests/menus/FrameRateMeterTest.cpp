// The half-second frame-rate average and its display.
#include <gtest/gtest.h>

#include "menus/FrameRateMeter.h"

namespace {

TEST(FrameRateMeter, AveragesOverTheIntervalAndRestarts) {
    int frames = 0;
    double last = 10.0;
    float fps = -1.0f;
    // 30 frames inside the half second: no result yet.
    for (int i = 1; i <= 30; ++i)
        ASSERT_FALSE(FrameRateMeter::Count(frames, last, fps, 0.5f, 10.0 + i * 0.016)) << i;
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(fps, -1.0f);
    // The 31st frame at 0.52 s ends the interval: 31 / 0.52 = 59.615...
    ASSERT_TRUE(FrameRateMeter::Count(frames, last, fps, 0.5f, 10.52));
    EXPECT_NEAR(fps, 59.615f, 1e-3f);
    EXPECT_EQ(FrameRateMeter::Format(fps), "59");
    EXPECT_EQ(frames, 0);
    EXPECT_DOUBLE_EQ(last, 10.52);
    // Exactly at the end of the interval is not past it.
    ASSERT_FALSE(FrameRateMeter::Count(frames, last, fps, 0.5f, 11.02));
    ASSERT_TRUE(FrameRateMeter::Count(frames, last, fps, 0.5f, 11.0201));
    EXPECT_NEAR(fps, 2.0f / 0.5001f, 1e-3f);
}

TEST(FrameRateMeter, FormatTruncatesTowardZero) {
    EXPECT_EQ(FrameRateMeter::Format(59.99f), "59");
    EXPECT_EQ(FrameRateMeter::Format(0.4f), "0");
    EXPECT_EQ(FrameRateMeter::Format(144.0f), "144");
}

}  // namespace
