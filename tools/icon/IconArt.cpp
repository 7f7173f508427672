#include "icon/IconArt.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace icon {

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Over(Rgba top, Rgba under) {
    const float a = top.a + under.a * (1.0f - top.a);
    if (a <= 0.0f) return {0, 0, 0, 0};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Rgba Lerp(Rgba x, Rgba y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

constexpr Rgba Hex(unsigned v, float a = 1.0f) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

// A block: centre, half extents, turn in radians; its face colour and its darker rim.
struct Block {
    float cx, cy, hx, hy, turn;
    Rgba face;
};

// Distance inside a turned box (positive inside, in unit coordinates); negative outside.
float Inside(const Block& b, float x, float y) {
    const float c = std::cos(b.turn), s = std::sin(b.turn);
    const float dx = x - b.cx, dy = y - b.cy;
    const float lx = c * dx + s * dy, ly = -s * dx + c * dy;
    return std::min(b.hx - std::abs(lx), b.hy - std::abs(ly));
}

constexpr Rgba kStone = Hex(0xb9b2a6);
constexpr Rgba kStoneDark = Hex(0x8f887c);
constexpr Rgba kRim = Hex(0x3c3630);

std::vector<Block> Blocks() {
    std::vector<Block> out;
    // The tower: seven rows of bricks, every other row offset by half a brick, on the ground at y = 0.80.
    const float hw = 0.075f, hh = 0.040f, left = 0.13f, ground = 0.80f;
    for (int row = 0; row < 7; ++row) {
        const float y = ground - hh * (2 * row + 1);
        const bool odd = row % 2 == 1;
        for (int col = 0; col < 3; ++col) {
            if (odd && col == 2) continue;
            // The blast took the upper right of the tower.
            if (row >= 3 && col == 2) continue;
            if (row >= 5 && col == 1) continue;
            const float x = left + hw * (2 * col + 1) + (odd ? hw : 0.0f);
            out.push_back({x, y, hw * 0.92f, hh * 0.85f, 0.0f, (row + col) % 2 ? kStone : kStoneDark});
        }
    }
    // The pieces in flight, turned, spreading up and right from the burst.
    out.push_back({0.62f, 0.30f, 0.055f, 0.034f, 0.6f, kStone});
    out.push_back({0.76f, 0.20f, 0.042f, 0.028f, -0.4f, kStoneDark});
    out.push_back({0.50f, 0.17f, 0.045f, 0.030f, 1.1f, kStone});
    out.push_back({0.82f, 0.42f, 0.034f, 0.024f, 0.3f, kStoneDark});
    out.push_back({0.66f, 0.11f, 0.026f, 0.019f, -0.9f, kStone});
    out.push_back({0.72f, 0.60f, 0.030f, 0.022f, 0.8f, kStone});
    return out;
}

// The colour of one point of the picture.
Rgba Sample(float x, float y, const std::vector<Block>& blocks, float pixel) {
    // The rounded square that holds everything.
    const float margin = 0.04f, radius = 0.18f;
    const float qx = std::max(std::abs(x - 0.5f) - (0.5f - margin - radius), 0.0f);
    const float qy = std::max(std::abs(y - 0.5f) - (0.5f - margin - radius), 0.0f);
    if (std::sqrt(qx * qx + qy * qy) > radius) return {0, 0, 0, 0};

    Rgba c = Lerp(Hex(0x27406b), Hex(0xe8925a), (y - 0.05f) / 0.75f);  // dusk sky
    // The burst: a glow with a ragged star edge, centred where the tower lost its corner.
    const float bx = x - 0.56f, by = y - 0.44f;
    const float r = std::sqrt(bx * bx + by * by);
    const float ang = std::atan2(by, bx);
    const float edge = 0.19f + 0.045f * std::sin(ang * 7.0f) + 0.025f * std::sin(ang * 13.0f + 1.0f);
    if (r < edge) c = Over(Lerp(Hex(0xfff2a8), Hex(0xff7a1a), r / edge), c);
    else if (r < edge + 0.08f) c = Over(Hex(0xffa040, 0.45f * (1.0f - (r - edge) / 0.08f)), c);
    // The ground.
    if (y > 0.80f) c = Lerp(Hex(0x4a3b2c), Hex(0x2e241b), (y - 0.80f) / 0.16f);
    // The blocks, each with a rim at least about a pixel wide so small sizes keep their shapes.
    const float rim = std::max(0.010f, pixel * 0.7f);
    for (const Block& b : blocks) {
        const float d = Inside(b, x, y);
        if (d < 0.0f) continue;
        c = d < rim ? kRim : b.face;
    }
    return c;
}

}  // namespace

std::vector<std::uint8_t> DrawIcon(int size) {
    std::vector<std::uint8_t> out(static_cast<size_t>(size) * size * 4, 0);
    if (size <= 0) return out;
    const std::vector<Block> blocks = Blocks();
    const int n = size >= 128 ? 4 : 6;  // subsamples per axis; small icons need more to stay smooth
    const float pixel = 1.0f / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const float x = (px + (sx + 0.5f) / n) * pixel;
                    const float y = (py + (sy + 0.5f) / n) * pixel;
                    const Rgba s = Sample(x, y, blocks, pixel);
                    // Average premultiplied, so transparent samples do not darken the edge.
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            std::uint8_t* p = &out[(static_cast<size_t>(py) * size + px) * 4];
            const float cnt = static_cast<float>(n * n);
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            if (a > 0.0f) {
                p[0] = byte(r / a);
                p[1] = byte(g / a);
                p[2] = byte(b / a);
            }
            p[3] = byte(a / cnt);
        }
    }
    return out;
}

}  // namespace icon
