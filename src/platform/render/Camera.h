#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"

namespace eng {

class Scene;

/// A viewpoint looking along its object's forward axis (+z), up along +y.
class Camera final : public Component {
public:
    /// Vertical field of view in degrees (used clamped to 1..179).
    float fieldOfView = 60.0f;
    /// Distances of the near and far clipping planes (metres).
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000.0f;
    /// Draw the sky behind everything (otherwise clear to backgroundColor).
    bool drawSky = true;
    Vec4 backgroundColor{0.2f, 0.25f, 0.3f, 1.0f};
    /// The picture comes from the active camera of highest depth (the main camera among equals).
    float depth = 0.0f;

    /// The main camera of `scene`: the first enabled camera on an active object tagged "MainCamera",
    /// else the first enabled camera; null when there is none.
    static Camera* main(const Scene& scene);

    /// World-to-view matrix for GL (the view looks down -z: the camera's +z is flipped).
    Mat4 ViewMatrix() const;
    /// GL projection for a width/height ratio, clip depth -1..1.
    Mat4 ProjectionMatrix(float aspect) const;

    /// Ray through a screen point (pixels, origin bottom-left) for a screen of `screenSize` pixels.
    /// Returns the world direction (unit length); the origin is the camera's position.
    Vec3 ScreenPointToDirection(Vec2 pixel, Vec2 screenSize) const;
    /// Screen pixel (origin bottom-left) of a world point in x and y, its distance along the camera's
    /// forward axis in z (negative behind the camera).
    Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Camera>& t);

private:
    friend class RenderSystem;
    int m_slot = -1;
    float SafeFov() const;
    float SafeNear() const;
    float SafeFar() const;
};

}  // namespace eng
