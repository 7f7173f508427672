#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace eng {

template <class T>
class TypeBuilder;
class GameObject;

/// How a canvas is placed on the screen.
enum class RenderMode : int {
    /// Drawn over the 3D view; element world positions are screen pixels.
    ScreenSpaceOverlay = 0,
    /// Placed `planeDistance` in front of `worldCamera`, filling its view; screen conversions go through
    /// that camera. Without a camera it behaves as an overlay.
    ScreenSpaceCamera = 1,
};

/// The root of an interface: every element below it is laid out in its rectangle, which covers the
/// screen (in canvas units: screen pixels divided by the scale factor) and is drawn over the 3D view.
/// A canvas below another canvas is an ordinary element of the outer one.
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<GameObject> worldCamera;
    float planeDistance = 100.0f;
    /// Canvases with a higher order are drawn later and take pointer input first.
    int sortingOrder = 0;
    /// A canvas below another canvas normally draws as an element of the outer one; with this set it
    /// draws and takes pointer input on its own at `sortingOrder` (a menu kept above every panel, a
    /// look area kept under the buttons), laid out over the whole screen. Without a CanvasScaler of its
    /// own it uses the enclosing canvas's scaler.
    bool overrideSorting = false;

    /// Screen pixels per canvas unit (set from the CanvasScaler each frame; 1 without one).
    float scaleFactor() const { return m_scaleFactor; }
    /// True when no enclosing object carries an active, enabled canvas, or when it overrides sorting.
    bool isRootCanvas() const;
    /// The canvas that draws this one: the outermost enclosing canvas, stopping at the first one that
    /// overrides sorting (this one when it is a root).
    Canvas* rootCanvas();
    const Canvas* rootCanvas() const;
    /// The camera of the root canvas when it renders through one, else null (overlay).
    GameObject* eventCamera() const;

    void Awake() override;
    static void Reflect(TypeBuilder<Canvas>& t);

private:
    friend class UiSystem;
    float m_scaleFactor = 1.0f;
};

}  // namespace eng
