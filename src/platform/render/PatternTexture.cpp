/*
 * Computes RGBA textures from formulas alone, with no image files or random state. Generate()
 * calls one pattern function per pixel; these mix Hash(), ValueNoiseXY() and Fbm() into a Texel,
 * whose three values Byte() turns into red, green and blue. Puff() writes a soft grey blob from
 * the same noise. The noise wraps at its period, so its opposite edges meet when the texture
 * repeats.
 */
#include "platform/render/PatternTexture.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Tileable value noise on a lattice of `period` cells.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow, where signed int would be undefined. The low 24 bits
    // give a value from 0 to 1, both included.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float ValueNoiseXY(float u, float v, int px, int py, int seed) {
    const float x = u * static_cast<float>(px), y = v * static_cast<float>(py);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    // Wraps lattice indices, negative ones too: with px = 4, index 4 becomes 0 and -1 becomes 3.
    // The last cell thus shares its far corners with the first, which makes the noise tile.
    auto at = [&](int i, int j) { return Hash(((i % px) + px) % px, ((j % py) + py) % py, seed); };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float ValueNoise(float u, float v, int period, int seed) { return ValueNoiseXY(u, v, period, period, seed); }

// Fractal sum of octaves, 0..1.
float Fbm(float u, float v, int period, int octaves, int seed) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the cell count and halves the weight: period 4 with 6 octaves runs
        // from 4 to 128 cells. The counts stay whole, so every octave still wraps.
        sum += ValueNoise(u, v, period << o, seed + o * 17) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    // The weights add up to less than 1 (0.875 for 3 octaves), so dividing restores the full
    // range. At least one octave is needed, or this is 0 / 0.
    return sum / norm;
}

// Adding 0.5 rounds to the nearest value, so 0.5 becomes 128. The clamp comes first because
// converting an out-of-range float is undefined.
std::uint8_t Byte(float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }

struct Texel {
    float brightness;  // 0.5 = material colour
    float mortar;
    float specular;
};

Texel Concrete(float u, float v) {
    const float n = Fbm(u, v, 4, 6, 11);
    const float speck = Hash(static_cast<int>(u * 512.0f), static_cast<int>(v * 512.0f), 3);
    // Darkens about 7 percent of the specks and brightens about 3 percent.
    float b = 0.38f + 0.28f * n + (speck > 0.93f ? -0.12f : 0.0f) + (speck < 0.03f ? 0.08f : 0.0f);
    // Faint form-work seams every half tile.
    const float seam = std::min(std::abs(std::fmod(v * 2.0f + 1.0f, 1.0f) - 0.5f), 0.5f);
    // seam peaks at 0.5 where v is 0 or 0.5, so each line reaches 0.004 to either side, about four
    // rows at size 512.
    if (seam > 0.492f) b -= 0.06f;
    return {b, 0.0f, 0.25f + 0.2f * n};
}

Texel Brick(float u, float v) {
    // Four rows of bricks per tile, two bricks per row, every other row shifted by half a brick.
    const float rows = 4.0f, perRow = 2.0f;
    const float ry = v * rows;
    const int row = static_cast<int>(std::floor(ry));
    const float fy = ry - static_cast<float>(row);
    const float rx = u * perRow + ((row & 1) ? 0.5f : 0.0f);
    const int col = static_cast<int>(std::floor(rx));
    const float fx = rx - static_cast<float>(col);
    // 0.035 of a half-tile brick and 0.07 of a quarter-tile row are both 0.0175 of the tile, so
    // joints are equally thick both ways.
    const float mortarX = 0.035f, mortarY = 0.07f;
    const bool isMortar = fx < mortarX || fx > 1.0f - mortarX || fy < mortarY || fy > 1.0f - mortarY;
    const float n = Fbm(u, v, 8, 4, 23);
    if (isMortar) return {0.5f, 0.85f + 0.15f * n, 0.1f};
    // The brick cut by the tile's edge in a shifted row has col 2 on the right and col 0 on the
    // left; the modulo gives both halves one tone.
    const float tone = Hash((col % 2 + 2) % 2 + row * 7, row, 5);  // each brick a slightly different tone
    const float edge = std::min(std::min(fx - mortarX, 1.0f - mortarX - fx) * 6.0f, std::min(fy - mortarY, 1.0f - mortarY - fy) * 3.0f);
    return {0.36f + 0.22f * tone + 0.16f * n - 0.08f * (1.0f - std::clamp(edge * 4.0f, 0.0f, 1.0f)), 0.0f, 0.15f};
}

