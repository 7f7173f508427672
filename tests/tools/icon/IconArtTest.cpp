#include "icon/IconArt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Px {
    int r, g, b, a;
};

Px At(const std::vector<std::uint8_t>& img, int size, float u, float v) {
    const int x = static_cast<int>(u * size), y = static_cast<int>(v * size);
    const std::uint8_t* p = &img[(static_cast<size_t>(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(IconArt, EverySizeIsTheSamePictureInARoundedSquare) {
    const auto big = icon::DrawIcon(512);
    for (int size : {16, 32, 48, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const auto img = icon::DrawIcon(size);
        ASSERT_EQ(img.size(), static_cast<size_t>(size) * size * 4);
        // Corners outside the rounded square are clear; the picture inside is opaque.
        for (auto [u, v] : {std::pair{0.01f, 0.01f}, {0.98f, 0.01f}, {0.01f, 0.98f}, {0.98f, 0.98f}})
            EXPECT_EQ(At(img, size, u, v).a, 0) << u << "," << v;
        for (auto [u, v] : {std::pair{0.5f, 0.5f}, {0.3f, 0.1f}, {0.5f, 0.9f}}) EXPECT_EQ(At(img, size, u, v).a, 255);
        // Sampled far from edges, small sizes match the large picture: sky above, burst, ground below.
        for (auto [u, v] : {std::pair{0.5f, 0.07f}, {0.56f, 0.44f}, {0.5f, 0.9f}}) {
            const Px s = At(img, size, u, v), l = At(big, 512, u, v);
            EXPECT_LT(std::abs(s.r - l.r) + std::abs(s.g - l.g) + std::abs(s.b - l.b), 90) << u << "," << v;
        }
    }
    // What those points show: a blue sky, an orange-yellow burst, dark ground, a stone-grey tower.
    const Px sky = At(big, 512, 0.5f, 0.07f), burst = At(big, 512, 0.56f, 0.44f), ground = At(big, 512, 0.5f, 0.9f);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(burst.r, 200);
    EXPECT_GT(burst.r, burst.b + 80);
    EXPECT_LT(ground.r + ground.g + ground.b, 250);
    const Px stone = At(big, 512, 0.205f, 0.76f);
    EXPECT_LT(std::abs(stone.r - stone.b), 40);
    EXPECT_GT(stone.r, 120);
}

}  // namespace
