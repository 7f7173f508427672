/*
 * Packs small RGBA pictures into one square page by filling horizontal shelves from the top, and
 * draws a set of icon shapes into it from distance functions. The constructor clears the page,
 * then adds a white block and the shapes through Register, the same path that later callers use.
 * Register checks the input, Place finds room, Blit copies the pixels and raises the version, and
 * two maps then keep the texture rectangle and pixel origin under the name. Room is not given
 * back: a name keeps its place and accepts only pictures of its first size.
 */
#include "platform/ui/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <spdlog/spdlog.h>

namespace eng {

namespace {

// Gap in texels before the first picture and to the right of and below each one, so that filtering
// at an edge blends with cleared texels and not with a neighbour.
constexpr int kPad = 2;

// Signed distances in units of the shape's half size (the shape spans -1..1, y up).
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    // Clamping the projection to the ends gives the stroke round caps. The ends must differ, or
    // this divides zero by zero.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h);
}

float TriangleDistance(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Negative inside: the largest distance to the three edge lines (convex polygon, outward normals).
    const Vec2 pts[3] = {a, b, c};
    float d = -1e9f;
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // The sign of the area tells the winding: for counter-clockwise corners (dir.y, -dir.x) points
    // outward, and for clockwise ones the sign turns it round, so corners may be listed in either
    // order.
    const float sign = area >= 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i) {
        const Vec2 e0 = pts[i], e1 = pts[(i + 1) % 3];
        const Vec2 dir = glm::normalize(e1 - e0);
        const Vec2 outward = Vec2(dir.y, -dir.x) * sign;
        d = std::max(d, glm::dot(p - e0, outward));
    }
    return d;
}

float BoxDistance(Vec2 p, Vec2 center, Vec2 half) {
    // q is how far p lies beyond the box on each axis. Outside, the length of its positive part is
    // the distance; inside, the larger component is the distance to the nearest side. At the
    // centre of a box with half size (0.16, 0.6) the result is -0.16.
    const Vec2 q = glm::abs(p - center) - half;
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}

}  // namespace

SpriteAtlas::SpriteAtlas() : m_pixels(static_cast<std::size_t>(kSize) * kSize * 4, 0) {
    // Transparent texels stay white so that filtering at shape edges never darkens the tint.
    for (std::size_t i = 0; i < m_pixels.size(); i += 4) m_pixels[i] = m_pixels[i + 1] = m_pixels[i + 2] = 255;
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    Register("White", 4, 4, white);
    // The first block lands at texel (2, 2), so its middle is 4/512 on both axes. The zero width
    // and height below make every corner of a plain quad sample that one point.
    const SpriteInfo* w = Find("White");
    // The middle of the white block, away from any filtered edge.
    m_white = Rect(w->uv.x + w->uv.width * 0.5f, w->uv.y + w->uv.height * 0.5f, 0.0f, 0.0f);
    AddShapes();
}

