/*
 * Turns one queue of pointer, text and key events into calls on interface elements, and turns the
 * canvas hierarchy into a draw list. BeginFrame gathers input, lays out the canvases and only then
 * drains the queue, so hit tests use the placement just written. Pointer events go through a
 * raycast to the nearest handler up the hierarchy, with per-pointer state carrying a press through
 * to its click or drag; text and keys go to the selected object. Render lays out again and walks
 * the same canvases to draw. Canvases, layouts and the selection are held as Refs, which read as
 * null once their object is gone.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/app/AppServices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/PortraitLayout.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiDrawBuilder.h"
#include "platform/ui/UiDrawHook.h"

namespace eng {

namespace {
// Presses of the same object closer together than this count as one multi-click.
constexpr double kMultiClickSeconds = 0.3;
// Held editing keys repeat after this long, this often (real seconds).
constexpr double kRepeatDelay = 0.5;
constexpr double kRepeatInterval = 1.0 / 30.0;

// Accepts null, so a GetComponent result can be passed in directly. It reads the component's own
// flag and says nothing about whether the object is active; the walkers below test that
// themselves.
bool Enabled(const Component* c) { return c && c->enabled() && !c->removed(); }

// A nested canvas that overrides sorting is drawn and hit on its own, not as part of its parent.
bool DrawsOnItsOwn(const GameObject& go) {
    const Canvas* c = go.GetComponent<Canvas>();
    return c && c->overrideSorting && Enabled(c);
}

// The scaler that sizes `canvas`: its own, or for a nested canvas the nearest enclosing one's.
const CanvasScaler* ScalerOf(const Canvas& canvas) {
    // The walk starts at the canvas's own transform, so its own scaler wins over an outer one. A
    // disabled scaler is passed over and the search goes on upward.
    for (const Transform* t = &canvas.transform(); t; t = t->parent())
        if (const CanvasScaler* s = t->gameObject().GetComponent<CanvasScaler>(); Enabled(s)) return s;
    return nullptr;
}
}  // namespace

UiSystem::UiSystem(World& world)
    : m_world(world),
      m_fonts(std::make_unique<FontLibrary>()),
      m_glyphs(std::make_unique<GlyphAtlas>()),
      m_sprites(std::make_unique<SpriteAtlas>()) {
    // Canvases that woke before the system existed.
    for (Canvas* c : world.scene().FindObjectsOfType<Canvas>(true))
        if (c->awake()) RegisterCanvas(*c);
}

// Defined here because the header only forward-declares the font, glyph and sprite classes, and
// unique_ptr needs their full definitions to destroy them.
UiSystem::~UiSystem() = default;

FontLibrary& UiSystem::fonts() { return *m_fonts; }
GlyphAtlas& UiSystem::glyphs() { return *m_glyphs; }
SpriteAtlas& UiSystem::sprites() { return *m_sprites; }
const GlyphAtlas& UiSystem::glyphs() const { return *m_glyphs; }
const SpriteAtlas& UiSystem::sprites() const { return *m_sprites; }

Vec2 UiSystem::screenSize() const { return m_screen; }

void UiSystem::SetScreenSize(Vec2 size) {
    // Layout divides by the canvas height derived from this size, so a zero, negative or
    // non-finite size must not get in. A refused size leaves the previous one in force.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || size.x < 1.0f || size.y < 1.0f) {
        spdlog::warn("ui: screen size {}x{} refused", size.x, size.y);
        return;
    }
    m_screen = size;
}

bool UiSystem::LensOf(const GameObject& camera, CameraLens& lens) const {
    // Reset first, so that without a provider the caller gets the default lens and not whatever
    // the argument held before.
    lens = CameraLens{};
    return m_lensProvider && m_lensProvider(camera, lens);
}

void UiSystem::WarnOnce(const std::string& key, const std::string& message) {
    // Only the key decides: a different message under a key already seen is dropped.
    if (m_warned.insert(key).second) spdlog::warn("{}", message);
}

std::string UiSystem::GetClipboard() const {
    // Reading and writing pick the store by the same test, so without the service a copied text is
    // still found by the next paste inside the program.
    if (const AppServices* app = m_world.Service<AppServices>()) return app->GetClipboard();
    return m_clipboard;
}

void UiSystem::SetClipboard(const std::string& text) {
    if (AppServices* app = m_world.Service<AppServices>())
        app->SetClipboard(text);
    else
        m_clipboard = text;
}

// ---- canvases and layout -------------------------------------------------------------------------

void UiSystem::RegisterCanvas(Canvas& canvas) {
    // Registering twice has no effect. The list keeps registration order, which later settles ties
    // between canvases of equal sorting order.
    for (const Ref<Canvas>& r : m_canvases)
        if (r.Get() == &canvas) return;
    m_canvases.emplace_back(&canvas);
}

void UiSystem::RegisterPortraitLayout(PortraitLayout& layout) {
    for (const Ref<PortraitLayout>& r : m_portraitLayouts)
        if (r.Get() == &layout) return;
    m_portraitLayouts.emplace_back(&layout);
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
    std::vector<Canvas*> out;
    // Dead references are skipped here, not erased, as this method is const; UpdateLayout removes
    // them.
    for (const Ref<Canvas>& r : m_canvases)
        if (Canvas* c = r.Get(); c && c->isActiveAndEnabled() && !c->removed() && c->isRootCanvas()) out.push_back(c);
    // The sort must be stable to keep registration order among equals: canvases A, B, C with
    // orders 5, 0, 5 come out as B, A, C.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void UiSystem::UpdateLayout() {
    if (m_screenProvider) {
        const Vec2 s = m_screenProvider();
        // An unusable size from the provider is ignored without a log, and layout goes on with the
        // last good one.
        if (std::isfinite(s.x) && std::isfinite(s.y) && s.x >= 1.0f && s.y >= 1.0f) m_screen = s;
    }
    std::erase_if(m_canvases, [](const Ref<Canvas>& r) { return !r; });
    std::erase_if(m_portraitLayouts, [](const Ref<PortraitLayout>& r) { return !r; });
    // A square screen counts as landscape, since the comparison is strict.
    const bool portrait = m_screen.y > m_screen.x;
    for (const Ref<PortraitLayout>& r : m_portraitLayouts)
        if (PortraitLayout* l = r.Get(); l && l->enabled()) l->Apply(portrait);
    // Outer canvases first: laying one out places its children again, nested canvases included.
    std::vector<Canvas*> roots = RootCanvases();
    // Counts transform ancestors. An enclosing canvas has fewer than the canvases inside it, so
    // sorting by this count puts it first; the sorting order is for drawing and says nothing about
    // nesting.
    auto depth = [](const Canvas* c) {
        int d = 0;
        for (const Transform* t = c->transform().parent(); t; t = t->parent()) ++d;
        return d;
    };
    std::stable_sort(roots.begin(), roots.end(), [&](const Canvas* a, const Canvas* b) { return depth(a) < depth(b); });
    for (Canvas* canvas : roots) {
        const CanvasScaler* scaler = ScalerOf(*canvas);
        const float scale = scaler ? scaler->ComputeScaleFactor(m_screen) : 1.0f;
        // Stored before the RectTransform check, so a canvas without one still has a current scale
        // factor for drawing.
        canvas->m_scaleFactor = scale;
        RectTransform* rt = canvas->gameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        rt->m_placedByCanvas = canvas->transform().parent() != nullptr;
        // The canvas size in its own units: a 1920x1080 screen at scale 1.5 gives a canvas of
        // 1280x720.
        const Vec2 size = m_screen / scale;
        // Each setter here and below runs only when its value differs, so a canvas that is already
        // in place is not written again every frame.
        if (rt->anchorMin() != Vec2(0.0f) || rt->anchorMax() != Vec2(0.0f)) rt->SetAnchors(Vec2(0.0f), Vec2(0.0f));
        if (rt->pivot() != Vec2(0.5f)) rt->SetPivot(Vec2(0.5f));
        if (rt->anchoredPosition() != Vec2(0.0f)) rt->SetAnchoredPosition(Vec2(0.0f));
        if (rt->sizeDelta() != size) rt->SetSizeDelta(size);

        Transform& t = canvas->transform();
        // Without a camera, world units are screen pixels: the canvas is centred on half the
        // screen size and scaled by its factor, so 1280 units at 1.5 cover 1920 pixels.
        Vec3 pos(m_screen * 0.5f, 0.0f);
        Quat rot = QuatIdentity();
        float worldScale = scale;
        if (const GameObject* cam = canvas->eventCamera()) {
            const CameraProjection proj = CameraProjection::Of(*cam);
            const float d = canvas->planeDistance;
            pos = proj.position() + proj.rotation() * Vec3(0.0f, 0.0f, d);
            rot = proj.rotation();
            // Makes the canvas exactly as high as the camera's view at the plane distance: a view
            // 9 units high and a canvas of 720 units give a scale of 0.0125.
            worldScale = proj.ViewHeightAt(d) / size.y;
        }
        Vec3 parentScale(1.0f);
        if (const Transform* p = t.parent()) parentScale = p->lossyScale();
        // Divides out the parent's scale so the canvas gets the wanted world size: under a parent
        // scaled by 2, a world scale of 1 becomes a local 0.5. The lower bound avoids dividing by
        // zero under a parent flattened to zero.
        const Vec3 local = Vec3(worldScale) / glm::max(glm::abs(parentScale), Vec3(1e-6f));
        if (t.position() != pos) t.SetPosition(pos);
        if (t.rotation() != rot) t.SetRotation(rot);
        if (t.localScale() != local) t.SetLocalScale(local);
        rt->ApplyLayout(true);
    }
}

// ---- drawing ---------------------------------------------------------------------------------------

namespace {

// Draws depth first: an object's graphics, its hooks before children, the children, then its hooks
// after children. What is emitted later lies on top. `root` is exempt from the own-canvas test,
// because an overriding canvas would otherwise skip itself when its own turn comes.
struct DrawWalker {
    UiDrawBuilder& b;
    const GameObject* root = nullptr;
    void Visit(GameObject& go) {
        // Testing the object's own flag is enough, as the walk never goes below an inactive object
        // and starts from active canvases.
        if (!go.activeSelf()) return;
        if (&go != root && DrawsOnItsOwn(go)) return;
        RectTransform* rt = go.GetComponent<RectTransform>();
        const bool hadClip = b.clipping();
        const Rect oldClip = b.clipRect();
        Rect rect;
        Mat4 m(1.0f);
        if (rt) {
            rect = rt->rect();
            m = rt->localToWorld();
            b.SetElement(m);
            if (Enabled(go.GetComponent<RectMask2D>())) {
                const Rect own = b.ToScreenRect(rect);
                // Nested masks can only narrow the clip: a mask spanning x 0 to 100 inside one
                // spanning 50 to 200 leaves 50 to 100.
                b.SetClip(true, hadClip ? own.Intersect(oldClip) : own);
            }
            for (const auto& c : go.components())
                if (auto* g = dynamic_cast<Graphic*>(c.get()); g && Enabled(g)) {
                    b.SetElement(m);
                    g->Populate(b, rect);
                }
            for (const auto& c : go.components())
                if (auto* h = dynamic_cast<IUiDrawHook*>(c.get()); h && Enabled(c.get())) {
                    b.SetElement(m);
                    h->DrawBeforeChildren(b, rect);
                }
        }
        // Children are visited even when this object has no RectTransform, so plain grouping
        // objects do not hide what is below them.
        for (Transform* child : go.transform().children()) Visit(child->gameObject());
        if (rt) {
            for (const auto& c : go.components())
                if (auto* h = dynamic_cast<IUiDrawHook*>(c.get()); h && Enabled(c.get())) {
                    // The children have set their own matrices on the shared builder, so this
                    // object's must be put back before its hook draws.
                    b.SetElement(m);
                    h->DrawAfterChildren(b, rect);
                }
        }
        // Gives the following siblings the clip that was in force on entry; without this a mask
        // would cut them too.
        b.SetClip(hadClip, oldClip);
    }
};

}  // namespace

void UiSystem::BuildInto(UiDrawList& list) {
    // Starting from an empty list lets the same list be filled a second time in one frame.
    list.Clear();
    list.screenSize = m_screen;
    UiDrawBuilder b(list, *this);
    for (Canvas* canvas : RootCanvases()) {
        b.SetCanvas(canvas->eventCamera(), canvas->scaleFactor());
        // A canvas starts unclipped, so a nested canvas that overrides sorting is not cut by masks
        // of the canvas around it.
        b.SetClip(false, Rect());
        DrawWalker{b, &canvas->gameObject()}.Visit(canvas->gameObject());
    }
}

const UiDrawList& UiSystem::BuildDrawList() {
    // A second call in the same frame returns the list already built, so interface changes made
    // after the first call show up in the next frame. The reference stays valid, but its contents
    // are replaced by the next build.
    if (m_drawListFrame == m_world.time.frameCount) return m_drawList;
    UpdateLayout();
    // Read before drawing so that a restart of the atlas during the build can be noticed. The
    // rebuild is done at most once.
    const std::uint64_t gen = m_glyphs->generation();
    BuildInto(m_drawList);
    // The glyph atlas started over while drawing: earlier quads point at forgotten glyphs.
    if (m_glyphs->generation() != gen) BuildInto(m_drawList);
    m_drawList.frame = static_cast<std::uint64_t>(m_world.time.frameCount);
    m_drawListFrame = m_world.time.frameCount;
    return m_drawList;
}

void UiSystem::Render(World&) { BuildDrawList(); }

// ---- hit testing -----------------------------------------------------------------------------------

namespace {

struct Candidate {
    GameObject* go;
    int depth;
};

// Visits objects in the same order as DrawWalker, so a higher depth means drawn later and
// therefore on top. A change to one walker's order or skip rules has to be made in the other, or
// presses would land on something other than what is seen.
struct HitWalker {
    Vec2 screen;
    const GameObject* camera;
    std::vector<Candidate>& out;
    const GameObject* root = nullptr;
    int depth = 0;
    void Visit(GameObject& go, bool insideClip) {
        if (!go.activeSelf()) return;
        if (&go != root && DrawsOnItsOwn(go)) return;
        RectTransform* rt = go.GetComponent<RectTransform>();
        if (rt) {
            Vec2 local;
            const bool onPlane = RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screen, camera, local);
            const Rect rect = rt->rect();
            const bool inside = onPlane && rect.Contains(local);
            // Outside a mask neither the mask's own graphics nor anything below it can be hit. The
            // flag is passed by value, so siblings of the mask are unaffected.
            if (Enabled(go.GetComponent<RectMask2D>()) && !inside) insideClip = false;
            for (const auto& c : go.components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (!g || !Enabled(g)) continue;
                // Counted for every enabled graphic, hit or not, so that depth follows drawing
                // order: a panel gets 1, its button 2, the button's label 3.
                ++depth;
                if (insideClip && inside && g->raycastTarget && g->IsRaycastLocationValid(local, rect))
                    out.push_back(Candidate{&go, depth});
            }
        }
        // Children are tested even when the point misses this object, since they may reach beyond
        // its rectangle.
        for (Transform* child : go.transform().children()) Visit(child->gameObject(), insideClip);
    }
};

}  // namespace

std::vector<RaycastResult> UiSystem::RaycastAll(Vec2 screenPoint) const {
    std::vector<RaycastResult> results;
    std::vector<Canvas*> canvases = RootCanvases();
    // Drawing order reversed: the highest sorting order comes first and, among equals, the last
    // registered. The front of the result is thus the topmost hit.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        std::vector<Candidate> hits;
        HitWalker w{screenPoint, canvas->eventCamera(), hits, &canvas->gameObject()};
        w.Visit(canvas->gameObject(), true);
        // An object with two graphics under the point appears twice in the results, at different
        // depths.
        std::stable_sort(hits.begin(), hits.end(), [](const Candidate& a, const Candidate& b) { return a.depth > b.depth; });
        for (const Candidate& c : hits) {
            RaycastResult r;
            r.gameObject = c.go;
            r.screenPosition = screenPoint;
            r.depth = c.depth;
            r.sortingOrder = canvas->sortingOrder;
            results.push_back(r);
        }
    }
    return results;
}

bool UiSystem::IsPointerOverGameObject(int pointerId) const {
    for (const auto& [id, st] : m_pointers) {
        // A negative id matches any pointer, but hovering ones are left out. The position tested
        // is that of the last processed event, so events still in the queue do not count yet.
        if ((pointerId >= 0 && id != pointerId) || !st.down) continue;
        if (!RaycastAll(st.data.position).empty()) return true;
    }
    return false;
}

// ---- events ----------------------------------------------------------------------------------------

void UiSystem::QueuePointer(const UiPointerEvent& e) {
    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
        spdlog::warn("ui: pointer event with a non-finite position dropped");
        return;
    }
    m_queue.emplace_back(e);
}

void UiSystem::QueueText(const std::string& utf8) {
    // PullInput passes the frame's text even when nothing was typed, so empty strings stop here.
    if (!utf8.empty()) m_queue.emplace_back(utf8);
}

void UiSystem::QueueKey(const UiKeyEvent& key) { m_queue.emplace_back(key); }

void UiSystem::PullInput() {
    InputSystem* in = m_world.GetSystem<InputSystem>();
    if (!in) return;
    // With an InputSystem and no provider this overwrites the size every frame, so a SetScreenSize
    // value lasts only until the next BeginFrame.
    if (!m_screenProvider)
        m_screen = Vec2(static_cast<float>(std::max(in->screenWidth(), 1)), static_cast<float>(std::max(in->screenHeight(), 1)));
    for (int i = 0; i < in->touchCount(); ++i) {
        const Touch& t = in->GetTouch(i);
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(t.fingerId, t.position); break;
            case TouchPhase::Moved: PointerMove(t.fingerId, t.position); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended:
                // The move comes first so that the last stretch of the touch still counts: one
                // that travels 12 pixels only in its final report begins a drag, at the default
                // threshold of 10, before it is released.
                PointerMove(t.fingerId, t.position);
                PointerUp(t.fingerId, t.position);
                break;
            case TouchPhase::Canceled: QueuePointer({t.fingerId, UiPointerEvent::Phase::Cancel, t.position}); break;
        }
    }
    if (const Vec2 wheel = in->mouseScrollDelta(); wheel != Vec2(0.0f)) Scroll(in->mousePosition(), wheel);
    QueueText(in->inputString());
    static constexpr std::pair<Key, UiKey> kKeys[] = {
        {Key::Backspace, UiKey::Backspace}, {Key::Delete, UiKey::Delete}, {Key::Left, UiKey::Left},
        {Key::Right, UiKey::Right},         {Key::Home, UiKey::Home},     {Key::End, UiKey::End},
        {Key::Return, UiKey::Return},       {Key::KeypadEnter, UiKey::Return}, {Key::Escape, UiKey::Escape},
        {Key::Tab, UiKey::Tab},             {Key::A, UiKey::A},           {Key::C, UiKey::C},
        {Key::V, UiKey::V},                 {Key::X, UiKey::X},
    };
    const bool ctrl = in->GetKey(Key::LeftCtrl) || in->GetKey(Key::RightCtrl);
    const bool shift = in->GetKey(Key::LeftShift) || in->GetKey(Key::RightShift);
    const double now = m_world.time.realtimeSinceStartup;
    for (const auto& [key, ui] : kKeys) {
        if (!in->GetKeyDown(key)) continue;
        const bool letter = ui == UiKey::A || ui == UiKey::C || ui == UiKey::V || ui == UiKey::X;
        if (letter && !ctrl) continue;  // plain letters arrive as text
        QueueKey(UiKeyEvent{ui, ctrl, shift});
        // Only one key repeats at a time, the one pressed last: pressing Delete while Left is held
        // moves the repeat to Delete.
        if (ui == UiKey::Backspace || ui == UiKey::Delete || ui == UiKey::Left || ui == UiKey::Right) {
            m_repeatKey = static_cast<int>(key);
            m_repeatUi = ui;
            m_nextRepeat = now + kRepeatDelay;
        }
    }
    // Held editing keys repeat, as text editors do (the platform's own repeats are not passed on).
    if (m_repeatKey != 0) {
        if (!in->GetKey(static_cast<Key>(m_repeatKey))) {
            m_repeatKey = 0;
        } else {
            // A slow frame sends the repeats it owes: 0.1 seconds is about three at 30 per second.
            // The limit of eight keeps a long stall from flooding the queue.
            for (int guard = 0; now >= m_nextRepeat && guard < 8; ++guard) {
                QueueKey(UiKeyEvent{m_repeatUi, ctrl, shift});
                m_nextRepeat += kRepeatInterval;
            }
            // Drops what is still owed after the limit. A one-second stall owes about 30 repeats;
            // eight are sent and the schedule restarts from now.
            if (now >= m_nextRepeat) m_nextRepeat = now + kRepeatInterval;
        }
    }
}

void UiSystem::BeginFrame(World&) {
    // Input comes before layout because it may change the screen size, and layout before the
    // events because hit tests read the placement it writes.
    PullInput();
    if (m_inputSource) m_inputSource(*this);
    UpdateLayout();
    ProcessEvents();
}

void UiSystem::ProcessEvents() {
    while (!m_queue.empty()) {
        // Taken out of the queue before any handler runs, so a handler may queue more events or
        // clear the queue. Events it adds are processed in this same call.
        QueuedEvent e = std::move(m_queue.front());
        m_queue.pop_front();
        if (auto* p = std::get_if<UiPointerEvent>(&e)) {
            ProcessPointer(*p);
        } else if (auto* text = std::get_if<std::string>(&e)) {
            // Text goes to the selected object alone, not up its hierarchy. With nothing selected,
            // Execute gets null and the text is dropped.
            Execute<IKeyboardHandler>(m_selected.Get(), [&](IKeyboardHandler& h) { h.OnTextInput(*text); });
        } else if (auto* key = std::get_if<UiKeyEvent>(&e)) {
            Execute<IKeyboardHandler>(m_selected.Get(), [&](IKeyboardHandler& h) { h.OnKey(*key); });
        }
        UpdateTextInputState();
    }
    // Runs even when no event came, which catches a selected field that was disabled or destroyed
    // since the last frame.
    UpdateTextInputState();
}

void UiSystem::UpdateTextInputState() {
    // The selected object must itself handle the keyboard; a handler on a parent does not count.
    // With no selection both sides are null and equal, so the last test is needed to give false.
    const bool want = GetEventHandler<IKeyboardHandler>(m_selected.Get()) == m_selected.Get() && m_selected;
    if (want == m_textInputActive) return;
    m_textInputActive = want;
    if (InputSystem* in = m_world.GetSystem<InputSystem>()) {
        if (want)
            in->StartTextInput();
        else
            in->StopTextInput();
    }
    if (m_textInputHook) m_textInputHook(want);
}

void UiSystem::SetSelectedGameObject(GameObject* go) {
    // Calls made from inside OnDeselect or OnSelect are ignored, which keeps handlers that change
    // the selection from recursing.
    if (m_selecting || m_selected.Get() == go) return;
    m_selecting = true;
    GameObject* old = m_selected.Get();
    // Cleared before the handler runs, so during OnDeselect nothing is selected.
    m_selected = nullptr;
    Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    m_selected = go;
    Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
    m_selecting = false;
    UpdateTextInputState();
}

void UiSystem::ScrollAt(Vec2 pos, Vec2 delta) {
    const std::vector<RaycastResult> hits = RaycastAll(pos);
    if (hits.empty()) return;
    GameObject* go = hits.front().gameObject.Get();
    const Canvas* canvas = go ? go->GetComponentInParent<Canvas>() : nullptr;
    // Uses event data of its own, so scrolling leaves the press and drag state of pointer 0 alone.
    PointerEventData d;
    d.position = pos;
    d.scrollDelta = delta;
    d.pointerCurrentRaycast = hits.front();
    d.enterEventCamera = d.pressEventCamera = canvas ? canvas->eventCamera() : nullptr;
    // Only the topmost hit is tried: the scroll climbs from it to the nearest handler and does not
    // fall through to elements beneath.
    Execute<IScrollHandler>(GetEventHandler<IScrollHandler>(go), [&](IScrollHandler& h) { h.OnScroll(d); });
}

void UiSystem::ProcessPointer(const UiPointerEvent& e) {
    if (e.phase == UiPointerEvent::Phase::Scroll) {
        // QueuePointer checks the position only, so the scroll amount is checked here.
        if (std::isfinite(e.scroll.x) && std::isfinite(e.scroll.y)) ScrollAt(e.position, e.scroll);
        return;
    }
    // Created on a pointer's first event and kept after release, because the multi-click count
    // needs the previous press.
    PointerState& st = m_pointers[e.pointerId];
    st.data.pointerId = e.pointerId;
    switch (e.phase) {
        case UiPointerEvent::Phase::Down:
            if (st.down) ReleasePointer(st, st.data.position, true);  // a lost release: end the old press first
            PressPointer(st, e.position);
            break;
        case UiPointerEvent::Phase::Move: MovePointer(st, e.position); break;
        case UiPointerEvent::Phase::Up: ReleasePointer(st, e.position, false); break;
        case UiPointerEvent::Phase::Cancel: ReleasePointer(st, e.position, true); break;
        case UiPointerEvent::Phase::Scroll: break;
    }
}

void UiSystem::Hit(PointerState& st, Vec2 pos) {
    const std::vector<RaycastResult> hits = RaycastAll(pos);
    st.data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    // Set even when nothing was hit, so the position is valid on an empty result too.
    st.data.pointerCurrentRaycast.screenPosition = pos;
    GameObject* go = st.data.pointerCurrentRaycast.gameObject.Get();
    const Canvas* canvas = go ? go->GetComponentInParent<Canvas>() : nullptr;
    st.data.enterEventCamera = canvas ? canvas->eventCamera() : nullptr;
}

void UiSystem::PressPointer(PointerState& st, Vec2 pos) {
    PointerEventData& d = st.data;
    d.position = pos;
    d.delta = Vec2(0.0f);
    d.pressPosition = pos;
    d.eligibleForClick = true;
    // Set before any handler runs, so that OnInitializePotentialDrag can switch it off and have
    // the drag begin on the first movement.
    d.useDragThreshold = true;
    d.dragging = false;
    d.used = false;
    Hit(st, pos);
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    d.pressEventCamera = d.enterEventCamera;
    // Kept as a Ref so that later events reload the press camera from it and get null if the
    // camera has been destroyed meanwhile.
    st.pressCamera = d.pressEventCamera;
    GameObject* go = d.pointerCurrentRaycast.gameObject.Get();

    // A press outside the selected element takes the selection away from it.
    if (GetEventHandler<ISelectHandler>(go) != m_selected.Get()) SetSelectedGameObject(nullptr);

    GameObject* press = GetEventHandler<IPointerDownHandler>(go);
    Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object that handles only clicks is still recorded as pressed, so that the release can
    // match it; it gets no OnPointerDown.
    if (!press) press = GetEventHandler<IPointerClickHandler>(go);

    const double now = m_world.time.realtimeSinceStartup;
    // The time is measured from the previous press, not from the first: presses at 0.0, 0.2 and
    // 0.4 seconds on one object count 1, 2, 3, while a gap of 0.3 or more starts again at 1.
    if (press && st.lastPress.Get() == press && now - d.clickTime < kMultiClickSeconds)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    st.lastPress = press;
    d.pointerPress = press;

    GameObject* drag = GetEventHandler<IDragHandler>(go);
    d.pointerDrag = drag;
    Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    st.down = true;
}

void UiSystem::MovePointer(PointerState& st, Vec2 pos) {
    PointerEventData& d = st.data;
    d.delta = pos - d.position;
    d.position = pos;
    if (!st.down) {
        // A hovering pointer only refreshes its raycast; no handler is called.
        Hit(st, pos);
        return;
    }
    Hit(st, pos);
    d.pressEventCamera = st.pressCamera.Get();
    GameObject* drag = d.pointerDrag.Get();
    if (!drag || !d.IsPointerMoving()) return;
    // Measured from where the press began, so small steps add up: from (100, 100) to (106, 108) is
    // exactly 10 pixels and begins a drag at the default threshold.
    if (!d.dragging && (!d.useDragThreshold || glm::length(pos - d.pressPosition) >= dragThreshold)) {
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        // Set after the call, so OnBeginDrag still sees `dragging` false. OnDrag follows within
        // the same move.
        d.dragging = true;
    }
    if (!d.dragging) return;
    // A drag taken by another object than the pressed one releases the press without a click.
    if (GameObject* press = d.pointerPress.Get(); press && press != drag) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
    }
    // Read again because the handlers above may have destroyed the object or cleared the drag.
    if ((drag = d.pointerDrag.Get())) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void UiSystem::ReleasePointer(PointerState& st, Vec2 pos, bool cancelled) {
    // Makes a release without a press harmless, such as an Up that arrives after a Cancel.
    if (!st.down) return;
    PointerEventData& d = st.data;
    d.delta = pos - d.position;
    d.position = pos;
    Hit(st, pos);
    d.pressEventCamera = st.pressCamera.Get();
    GameObject* press = d.pointerPress.Get();
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Looked up from what lies under the pointer now, so sliding off the pressed object cancels
    // the click. Pressing a button's label and releasing on its background still resolves to the
    // same button.
    GameObject* clickTarget = GetEventHandler<IPointerClickHandler>(d.pointerCurrentRaycast.gameObject.Get());
    if (!cancelled && press && press == clickTarget && d.eligibleForClick)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (GameObject* drag = d.pointerDrag.Get(); drag && d.dragging)
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    // The click time, click count and last pressed object are left as they are for the next press
    // to compare with.
    d.pointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.dragging = false;
    d.eligibleForClick = false;
    st.down = false;
}

void UiSystem::SceneUnloading(World&) {
    // Events and presses aimed at the old scene are dropped without calling release, end-drag or
    // deselect handlers; text input is still switched off below.
    m_queue.clear();
    m_pointers.clear();
    m_selected = nullptr;  // the old scene's canvases drop out of the list as their objects go
    UpdateTextInputState();
}

}  // namespace eng
