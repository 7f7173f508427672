/*
 * Drives one running engine: it advances the clocks, calls components and systems in a fixed
 * order, resumes routines, fires delayed calls, copies object trees and swaps scenes. Frame moves
 * the clocks, and routines and delayed calls compare their deadlines with them. Code reached from
 * a frame may start or stop routines, queue calls or request a scene, so routine entries are
 * blanked first and dropped later, and LoadScene only records an index that is acted on once the
 * frame is over. Copies and new scenes are built inside a batch, which is closed when they are
 * complete.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/core/Reflect.h"

namespace eng {

// An empty scene is there from the start, so scene() has an object to return before the first
// load.
World::World()
    : m_scene(std::make_unique<Scene>(*this, "Empty")), m_templates(std::make_unique<Scene>(*this, "Templates", true)) {}

// The order matters: the scene is unloaded while routines, templates and systems still exist, and
// the systems go last so that they outlive the objects of both scenes.
World::~World() {
    m_scene->UnloadAll();
    // Clearing the list does not free suspended coroutines, so each live handle is destroyed by
    // hand first.
    for (auto& e : m_routines)
        if (e.handle) e.handle.destroy();
    m_routines.clear();
    m_scene.reset();
    m_templates.reset();
    m_systems.clear();
}

void World::SortSystems() {
    // Stable, so systems with equal SystemOrder keep the order in which they were added.
    std::stable_sort(m_systems.begin(), m_systems.end(),
                     [](const auto& a, const auto& b) { return a->SystemOrder() < b->SystemOrder(); });
}

void World::Frame(float realDelta) {
    // A NaN or infinite step would stay in the accumulated clocks for good, so it counts as zero.
    if (!std::isfinite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
    m_inFrame = true;
    time.realtimeSinceStartup += realDelta;
    // Only the frame step is clamped, not the real clock above. With a maximum of 0.1, a stall of
    // 2 seconds moves real time by 2 but game time by at most 0.1 times the scale.
    time.unscaledDeltaTime = std::min(realDelta, time.maximumDeltaTime);
    const float scale = std::max(time.timeScale, 0.0f);
    time.deltaTime = time.unscaledDeltaTime * scale;
    time.time += time.deltaTime;

    // 1. Events
    for (auto& s : m_systems) s->BeginFrame(*this);
    // 2. Starts
    m_scene->RunStarts();
    for (auto& s : m_systems) s->AfterStarts(*this);
    // 3. Fixed steps
    m_fixedAccumulator += time.deltaTime;
    const float frameDelta = time.deltaTime;
    int guard = 0;
    // Whole fixed steps are taken and the rest carries over: at a step of 0.02, a delta of 0.05
    // gives two steps and leaves about 0.01. The 1e-9 lets a step run when rounding leaves the sum
    // a hair short. After 10000 steps the loop gives up for this frame and the remaining time
    // stays in the accumulator.
    while (time.timeScale > 0.0f && time.fixedDeltaTime > 0.0f && m_fixedAccumulator + 1e-9 >= time.fixedDeltaTime &&
           guard++ < 10000) {
        const float dt = time.fixedDeltaTime;
        time.inFixedStep = true;
        // During a fixed step deltaTime reads as the step length, so code that uses it works in
        // both kinds of update; the frame's own value is put back after each step.
        time.deltaTime = dt;
        m_scene->ForEachRunning([](Component& c) { c.FixedUpdate(); });
        for (auto& s : m_systems) s->FixedStep(*this, dt);
        time.fixedTime += dt;
        m_fixedAccumulator -= dt;
        time.inFixedStep = false;
        time.deltaTime = frameDelta;
    }
    // The tolerance in the loop condition can leave a tiny negative remainder.
    if (m_fixedAccumulator < 0.0) m_fixedAccumulator = 0.0;
    // 4. Updates, delayed calls, routines
    m_scene->ForEachRunning([](Component& c) { c.Update(); });
    RunInvokes();
    ResumeRoutines(false);
    // 5. Late updates, drawing, end-of-frame routines, removals
    m_scene->ForEachRunning([](Component& c) { c.LateUpdate(); });
    for (auto& s : m_systems) s->Render(*this);
    ResumeRoutines(true);
    m_scene->ProcessRemovals();
    for (auto& s : m_systems) s->EndFrame(*this);
    ++time.frameCount;
    m_inFrame = false;
    // The request is cleared before loading, so a LoadScene made while the new scene is being set
    // up is kept for the next frame's end.
    if (m_pendingScene >= 0) {
        const int index = m_pendingScene;
        m_pendingScene = -1;
        LoadSceneNow(index);
    }
}

void World::HeldFrame(float realDelta, const std::function<void()>& update) {
    if (!std::isfinite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
    // Game time, real time and the frame count stand still; so do the scene's updates, routines and
    // delayed calls. Only the systems' events and drawing run, and what the caller updates.
    m_inFrame = true;
    m_holding = true;
    // Both deltas are put back at the end, so a held frame leaves no trace in the clock. In
    // between, deltaTime is 0 while unscaledDeltaTime still carries the real step for whatever
    // must move.
    const float keptDelta = time.deltaTime, keptUnscaled = time.unscaledDeltaTime;
    time.unscaledDeltaTime = std::min(realDelta, time.maximumDeltaTime);
    time.deltaTime = 0.0f;
    for (auto& s : m_systems) s->BeginFrame(*this);
    if (update) update();
    for (auto& s : m_systems) s->Render(*this);
    time.deltaTime = keptDelta;
    time.unscaledDeltaTime = keptUnscaled;
    m_inFrame = false;
    m_holding = false;
    if (m_pendingScene >= 0) {
        const int index = m_pendingScene;
        m_pendingScene = -1;
        LoadSceneNow(index);
    }
}

void World::RunFrames(int frames, float realDelta) {
    for (int i = 0; i < frames && !quitRequested; ++i) {
        if (frameRunner) frameRunner(realDelta);
        else Frame(realDelta);
    }
}

void World::RunGameSeconds(double gameSeconds, float realDelta, int maxFrames) {
    const double end = time.time + gameSeconds;
    // Game time does not advance while timeScale is 0, so maxFrames is what ends the loop then.
    for (int i = 0; i < maxFrames && time.time + 1e-9 < end && !quitRequested; ++i) Frame(realDelta);
}

// ---- routines -----------------------------------------------------------------------------------

bool World::Step(RoutineEntry& e) {
    // While this flag is set, the stop methods only mark the entry: a coroutine must not be
    // destroyed while it is executing. The mark is honoured below, once resume has returned.
    e.running = true;
    e.handle.resume();
    e.running = false;
    auto& p = e.handle.promise();
    // The stored exception is rethrown only to read its message for the log. It ends this routine
    // and does not reach the frame loop.
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            spdlog::error("routine of {} ended by an exception: {}",
                          e.owner ? e.owner->gameObject().name : std::string("?"), ex.what());
        } catch (...) {
            spdlog::error("routine ended by an unknown exception");
        }
    }
    if (e.handle.done() || e.stop || p.error) {
        e.handle.destroy();
        e.handle = {};
        // The owner may have been destroyed by the routine itself, in which case there is no count
        // left to lower.
        if (Component* o = e.owner.Get()) --o->m_routineCount;
        return false;
    }
    e.wait = p.waitKind;
    // Between frames the next frame to run already carries the current count.
    e.frame = m_inFrame ? time.frameCount : time.frameCount - 1;
    // The deadline is fixed at suspension: waiting 2 game seconds at time 5 gives 7. Real-time
    // waits use the unscaled clock, so they also end while timeScale is 0.
    e.until = e.wait == WaitKind::GameSeconds   ? time.time + p.waitSeconds
              : e.wait == WaitKind::RealSeconds ? time.realtimeSinceStartup + p.waitSeconds
                                                : 0.0;
    return true;
}

// Runs the routine at once up to its first suspension, so the returned id may belong to a routine
// that has already finished. An empty routine gives 0, which is no valid id since they start at 1.
int World::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    const int id = m_nextRoutineId++;
    m_routines.push_back(RoutineEntry{&owner, h, id, WaitKind::None, 0.0, time.frameCount});
    // Counted before the first step, because Step lowers the count on finishing and the stop
    // methods return early when it is 0.
    ++owner.m_routineCount;
    Step(m_routines.back());
    return id;
}

std::size_t World::routineCount() const {
    std::size_t n = 0;
    for (const auto& e : m_routines) n += e.handle ? 1 : 0;
    return n;
}

void World::StopRoutine(Component& owner, int id) {
    if (owner.m_routineCount == 0) return;
    for (auto& e : m_routines)
        if (e.handle && e.id == id && e.owner.Get() == &owner) {
            if (e.running) {
                e.stop = true;
            } else {
                // The entry stays in the list with an empty handle, so a ResumeRoutines loop in
                // progress keeps its indices. The end-of-frame pass drops it.
                e.handle.destroy();
                e.handle = {};
                --owner.m_routineCount;
            }
        }
}

bool World::IsRoutineRunning(const Component& owner, int id) const {
    // A routine marked to stop while executing already counts as not running.
    for (const auto& e : m_routines)
        if (e.handle && !e.stop && e.id == id && e.owner.Get() == &owner) return true;
    return false;
}

void World::StopRoutines(Component& owner) {
    // Most components own no routine: removing thousands of them must not scan the list each time.
    if (owner.m_routineCount == 0) return;
    for (auto& e : m_routines)
        if (e.handle && e.owner.Get() == &owner) {
            if (e.running) {
                e.stop = true;
            } else {
                e.handle.destroy();
                e.handle = {};
                --owner.m_routineCount;
            }
        }
}

void World::ResumeRoutines(bool endOfFrame) {
    // The size is taken once, so routines started during this pass are not visited by it. Entries
    // are only appended or blanked meanwhile, which keeps the indices valid.
    const std::size_t n = m_routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = m_routines[i];
        if (!e.handle || e.running) continue;
        if (!e.owner) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        // A routine that suspended in frame 10 has e.frame 10 and is not due until the count is
        // 11. One started between frames, with the count at 10, has 9 and so resumes in the very
        // next frame. Waits for the end of the frame are due only in the second pass.
        bool due;
        if (endOfFrame) {
            due = e.wait == WaitKind::EndOfFrame;
        } else {
            switch (e.wait) {
                case WaitKind::None:
                case WaitKind::NextFrame: due = e.frame < time.frameCount; break;
                case WaitKind::GameSeconds: due = time.time + 1e-9 >= e.until; break;
                case WaitKind::RealSeconds: due = time.realtimeSinceStartup + 1e-9 >= e.until; break;
                default: due = false;
            }
        }
        if (due) Step(m_routines[i]);
    }
    if (!endOfFrame) return;
    // Drop finished entries; nothing is running at the end of the frame.
    while (!m_routines.empty() && !m_routines.front().handle) m_routines.pop_front();
    std::erase_if(m_routines, [](const RoutineEntry& e) { return !e.handle; });
}

// ---- delayed calls ------------------------------------------------------------------------------

void World::Invoke(Component& owner, const std::string& op, float seconds) {
    const TypeInfo* type = owner.type();
    assert(type && type->FindOp(op) && "Invoke of an operation the component's class does not register");
    if (!type || !type->FindOp(op)) {
        spdlog::error("Invoke: {} has no operation '{}'", type ? type->name : "unregistered component", op);
        return;
    }
    // A negative delay counts as 0. Such a call made from Update still runs in this frame, as
    // RunInvokes comes after the updates; made from LateUpdate, it runs in the next one.
    m_invokes.push_back(InvokeEntry{&owner, op, time.time + std::max(0.0f, seconds), m_invokeSeq++});
}

void World::CancelInvoke(Component& owner, const std::string* op) {
    // A null `op` cancels every waiting call of the owner.
    std::erase_if(m_invokes, [&](const InvokeEntry& e) { return e.owner.Get() == &owner && (!op || e.op == *op); });
}

bool World::IsInvoking(const Component& owner, const std::string& op) const {
    for (const auto& e : m_invokes)
        if (e.owner.Get() == &owner && e.op == op) return true;
    return false;
}

void World::RunInvokes() {
    if (m_invokes.empty()) return;
    // Due calls are moved out of m_invokes before any runs, so an operation can queue itself again
    // without disturbing the loop. The new entry is looked at in the next frame at the earliest.
    std::vector<InvokeEntry> due;
    std::erase_if(m_invokes, [&](const InvokeEntry& e) {
        if (!e.owner) return true;
        if (e.due > time.time + 1e-9) return false;
        due.push_back(e);
        return true;
    });
    // Earliest deadline first; calls due at the same time run in the order they were queued.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // The owner is looked up again for each call, since an earlier one may have destroyed it.
    for (auto& e : due)
        if (Component* c = e.owner.Get()) c->type()->Call(*c, e.op);
}

// ---- instantiation ------------------------------------------------------------------------------

namespace {

// Copies `src` and then its children, depth first. Each original object and component is entered
// in `table` with its copy, and `made` lists the new components. Their reference fields are not
// corrected here; the caller does that after the whole walk.
GameObject* CloneTree(Scene& target, const GameObject& src, Transform* parent, RemapTable& table,
                      std::vector<std::pair<Component*, const TypeInfo*>>& made) {
    GameObject* go = target.CreateObject(src.name);
    go->SetTag(src.tag());
    go->SetLayer(src.layer());
    go->SetActive(src.activeSelf());
    if (parent) go->transform().SetParent(parent, false);
    go->transform().SetLocalPosition(src.transform().localPosition());
    go->transform().SetLocalRotation(src.transform().localRotation());
    go->transform().SetLocalScale(src.transform().localScale());
    table.map[&src] = go;
    for (const auto& c : src.components()) {
        const TypeInfo* type = c->type();
        assert(type && type->clone && "instantiating a component class that is not registered or not copyable");
        if (!type || !type->clone) {
            spdlog::error("cannot copy an unregistered component on '{}'", src.name);
            continue;
        }
        std::unique_ptr<Component> copy = type->clone(*c);
        table.map[c.get()] = copy.get();
        // The raw pointer is noted before ownership passes to the new object on the next line.
        made.emplace_back(copy.get(), type);
        go->AddComponent(std::move(copy));
    }
    for (Transform* ch : src.transform().children()) CloneTree(target, ch->gameObject(), &go->transform(), table, made);
    return go;
}

}  // namespace

GameObject* World::CloneInto(Scene& target, const GameObject& original, Transform* parent) {
    RemapTable table;
    std::vector<std::pair<Component*, const TypeInfo*>> made;
    target.BeginBatch();
    GameObject* root = CloneTree(target, original, parent, table, made);
    // Remapping has to wait for the full tree: a component on the root may refer to a child that
    // was copied after it, and only now are both in the table.
    for (auto& [c, type] : made)
        for (const FieldInfo& f : type->fields)
            if (f.remap) f.remap(static_cast<Component*>(c), table);
    target.EndBatch();
    return root;
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    RemapTable table;
    std::vector<std::pair<Component*, const TypeInfo*>> made;
    m_scene->BeginBatch();
    GameObject* root = CloneTree(*m_scene, original, parent, table, made);
    // Placed before the batch closes, so the components wake with the root already at its final
    // position. The children follow through their local values.
    root->transform().SetPositionAndRotation(position, rotation);
    for (auto& [c, type] : made)
        for (const FieldInfo& f : type->fields)
            if (f.remap) f.remap(static_cast<Component*>(c), table);
    m_scene->EndBatch();
    return root;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    return CloneInto(*m_scene, original, parent);
}

// ---- scenes -------------------------------------------------------------------------------------

bool World::LoadScene(int buildIndex) {
    if (!m_sceneLoader) return false;
    // A later request in the same frame replaces an earlier one.
    m_pendingScene = buildIndex;
    return true;
}

bool World::LoadSceneNow(int buildIndex, std::string* error) {
    std::string err;
    if (!m_sceneLoader) err = "no scene loader";
    // The new scene is built beside the old one, which stays untouched until the loader has
    // succeeded.
    auto next = std::make_unique<Scene>(*this, "Scene " + std::to_string(buildIndex));
    next->buildIndex = buildIndex;
    if (err.empty()) {
        next->BeginBatch();
        // A loader that fails without giving a reason gets a general message, because an empty
        // `err` means success below.
        if (!m_sceneLoader(*this, *next, buildIndex, err) && err.empty()) err = "scene loader failed";
    }
    if (!err.empty()) {
        next->AbortBatch();
        spdlog::error("scene {} not loaded: {}", buildIndex, err);
        m_lastSceneError = err;
        if (error) *error = err;
        return false;
    }
    m_lastSceneError.clear();
    for (auto& s : m_systems) s->SceneUnloading(*this);
    m_scene->UnloadAll();
    // Hand the list's storage back too: a burst of delayed calls in one map must not stay as memory.
    std::vector<InvokeEntry>().swap(m_invokes);
    // Time left over from the old scene must not trigger fixed steps in the new one.
    m_fixedAccumulator = 0.0;
    // The new scene takes its place before the old one is destroyed, so scene() remains valid
    // during that destruction.
    std::unique_ptr<Scene> old = std::move(m_scene);
    m_scene = std::move(next);
    old.reset();
    // The old map's objects have just gone: the handle table's blocks they alone used go back, so
    // the moment both maps were live does not stay as memory.
    Object::ReleaseEmptyBlocks();
    for (auto& s : m_systems) s->SceneCleared(*this);
    // Closing the batch comes after SceneCleared, so systems can drop their old state before the
    // new objects wake.
    m_scene->EndBatch();
    for (auto& s : m_systems) s->SceneLoaded(*this);
    return true;
}

}  // namespace eng
