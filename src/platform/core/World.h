#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/WorldSystem.h"

namespace eng {

/// The running engine: the clock, the random generator, the running scene, the template store,
/// the systems and services, and the frame driver shared by the game, tests and benchmarks.
///
/// One frame: (1) systems' BeginFrame; (2) starts; (3) fixed steps: fixed updates then each system's
/// FixedStep; (4) updates, due delayed calls, routines waiting for the next frame or for seconds;
/// (5) late updates, systems' Render, routines waiting for the end of the frame, removals, systems'
/// EndFrame, a requested scene load.
class World {
public:
    /// Fills `target` (an empty scene whose batch is open) with scene `buildIndex`; false with `error`
    /// set when the scene cannot be built, in which case nothing of it runs.
    using SceneLoader = std::function<bool(World&, Scene& target, int buildIndex, std::string& error)>;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time time;
    Random random;

    Scene& scene() { return *m_scene; }
    /// Inert store of templates (owned by content; never updated).
    Scene& templates() { return *m_templates; }

    /// Runs one frame with the given real step (clamped to time.maximumDeltaTime).
    void Frame(float realDelta);
    /// Runs `frames` frames of `realDelta` each.
    void RunFrames(int frames, float realDelta);
    /// Runs a frame in place of Frame when set (RunFrames and the console's steps go through it), so a
    /// game that sometimes draws held frames is driven the same way by its loop and by automation.
    std::function<void(float realDelta)> frameRunner;
    /// A frame in which the game stands still: time and the frame count do not move, no fixed step,
    /// update, routine or delayed call runs, no removal happens; the systems take their events (input,
    /// interface presses) and draw, and `update` runs between the two (a free camera, a playback panel).
    void HeldFrame(float realDelta, const std::function<void()>& update);
    /// Inside a HeldFrame.
    bool holding() const { return m_holding; }
    /// Runs frames of `realDelta` until `gameSeconds` of game time have passed (at most `maxFrames`).
    void RunGameSeconds(double gameSeconds, float realDelta, int maxFrames = 1000000);

    // Systems (owned) and services (not owned), found by type.
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        m_systems.push_back(std::move(s));
        SortSystems();
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : m_systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    template <class T>
    void SetService(T* service) {
        m_services[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* Service() const {
        auto it = m_services.find(std::type_index(typeid(T)));
        return it == m_services.end() ? nullptr : static_cast<T*>(it->second);
    }

    /// Deep-copies `original` (a template or a scene object) into the running scene at a world
    /// position and rotation, under `parent` when given. References that pointed inside the original
    /// point inside the copy. The copy's components wake after the whole copy exists.
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    /// Same, keeping the original's local placement under `parent`.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Deep-copies into any scene (the template store included) without placement changes.
    GameObject* CloneInto(Scene& target, const GameObject& original, Transform* parent);

    void SetSceneLoader(SceneLoader loader) { m_sceneLoader = std::move(loader); }
    /// Loads scene `buildIndex` at the end of this frame. False when no loader is set.
    bool LoadScene(int buildIndex);
    /// Loads scene `buildIndex` now (outside a frame). False, with the old scene kept, on error.
    bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
    int activeSceneIndex() const { return m_scene->buildIndex; }
    /// The last scene-load error, empty when the last load succeeded.
    const std::string& lastSceneError() const { return m_lastSceneError; }

    /// Set by the application's quit service; the game loop ends when it is true.
    bool quitRequested = false;

    // Routines and delayed calls (used through Component).
    int StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, int id);
    void StopRoutines(Component& owner);
    bool IsRoutineRunning(const Component& owner, int id) const;
    void Invoke(Component& owner, const std::string& op, float seconds);
    void CancelInvoke(Component& owner, const std::string* op);
    bool IsInvoking(const Component& owner, const std::string& op) const;
    /// Delayed calls waiting to run, of every component.
    std::size_t PendingInvokeCount() const { return m_invokes.size(); }
    /// Number of routines that are still running.
    std::size_t routineCount() const;

private:
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
        int id;
        WaitKind wait;
        double until;
        long long frame;  // frame in which it last suspended
        bool running = false;
        bool stop = false;
    };
    struct InvokeEntry {
        Ref<Component> owner;
        std::string op;
        double due;
        std::uint64_t seq;
    };

    void SortSystems();
    bool Step(RoutineEntry& e);  // resumes; false when finished or owner gone
    void ResumeRoutines(bool endOfFrame);
    void RunInvokes();

    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<Scene> m_templates;
    std::vector<std::unique_ptr<WorldSystem>> m_systems;
    std::unordered_map<std::type_index, void*> m_services;
    std::deque<RoutineEntry> m_routines;  // deque: starting a routine inside another keeps references valid
    std::vector<InvokeEntry> m_invokes;
    std::uint64_t m_invokeSeq = 0;
    int m_nextRoutineId = 1;
    double m_fixedAccumulator = 0.0;
    bool m_inFrame = false;
    bool m_holding = false;
    SceneLoader m_sceneLoader;
    int m_pendingScene = -1;
    std::string m_lastSceneError;
};

}  // namespace eng
