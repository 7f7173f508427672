#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/WorldSystem.h"
#include "platform/ui/CameraProjection.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiInputEvent.h"

namespace eng {

class Canvas;
class Component;
class FontLibrary;
class GameObject;
class GlyphAtlas;
class PortraitLayout;
class SpriteAtlas;
class Transform;
class World;

/// The interface toolkit's engine service. At the start of every frame (after the input system) it
/// lays out every canvas and routes the frame's pointer, key and text events to the elements; when the
/// frame is drawn it builds the draw list that the overlay renderer submits over the 3D view. Runs the
/// same without a window: tests queue events and read the draw list.
///
/// Pointer routing: a press goes to the topmost element under the pointer that takes pointer input
/// (Graphic::raycastTarget; inactive objects and disabled graphics are skipped; RectMask2D clips), and
/// from there to the nearest object up the hierarchy with a handler for it (PointerHandlers.h). Drags
/// start after `dragThreshold` pixels (at once for handlers that switch the threshold off); a click is a
/// release over the object that took the press with no drag taken elsewhere in between.
class UiSystem : public WorldSystem {
public:
    /// Runs after the input system (lower orders) in BeginFrame.
    static constexpr int kSystemOrder = 100;

    using LensProvider = std::function<bool(const GameObject& camera, CameraLens& lens)>;
    using ScreenSizeProvider = std::function<Vec2()>;
    /// Called at the start of each frame to move events of another source into the queue (touches,
    /// text and editing keys of the world's InputSystem are taken without one).
    using InputSource = std::function<void(UiSystem&)>;
    using TextInputHook = std::function<void(bool active)>;

    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    int SystemOrder() const override { return kSystemOrder; }
    void BeginFrame(World&) override;
    void Render(World&) override;
    void SceneUnloading(World&) override;

    World& world() const { return m_world; }

    // ---- screen and cameras
    /// Screen size in pixels: the provider's when set, else the InputSystem's when the world has one,
    /// else what SetScreenSize gave (1280 × 720 at first).
    Vec2 screenSize() const;
    void SetScreenSize(Vec2 size);
    /// Asks `provider` for the screen size every frame instead (the window's drawable size).
    void SetScreenSizeProvider(ScreenSizeProvider provider) { m_screenProvider = std::move(provider); }
    /// Tells the interface a camera object's field of view (the renderer installs it).
    void SetLensProvider(LensProvider provider) { m_lensProvider = std::move(provider); }
    /// The lens of a camera object; false (with defaults) when no provider knows it.
    bool LensOf(const GameObject& camera, CameraLens& lens) const;

    // ---- input
    void SetInputSource(InputSource source) { m_inputSource = std::move(source); }
    void QueuePointer(const UiPointerEvent& e);
    void PointerDown(int pointerId, Vec2 position) { QueuePointer({pointerId, UiPointerEvent::Phase::Down, position}); }
    void PointerMove(int pointerId, Vec2 position) { QueuePointer({pointerId, UiPointerEvent::Phase::Move, position}); }
    void PointerUp(int pointerId, Vec2 position) { QueuePointer({pointerId, UiPointerEvent::Phase::Up, position}); }
    void Scroll(Vec2 position, Vec2 delta) { QueuePointer({0, UiPointerEvent::Phase::Scroll, position, delta}); }
    void QueueText(const std::string& utf8);
    void QueueKey(const UiKeyEvent& key);
    /// Routes the queued events now (BeginFrame does this; tests may call it between frames).
    void ProcessEvents();
    /// Pixels a pressed pointer must move before a drag begins.
    float dragThreshold = 10.0f;

    /// True when pressed pointer `pointerId` (any pressed pointer for -1) is over an element that takes
    /// input (game code uses it to ignore touches meant for the interface).
    bool IsPointerOverGameObject(int pointerId = -1) const;
    /// The element with keyboard focus, or null.
    GameObject* selectedGameObject() const { return m_selected.Get(); }
    void SetSelectedGameObject(GameObject* go);
    /// True while a selected element takes text (an input field being edited).
    bool textInputActive() const { return m_textInputActive; }
    /// Told when text input starts and stops (the InputSystem, when there is one, is told too).
    void SetTextInputHook(TextInputHook hook) { m_textInputHook = std::move(hook); }

