/*
 * Draws an image as a single quad. Populate starts with the full rectangle and a white texel,
 * swaps in the sprite's texture area, narrows the rectangle to the sprite's proportions, and then
 * cuts both to the filled share. Hit testing uses the rectangle it is given and the corner radius,
 * not the narrowed or filled area.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiDrawBuilder.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void Image::Reflect(TypeBuilder<Image>& t) {
    ReflectGraphic(t);
    t.Field("sprite", &Image::sprite)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin);
}

void Image::Populate(UiDrawBuilder& b, const Rect& rectIn) {
    Rect r = rectIn;
    Rect uv = b.ui().sprites().whiteUv();
    if (!sprite.empty()) {
        if (const SpriteInfo* s = b.ui().sprites().Find(sprite)) {
            uv = s->uv;
            if (preserveAspect && s->width > 0 && s->height > 0 && r.width > 0.0f && r.height > 0.0f) {
                const float aspect = static_cast<float>(s->width) / static_cast<float>(s->height);
                // A square sprite in a 200 x 100 rectangle: 2 is more than 1, so the width becomes
                // 100 and x moves by 50.
                if (r.width / r.height > aspect) {
                    const float w = r.height * aspect;
                    r.x += (r.width - w) * 0.5f;
                    r.width = w;
                } else {
                    const float h = r.width / aspect;
                    r.y += (r.height - h) * 0.5f;
                    r.height = h;
                }
            }
        } else {
            // An unknown name leaves the white area in place, so a plain rectangle is drawn.
            b.ui().WarnOnce("sprite:" + sprite, "ui: image '" + gameObject().name + "' names unknown sprite '" + sprite + "'");
        }
    }
    if (fillMethod != FillMethod::None) {
        const float f = std::clamp(fillAmount, 0.0f, 1.0f);
        const bool fromEnd = fillOrigin == 1;
        if (fillMethod == FillMethod::Horizontal) {
            // Rectangle and texture area shrink by the same share, so the sprite is cut off and
            // not squeezed. A quarter of 200 units from the right end gives x + 150 and width 50.
            const float w = r.width * f, uw = uv.width * f;
            if (fromEnd) r.x += r.width - w, uv.x += uv.width - uw;
            r.width = w;
            uv.width = uw;
        } else {
            // Texture v runs downwards: the bottom of the picture is the end of its uv range.
            const float h = r.height * f, uh = uv.height * f;
            if (fromEnd)
                r.y += r.height - h;
            else
                uv.y += uv.height - uh;
            r.height = h;
            uv.height = uh;
        }
    }
    b.AddQuad(r, uv, drawColor(), cornerRadius);
}

bool Image::IsRaycastLocationValid(Vec2 p, const Rect& r) const {
    if (cornerRadius <= 0.0f) return true;
    // Outside the rounded corners does not count.
    const float rad = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
    const Vec2 c = r.center();
    // How far the point lies beyond the inner rectangle that joins the corner centres. For 100 x
    // 40 with radius 10, the outermost corner gives (10, 10), whose length of 14.1 exceeds 10 and
    // is refused; along a straight edge one part is clamped to 0 and the point counts.
    const Vec2 q = glm::abs(p - c) - (Vec2(r.width, r.height) * 0.5f - Vec2(rad));
    return glm::length(glm::max(q, Vec2(0.0f))) <= rad + 1e-4f;
}

}  // namespace eng
