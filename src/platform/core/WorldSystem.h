#pragma once

namespace eng {

class World;

/// An engine service that takes part in the frame (physics, rendering, audio, input, interface).
/// Systems outlive scenes; they are told when a scene goes and comes.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Position among systems in every phase (lower first).
    virtual int SystemOrder() const { return 0; }
    /// Phase 1: platform events, input, interface routing.
    virtual void BeginFrame(World&) {}
    /// Phase 2 done: the frame's starts have run, its fixed steps come next.
    virtual void AfterStarts(World&) {}
    /// Phase 3: one fixed step of `dt` seconds of game time, after the fixed updates.
    virtual void FixedStep(World&, float /*dt*/) {}
    /// Phase 5: after the late updates (drawing, audio placement).
    virtual void Render(World&) {}
    /// After removals at the very end of the frame.
    virtual void EndFrame(World&) {}
    /// The running scene is about to be unloaded (its objects still exist).
    virtual void SceneUnloading(World&) {}
    /// The old scene's objects are gone and the new scene's are not awake yet.
    virtual void SceneCleared(World&) {}
    /// A new scene has been loaded and woken.
    virtual void SceneLoaded(World&) {}
};

}  // namespace eng