Texel Wood(float u, float v) {
    // Planks along u with grain: stretched noise bent into rings.
    const float planks = 4.0f;
    const float pv = v * planks;
    const int plank = static_cast<int>(std::floor(pv));
    const float fv = pv - static_cast<float>(plank);
    // The seed changes with the plank, so the grain breaks off between boards, where the gap hides
    // the jump.
    const float warp = Fbm(u, v, 2, 3, 41 + plank) * 3.0f;
    const float ring = 0.5f + 0.5f * std::sin((fv * 9.0f + warp * 4.0f + static_cast<float>(plank) * 1.7f) * 3.14159f);
    // 6 cells along u against 96 along v stretch the noise into fibres along the plank.
    const float grain = ValueNoiseXY(u, v, 6, 96, 7 + plank);
    float b = 0.34f + 0.2f * ring + 0.1f * grain + 0.06f * Hash(plank, 0, 9);
    const bool gap = fv < 0.03f || fv > 0.97f;
    return {b, gap ? 0.55f : 0.0f, 0.3f};
}

Texel Metal(float u, float v) {
    // Brushed streaks with two panel seams per tile and rivets near the corners.
    const float streak = ValueNoiseXY(u, v, 3, 160, 61) * 0.5f + ValueNoiseXY(u, v, 6, 80, 62) * 0.5f;
    const float blot = Fbm(u, v, 3, 3, 63);
    float b = 0.44f + 0.1f * streak + 0.08f * (blot - 0.5f);
    const float fu = std::fmod(u * 2.0f, 1.0f), fv = std::fmod(v * 2.0f, 1.0f);
    const bool seam = fu < 0.012f || fu > 0.988f || fv < 0.012f || fv > 0.988f;
    float mortar = seam ? 0.6f : 0.0f;
    // Folds the panel's four corners into one, so a single circle test places a rivet 0.05 in from
    // each.
    const float du = std::min(fu, 1.0f - fu) - 0.05f, dv = std::min(fv, 1.0f - fv) - 0.05f;
    if (du * du + dv * dv < 0.00025f) b += 0.15f;
    return {b, mortar, 0.9f - 0.3f * blot};
}

Texel Grass(float u, float v) {
    const float n = Fbm(u, v, 4, 5, 71);
    const float blades = ValueNoise(u, v, 96, 72) * 0.6f + ValueNoise(u, v, 48, 73) * 0.4f;
    const float dirt = Fbm(u, v, 2, 3, 74);
    float b = 0.32f + 0.22f * blades + 0.16f * n;
    // Starts at 0 on the threshold, so soil blends in without a hard rim.
    float mortar = dirt > 0.68f ? (dirt - 0.68f) * 1.6f : 0.0f;  // patches of bare soil
    return {b, mortar, 0.05f};
}

Texel Sand(float u, float v) {
    const float n = Fbm(u, v, 4, 5, 81);
    // Twelve whole waves per tile, so the ripples meet at the top and bottom edges.
    const float ripple = 0.5f + 0.5f * std::sin((v * 12.0f + Fbm(u, v, 2, 2, 82) * 2.5f) * 6.28318f);
    const float grain = Hash(static_cast<int>(u * 256.0f), static_cast<int>(v * 256.0f), 83);
    return {0.42f + 0.12f * ripple + 0.1f * n + 0.06f * (grain - 0.5f), 0.0f, 0.1f};
}

}  // namespace

std::vector<std::uint8_t> PatternTexture::Generate(TexturePattern pattern, int size) {
    // A size of zero or less still yields one pixel.
    size = std::max(size, 1);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1 at ordinary sizes,
            // so Brick() sees rows 0 to 3 only.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // None keeps this neutral texel: unchanged material colour, no mortar, full specular.
            Texel t{0.5f, 0.0f, 1.0f};
            switch (pattern) {
                case TexturePattern::None: break;
                case TexturePattern::Concrete: t = Concrete(u, v); break;
                case TexturePattern::Brick: t = Brick(u, v); break;
                case TexturePattern::Wood: t = Wood(u, v); break;
                case TexturePattern::Metal: t = Metal(u, v); break;
                case TexturePattern::Grass: t = Grass(u, v); break;
                case TexturePattern::Sand: t = Sand(u, v); break;
            }
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            p[0] = Byte(t.brightness);
            p[1] = Byte(t.mortar);
            p[2] = Byte(t.specular);
            p[3] = 255;
        }
    }
    return px;
}

std::vector<std::uint8_t> PatternTexture::Puff(int size) {
    size = std::max(size, 2);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            const float dx = u - 0.5f, dy = v - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
            const float n = Fbm(u, v, 4, 3, 91);
            float a = std::clamp(1.0f - r, 0.0f, 1.0f);
            // Squaring softens the falloff, which reaches 0 at the inscribed circle, so corners
            // stay black. The noise factor runs from 0.65 to 1.35, and Byte() clips what exceeds
            // 1.
            a = a * a * (0.65f + 0.7f * n);
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            // The shape is in the colour channels; alpha is opaque throughout.
            p[0] = p[1] = p[2] = Byte(a);
            p[3] = 255;
        }
    }
    return px;
}

}  // namespace eng
