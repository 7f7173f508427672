#pragma once

#include <vector>

namespace eng {

class MeshRenderer;
class Light;
class ParticleSystem;
class Camera;
class PostProcess;
class Environment;

/// The drawable components of the running scene that are active and enabled, kept up to date by the
/// components' OnEnable/OnDisable so the renderer never scans the whole scene. Owned by the
/// RenderSystem and published as a World service.
class RenderRegistry {
public:
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<Camera*> cameras;
    std::vector<PostProcess*> postProcesses;
    std::vector<Environment*> environments;

    template <class T>
    static void Add(std::vector<T*>& list, T* item, int& slot) {
        if (slot >= 0 && slot < static_cast<int>(list.size()) && list[static_cast<std::size_t>(slot)] == item) return;
        slot = static_cast<int>(list.size());
        list.push_back(item);
    }
    /// Swap-removes `item`; the moved element's slot is updated through `slotOf`.
    template <class T, class SlotOf>
    static void Remove(std::vector<T*>& list, T* item, int& slot, SlotOf slotOf) {
        if (slot < 0 || slot >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(slot)] != item) {
            slot = -1;
            return;
        }
        T* last = list.back();
        list[static_cast<std::size_t>(slot)] = last;
        slotOf(*last) = slot;
        list.pop_back();
        slot = -1;
    }
    void Clear() {
        renderers.clear();
        lights.clear();
        particleSystems.clear();
        cameras.clear();
        postProcesses.clear();
        environments.clear();
    }
};

}  // namespace eng