const SpriteInfo* SpriteAtlas::Find(const std::string& name) const {
    auto it = m_sprites.find(name);
    return it == m_sprites.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteAtlas::names() const {
    std::vector<std::string> out;
    for (const auto& [n, s] : m_sprites) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

bool SpriteAtlas::Place(int w, int h, int& x, int& y) {
    const int pw = w + kPad, ph = h + kPad;
    // Both at zero means that nothing was placed yet, so the first shelf is moved in by the gap.
    if (m_shelfX == 0 && m_shelfY == 0) m_shelfX = m_shelfY = kPad;
    // The next shelf starts below the tallest picture of this one. A 64-pixel shape takes 66, so
    // after the white block (x = 8) seven fit; the eighth would end at 470 + 66 = 536, past 512.
    if (m_shelfX + pw > kSize) {
        m_shelfY += m_shelfH;
        m_shelfX = kPad;
        m_shelfH = 0;
    }
    // After a wrap only the height can fail, because Register limits the width: 2 + 508 + 2 is
    // exactly 512.
    if (m_shelfY + ph > kSize || m_shelfX + pw > kSize) return false;
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += pw;
    m_shelfH = std::max(m_shelfH, ph);
    return true;
}

void SpriteAtlas::Blit(int x, int y, int w, int h, const std::vector<std::uint8_t>& rgba) {
    // Copied row by row, since a row of the page is kSize pixels long and a row of the picture
    // only w.
    for (int row = 0; row < h; ++row)
        std::memcpy(&m_pixels[(static_cast<std::size_t>(y + row) * kSize + x) * 4], &rgba[static_cast<std::size_t>(row) * w * 4],
                    static_cast<std::size_t>(w) * 4);
    ++m_version;
}

bool SpriteAtlas::Register(const std::string& name, int w, int h, const std::vector<std::uint8_t>& rgba) {
    // Blit copies without checks of its own, so the buffer must hold exactly w * h * 4 bytes and
    // the picture must fit an empty page with its gaps.
    if (name.empty() || w <= 0 || h <= 0 || w > kSize - 2 * kPad || h > kSize - 2 * kPad ||
        rgba.size() != static_cast<std::size_t>(w) * h * 4) {
        spdlog::warn("ui: sprite '{}' refused: {}x{} with {} bytes", name, w, h, rgba.size());
        return false;
    }
    if (auto it = m_sprites.find(name); it != m_sprites.end()) {
        if (it->second.width != w || it->second.height != h) {
            spdlog::warn("ui: sprite '{}' refused: a sprite of another size has that name", name);
            return false;
        }
        // Drawn over in place, so the texture rectangle and pointers from earlier Find calls stay
        // valid.
        const auto [x, y] = m_origins[name];
        Blit(x, y, w, h, rgba);
        return true;
    }
    int x = 0, y = 0;
    if (!Place(w, h, x, y)) {
        spdlog::warn("ui: sprite '{}' refused: the sprite atlas is full", name);
        return false;
    }
    Blit(x, y, w, h, rgba);
    const float s = 1.0f / static_cast<float>(kSize);
    // The rectangle leaves out the gap, and v grows downwards like the rows of the page.
    m_sprites[name] = SpriteInfo{Rect(x * s, y * s, w * s, h * s), w, h};
    m_origins[name] = {x, y};
    return true;
}

void SpriteAtlas::AddShapes() {
    // Each shape is a signed distance (negative inside) over -1..1; coverage is anti-aliased over one pixel.
    const float px = 2.0f / kShapeSize;  // one pixel in shape units
    auto draw = [&](const char* name, const std::function<float(Vec2)>& sdf) {
        // The colour stays white everywhere and only alpha is written, so partly covered pixels do
        // not darken.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kShapeSize) * kShapeSize * 4, 255);
        for (int y = 0; y < kShapeSize; ++y)
            for (int x = 0; x < kShapeSize; ++x) {
                // The pixel's centre with y turned upwards: at size 64 the first pixel lies at
                // (-0.984375, 0.984375).
                const Vec2 p((x + 0.5f) * px - 1.0f, 1.0f - (y + 0.5f) * px);
                // A centre on the outline gets alpha 0.5, stored as 128; half a pixel further in
                // it is full, and half a pixel further out it is zero.
                const float a = std::clamp(0.5f - sdf(p) / px, 0.0f, 1.0f);
                rgba[(static_cast<std::size_t>(y) * kShapeSize + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
            }
        Register(name, kShapeSize, kShapeSize, rgba);
    };
    const float edge = 1.0f - px;  // keep a transparent border pixel
    draw("Circle", [=](Vec2 p) { return glm::length(p) - edge; });
    // The absolute value turns a circle line into a band of half width 0.09, whose outer rim meets
    // the edge used by "Circle".
    draw("Ring", [=](Vec2 p) { return std::fabs(glm::length(p) - (edge - 0.09f)) - 0.09f; });
    draw("Checkmark", [](Vec2 p) {
        // The smaller distance joins the two strokes, and subtracting 0.13 gives the bare segments
        // that half width.
        return std::min(SegmentDistance(p, Vec2(-0.62f, 0.02f), Vec2(-0.18f, -0.45f)),
                        SegmentDistance(p, Vec2(-0.18f, -0.45f), Vec2(0.65f, 0.55f))) -
               0.13f;
    });
    draw("Cross", [](Vec2 p) {
        return std::min(SegmentDistance(p, Vec2(-0.6f, -0.6f), Vec2(0.6f, 0.6f)),
                        SegmentDistance(p, Vec2(-0.6f, 0.6f), Vec2(0.6f, -0.6f))) -
               0.12f;
    });
    draw("ArrowUp", [](Vec2 p) { return TriangleDistance(p, Vec2(0.0f, 0.7f), Vec2(-0.7f, -0.4f), Vec2(0.7f, -0.4f)); });
    draw("ArrowDown", [](Vec2 p) { return TriangleDistance(p, Vec2(0.0f, -0.7f), Vec2(0.7f, 0.4f), Vec2(-0.7f, 0.4f)); });
    draw("ArrowLeft", [](Vec2 p) { return TriangleDistance(p, Vec2(-0.7f, 0.0f), Vec2(0.4f, -0.7f), Vec2(0.4f, 0.7f)); });
    draw("ArrowRight", [](Vec2 p) { return TriangleDistance(p, Vec2(0.7f, 0.0f), Vec2(-0.4f, 0.7f), Vec2(-0.4f, -0.7f)); });
    draw("DPad", [](Vec2 p) {
        const float up = TriangleDistance(p, Vec2(0.0f, 0.92f), Vec2(-0.3f, 0.45f), Vec2(0.3f, 0.45f));
        const float down = TriangleDistance(p, Vec2(0.0f, -0.92f), Vec2(0.3f, -0.45f), Vec2(-0.3f, -0.45f));
        const float left = TriangleDistance(p, Vec2(-0.92f, 0.0f), Vec2(-0.45f, -0.3f), Vec2(-0.45f, 0.3f));
        const float right = TriangleDistance(p, Vec2(0.92f, 0.0f), Vec2(0.45f, 0.3f), Vec2(0.45f, -0.3f));
        return std::min(std::min(up, down), std::min(left, right));
    });
    draw("Crosshair", [](Vec2 p) {
        const float ring = std::fabs(glm::length(p) - 0.55f) - 0.06f;
        // The bars run from 0.42 to 0.94 along each axis, so they cross the ring, which spans 0.49
        // to 0.61.
        const float h = std::min(BoxDistance(p, Vec2(-0.68f, 0.0f), Vec2(0.26f, 0.05f)),
                                 BoxDistance(p, Vec2(0.68f, 0.0f), Vec2(0.26f, 0.05f)));
        const float v = std::min(BoxDistance(p, Vec2(0.0f, -0.68f), Vec2(0.05f, 0.26f)),
                                 BoxDistance(p, Vec2(0.0f, 0.68f), Vec2(0.05f, 0.26f)));
        return std::min(ring, std::min(h, v));
    });
    draw("Pause", [](Vec2 p) {
        return std::min(BoxDistance(p, Vec2(-0.32f, 0.0f), Vec2(0.16f, 0.6f)),
                        BoxDistance(p, Vec2(0.32f, 0.0f), Vec2(0.16f, 0.6f)));
    });
    draw("Play", [](Vec2 p) { return TriangleDistance(p, Vec2(0.7f, 0.0f), Vec2(-0.5f, 0.7f), Vec2(-0.5f, -0.7f)); });
    draw("Star", [](Vec2 p) {
        // Five spikes, one up: tips at radius 0.95 and inner corners at 0.40, as one ten-sided polygon, so
        // the coverage has no seams inside.
        Vec2 v[10];
        for (int i = 0; i < 10; ++i) {
            // Starts straight up at pi/2 and steps by pi/5, so even corners are tips.
            const float a = 1.5707963f + i * 0.6283185f;
            v[i] = Vec2(std::cos(a), std::sin(a)) * (i % 2 == 0 ? 0.95f : 0.40f);
        }
        float d = 1e9f;
        bool inside = false;
        for (int i = 0, j = 9; i < 10; j = i++) {
            d = std::min(d, SegmentDistance(p, v[j], v[i]));
            // Even-odd test: each edge that a ray from p towards larger x crosses flips the flag.
            // Comparing both ends with the same strict test counts a shared corner once and skips
            // level edges, so the divisor is never zero.
            if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
        return inside ? -d : d;
    });
}

}  // namespace eng