    /// Every element under a screen point that takes pointer input, topmost first.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;

    // ---- layout and drawing
    /// Sets every root canvas to the screen and writes every element's placement.
    void UpdateLayout();
    /// Lays out and builds this frame's draw list (once per frame; Render calls it).
    const UiDrawList& BuildDrawList();
    const UiDrawList& drawList() const { return m_drawList; }
    /// Root canvases in drawing order (sorting order, then first registered).
    std::vector<Canvas*> RootCanvases() const;
    void RegisterCanvas(Canvas& canvas);
    /// Portrait placements switch with the screen's orientation before each layout.
    void RegisterPortraitLayout(PortraitLayout& layout);

    // ---- shared resources
    FontLibrary& fonts();
    GlyphAtlas& glyphs();
    SpriteAtlas& sprites();
    const GlyphAtlas& glyphs() const;
    const SpriteAtlas& sprites() const;

    /// Text on the clipboard (the application's clipboard service when there is one).
    std::string GetClipboard() const;
    void SetClipboard(const std::string& text);

    /// Logs `message` the first time `key` is seen.
    void WarnOnce(const std::string& key, const std::string& message);

    /// Calls `fn(component)` for every active, enabled component on `go` that implements I.
    template <class I, class F>
    static bool Execute(GameObject* go, F&& fn);
    /// The nearest object from `go` up the hierarchy with an active, enabled component implementing I.
    template <class I>
    static GameObject* GetEventHandler(GameObject* go);

private:
    struct PointerState {
        PointerEventData data;
        Ref<GameObject> pressCamera;
        Ref<GameObject> lastPress;
        bool down = false;
    };
    using QueuedEvent = std::variant<UiPointerEvent, std::string, UiKeyEvent>;

    void PullInput();
    void ProcessPointer(const UiPointerEvent& e);
    void PressPointer(PointerState& st, Vec2 pos);
    void MovePointer(PointerState& st, Vec2 pos);
    void ReleasePointer(PointerState& st, Vec2 pos, bool cancelled);
    void ScrollAt(Vec2 pos, Vec2 delta);
    void Hit(PointerState& st, Vec2 pos);
    void UpdateTextInputState();
    void BuildInto(UiDrawList& list);

    World& m_world;
    Vec2 m_screen{1280.0f, 720.0f};
    ScreenSizeProvider m_screenProvider;
    LensProvider m_lensProvider;
    InputSource m_inputSource;
    TextInputHook m_textInputHook;
    std::deque<QueuedEvent> m_queue;
    std::unordered_map<int, PointerState> m_pointers;
    std::vector<Ref<Canvas>> m_canvases;
    std::vector<Ref<PortraitLayout>> m_portraitLayouts;
    Ref<GameObject> m_selected;
    bool m_selecting = false;
    int m_repeatKey = 0;  // eng::Key held for repeats, 0 for none
    UiKey m_repeatUi = UiKey::Other;
    double m_nextRepeat = 0.0;
    bool m_textInputActive = false;
    std::string m_clipboard;
    std::unordered_set<std::string> m_warned;
    UiDrawList m_drawList;
    long long m_drawListFrame = -1;
    std::unique_ptr<FontLibrary> m_fonts;
    std::unique_ptr<GlyphAtlas> m_glyphs;
    std::unique_ptr<SpriteAtlas> m_sprites;
};

template <class I, class F>
bool UiSystem::Execute(GameObject* go, F&& fn) {
    if (!go) return false;
    // Handlers may add or remove components: collect first, re-check before each call.
    std::vector<Ref<Component>> targets;
    for (const auto& c : go->components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled() && !c->removed()) targets.emplace_back(c.get());
    bool any = false;
    for (const Ref<Component>& r : targets) {
        Component* c = r.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<I*>(c));
        any = true;
    }
    return any;
}

template <class I>
GameObject* UiSystem::GetEventHandler(GameObject* go) {
    for (GameObject* g = go; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        for (const auto& c : g->components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled() && !c->removed()) return g;
    return nullptr;
}

}  // namespace eng
