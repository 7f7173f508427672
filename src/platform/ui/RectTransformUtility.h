#pragma once

#include "platform/core/MathTypes.h"
#include "platform/ui/CameraProjection.h"

namespace eng {

class GameObject;
class RectTransform;

/// Conversions between screen points (pixels, origin bottom-left, y up) and interface rectangles.
/// `camera` is the camera object of the canvas (Canvas::eventCamera, PointerEventData's cameras), or
/// null for a screen-overlay canvas, where world space is screen space.
class RectTransformUtility {
public:
    /// The point of `rect`'s plane under `screenPoint`, in the rectangle's local space (origin at its
    /// pivot). False, with `localPoint` untouched, when the ray through the point misses the plane
    /// (parallel to it or meeting it behind the camera).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                   const GameObject* camera, Vec2& localPoint);
    /// The same point in world space.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                   const GameObject* camera, Vec3& worldPoint);
    /// True when the screen point falls inside the rectangle.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const GameObject* camera);
    /// Screen position of a world point (with no camera: its x and y).
    static Vec2 WorldToScreenPoint(const GameObject* camera, Vec3 worldPoint);
    /// The ray through a screen point (with no camera: along +z from far in front of the screen plane).
    static UiRay ScreenPointToRay(const GameObject* camera, Vec2 screenPoint);
};

}  // namespace eng
