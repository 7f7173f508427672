/*
 * Maps screen points onto the plane of a rectangle by casting a ray and intersecting it, first in
 * world space, then in the rectangle's local space, where the containment test is made. Each step
 * builds on the one before and passes its failure on, and the output argument is written only on
 * success.
 */
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace eng {

namespace {
// Origin of overlay rays: far in front of every overlay element (their z is small).
constexpr float kOverlayRayStart = -100000.0f;
}  // namespace

UiRay RectTransformUtility::ScreenPointToRay(const GameObject* camera, Vec2 screenPoint) {
    if (!camera) return UiRay{Vec3(screenPoint, kOverlayRayStart), Vec3(0.0f, 0.0f, 1.0f)};
    return CameraProjection::Of(*camera).ScreenPointToRay(screenPoint);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const GameObject* camera, Vec3 worldPoint) {
    if (!camera) return Vec2(worldPoint);
    return CameraProjection::Of(*camera).WorldToScreen(worldPoint);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const GameObject* camera, Vec3& worldPoint) {
    const Mat4 m = rect.localToWorld();
    const Vec3 origin(m[3]);
    // The inverse transpose keeps the normal perpendicular to the plane under non-uniform scale. A
    // scale of zero leaves no usable inverse, which the finite check below turns into a miss.
    const Vec3 normal = glm::normalize(glm::transpose(glm::inverse(glm::mat3(m))) * Vec3(0.0f, 0.0f, 1.0f));
    if (!IsFinite(normal)) return false;
    const UiRay ray = ScreenPointToRay(camera, screenPoint);
    const float denom = glm::dot(ray.direction, normal);
    // Edge-on (within about a thousandth of a degree): no usable point.
    if (std::fabs(denom) < 1e-5f) return false;
    // Distance along the ray to the plane. For an unrotated overlay element at z = 0 this is (0 +
    // 100000) / 1 = 100000; a negative value means the plane lies behind the ray's start.
    const float t = glm::dot(origin - ray.origin, normal) / denom;
    if (!std::isfinite(t) || t < 0.0f) return false;
    worldPoint = ray.origin + ray.direction * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const GameObject* camera, Vec2& localPoint) {
    Vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    const Vec3 local = Vec3(rect.worldToLocal() * Vec4(world, 1.0f));
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    localPoint = Vec2(local);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                                        const GameObject* camera) {
    Vec2 local;
    // Testing in local space makes rotated and scaled rectangles work with a plain axis-aligned
    // check; points on the edge count as inside.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.rect().Contains(local);
}

}  // namespace eng
