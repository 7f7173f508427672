/*
 * Maps points between world space and screen pixels by way of camera-local space and normalized
 * coordinates that run from -1 to 1 across the view. WorldToScreen divides by the half extents
 * that ScreenPointToRay multiplies by, and both take them from the same lens, so the two stay
 * inverse to each other. Of builds the projection from a camera object's transform and the
 * interface system.
 */
#include "platform/ui/CameraProjection.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"

namespace eng {

namespace {
// The clamp keeps the tangent finite and above zero, since WorldToScreen divides by it. A 60
// degree view gives about 0.577.
float TanHalf(const CameraLens& lens) {
    const float fov = std::clamp(lens.fieldOfView, 0.01f, 179.0f);
    return std::tan(glm::radians(fov) * 0.5f);
}
}  // namespace

CameraProjection::CameraProjection(Vec3 position, Quat rotation, const CameraLens& lens, Vec2 screen)
    : m_position(position), m_rotation(rotation), m_lens(lens), m_screen(glm::max(screen, Vec2(1.0f))) {}

CameraProjection CameraProjection::Of(const GameObject& camera) {
    CameraLens lens;
    Vec2 screen(1280.0f, 720.0f);
    if (const UiSystem* ui = camera.world().GetSystem<UiSystem>()) {
        ui->LensOf(camera, lens);
        screen = ui->screenSize();
    }
    return CameraProjection(camera.transform().position(), camera.transform().rotation(), lens, screen);
}

Vec2 CameraProjection::WorldToScreen(Vec3 world, bool* inFront) const {
    const Vec3 local = glm::inverse(m_rotation) * (world - m_position);
    const float aspect = m_screen.x / m_screen.y;
    Vec2 ndc;
    if (m_lens.orthographic) {
        const float h = std::max(m_lens.orthographicSize, 1e-6f);
        ndc = Vec2(local.x / (h * aspect), local.y / h);
        if (inFront) *inFront = local.z >= m_lens.nearClip;
    } else {
        const float t = TanHalf(m_lens);
        // A point in the camera's own plane would divide by zero, so its depth becomes a tiny
        // positive number. Points behind the camera keep their negative depth and come out
        // mirrored, so callers need inFront to reject them.
        const float z = std::fabs(local.z) < 1e-9f ? 1e-9f : local.z;
        ndc = Vec2(local.x / (z * t * aspect), local.y / (z * t));
        if (inFront) *inFront = local.z > 0.0f;
    }
    return (ndc * 0.5f + 0.5f) * m_screen;
}

UiRay CameraProjection::ScreenPointToRay(Vec2 screen) const {
    const Vec2 ndc = screen / m_screen * 2.0f - 1.0f;
    const float aspect = m_screen.x / m_screen.y;
    // A near distance of zero would collapse nearPoint to the zero vector, which cannot be
    // normalized.
    const float n = std::max(m_lens.nearClip, 1e-4f);
    UiRay ray;
    if (m_lens.orthographic) {
        const float h = m_lens.orthographicSize;
        ray.origin = m_position + m_rotation * Vec3(ndc.x * h * aspect, ndc.y * h, n);
        ray.direction = m_rotation * Vec3(0.0f, 0.0f, 1.0f);
    } else {
        const float t = TanHalf(m_lens);
        const Vec3 nearPoint(ndc.x * t * aspect * n, ndc.y * t * n, n);
        ray.origin = m_position + m_rotation * nearPoint;
        ray.direction = glm::normalize(m_rotation * nearPoint);
    }
    return ray;
}

float CameraProjection::ViewHeightAt(float distance) const {
    if (m_lens.orthographic) return 2.0f * m_lens.orthographicSize;
    return 2.0f * distance * TanHalf(m_lens);
}

}  // namespace eng
