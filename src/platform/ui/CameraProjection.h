#pragma once

#include "platform/core/MathTypes.h"

namespace eng {

class GameObject;

/// Optical settings of a camera as the interface needs them.
struct CameraLens {
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClip = 0.3f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  ///< half the view height in world units
};

/// A half-line in world space.
struct UiRay {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
};

/// Perspective (or orthographic) mapping between world space and screen pixels (origin bottom-left,
/// y up) of a camera that looks along its local +z with +y up.
class CameraProjection {
public:
    CameraProjection() = default;
    CameraProjection(Vec3 position, Quat rotation, const CameraLens& lens, Vec2 screen);
    /// The projection of camera object `camera`, with its lens and the screen size from the world's
    /// interface system (defaults when there is none).
    static CameraProjection Of(const GameObject& camera);

    /// Screen position of a world point; `inFront` tells whether it lies in front of the camera.
    Vec2 WorldToScreen(Vec3 world, bool* inFront = nullptr) const;
    /// The ray from the camera through a screen point.
    UiRay ScreenPointToRay(Vec2 screen) const;
    /// World height covered by the view at `distance` in front of the camera.
    float ViewHeightAt(float distance) const;

    Vec3 position() const { return m_position; }
    Quat rotation() const { return m_rotation; }
    Vec2 screen() const { return m_screen; }
    const CameraLens& lens() const { return m_lens; }

private:
    Vec3 m_position{0.0f};
    Quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    CameraLens m_lens;
    Vec2 m_screen{1280.0f, 720.0f};
};

}  // namespace eng
