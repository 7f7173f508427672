/*
 * Turns a camera's fields and transform into matrices and screen/world conversions, and lists the
 * camera in the world's RenderRegistry from OnEnable to OnDisable. The fields may hold any float,
 * so the maths reads them through SafeFov, SafeNear and SafeFar. Both screen conversions map
 * pixels to -1..1 and use the same tangent of half the field of view, which makes one the reverse
 * of the other.
 */
#include "platform/render/Camera.h"

#include "platform/core/World.h"
#include "platform/render/RenderRegistry.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace eng {

// A field of view of 200 becomes 179, which keeps the half-angle tangent finite and positive. NaN
// passes through std::clamp unchanged, hence the separate test.
float Camera::SafeFov() const {
    return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
}
float Camera::SafeNear() const {
    return std::isfinite(nearClipPlane) && nearClipPlane > 1e-4f ? nearClipPlane : 0.1f;
}
// The result stays above the near plane, so the projection never divides by a zero depth range:
// near 0.1 with far 0.05 gives 100.
float Camera::SafeFar() const {
    const float n = SafeNear();
    return std::isfinite(farClipPlane) && farClipPlane > n * 1.001f ? farClipPlane : n * 1000.0f;
}

Camera* Camera::main(const Scene& scene) {
    for (GameObject* go : scene.FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : go->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    for (Camera* c : scene.FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    // Rigid world-to-camera (ignoring scale), then flip z so the camera's +z becomes GL's -z.
    const Mat4 camToWorld = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    const Mat4 flip = glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
    return flip * glm::inverse(camToWorld);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // The negated test catches NaN as well as zero and negative ratios.
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
    return glm::perspective(glm::radians(SafeFov()), aspect, SafeNear(), SafeFar());
}

Vec3 Camera::ScreenPointToDirection(Vec2 pixel, Vec2 screen) const {
    const float w = std::max(screen.x, 1.0f), h = std::max(screen.y, 1.0f);
    // On a 1920x1080 screen, pixel (960, 540) gives (0, 0), the forward axis.
    const float ndcX = pixel.x / w * 2.0f - 1.0f, ndcY = pixel.y / h * 2.0f - 1.0f;
    const float tanHalf = std::tan(glm::radians(SafeFov()) * 0.5f);
    const Vec3 local(ndcX * tanHalf * (w / h), ndcY * tanHalf, 1.0f);
    return glm::normalize(transform().rotation() * local);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screen) const {
    const float w = std::max(screen.x, 1.0f), h = std::max(screen.y, 1.0f);
    const Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    const float tanHalf = std::tan(glm::radians(SafeFov()) * 0.5f);
    const float z = local.z;
    // Only the divisor is guarded; the true z is returned, so callers can tell points behind the
    // camera.
    const float d = std::abs(z) > 1e-6f ? z : 1e-6f;
    const float ndcX = local.x / (d * tanHalf * (w / h)), ndcY = local.y / (d * tanHalf);
    return {(ndcX + 1.0f) * 0.5f * w, (ndcY + 1.0f) * 0.5f * h, z};
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("drawSky", &Camera::drawSky)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

void Camera::OnEnable() {
    if (auto* r = world().Service<RenderRegistry>()) RenderRegistry::Add(r->cameras, this, m_slot);
}

void Camera::OnDisable() {
    if (auto* r = world().Service<RenderRegistry>())
        RenderRegistry::Remove(r->cameras, this, m_slot, [](Camera& c) -> int& { return c.m_slot; });
}

}  // namespace eng
