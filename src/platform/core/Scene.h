#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/GameObject.h"

namespace eng {

class World;

/// A set of scene objects that live and run together. The running scene of a World gets lifecycle
/// calls; the template store is an inert scene whose objects never wake.
class Scene {
public:
    Scene(World& world, std::string name, bool inert = false);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    World& world() const { return *m_world; }
    bool inert() const { return m_inert; }
    int buildIndex = -1;

    /// Creates an active object (under `parent` when given, keeping local placement at the origin).
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    /// Asks for removal of an object and its descendants at the end of the frame (or after `delay`
    /// seconds of game time). Until then the object stays readable and findable.
    void Destroy(GameObject* object, float delay = 0.0f);
    /// Removes an object and its descendants now, with their OnDisable/OnDestroy calls. Not for use
    /// while the frame iterates components (content loading and tools use it).
    void DestroyImmediate(GameObject* object);
    /// Asks for removal of one component at the end of the frame (or after `delay`).
    void Destroy(Component* component, float delay = 0.0f);

    /// Active objects carrying `tag`; only objects with that tag are visited.
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    /// The first active object carrying `tag`, or null.
    GameObject* FindWithTag(const std::string& tag) const;
    /// Number of active objects carrying `tag`.
    int CountWithTag(const std::string& tag) const;
    /// Active objects on `layer`.
    std::vector<GameObject*> FindObjectsInLayer(int layer) const;
    /// The first active object named `name` (a scan: for tests, tools and the console).
    GameObject* Find(const std::string& name) const;
    /// Every component of type T on active objects, in execution order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : m_components)
            if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->gameObject().activeInHierarchy()))
                out.push_back(t);
        for (Component* c : m_newComponents)
            if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->gameObject().activeInHierarchy()))
                out.push_back(t);
        return out;
    }
    std::vector<GameObject*> roots() const;
    std::size_t objectCount() const { return m_objects.size(); }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }

    /// While a batch is open, new components do not wake; closing it wakes (and enables) all of them in
    /// execution order. Scene loading and instantiation build whole hierarchies inside one batch.
    void BeginBatch();
    void EndBatch();
    /// Drops the components that woke in no batch yet (a content error: nothing of it may run).
    void AbortBatch();

private:
    friend class GameObject;
    friend class Component;
    friend class World;

    // Called by GameObject.
    void OnComponentAttached(Component& c);
    void IndexTag(GameObject& go, const std::string& oldTag);
    void IndexLayer(GameObject& go, int oldLayer);
    void OnActivated(Component& c);
    void QueueStart(Component& c);

    // Called by World, in frame order.
    void MergeNewComponents();
    void RunStarts();
    /// Calls f on every started, enabled component of an active object, in execution order.
    template <class F>
    void ForEachRunning(F&& f) {
        MergeNewComponents();
        const std::size_t n = m_components.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = m_components[i];
            if (c->m_started && c->isActiveAndEnabled()) f(*c);
        }
    }
    bool ProcessRemovals();
    void Wake(Component& c);
    void DestroyNow(GameObject& go, std::unordered_set<Component*>& dead);
    static bool RunsBefore(const Component* a, const Component* b);
    void UnloadAll();

    World* m_world;
    std::string m_name;
    bool m_inert;
    int m_batchDepth = 0;
    std::uint64_t m_sequence = 0;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<Component*> m_components;     // sorted by (order, sequence); null where removed
    std::vector<Component*> m_newComponents;  // attached since the last merge
    std::vector<Component*> m_batchWake;      // waiting for the batch to close
    std::vector<Ref<Component>> m_startQueue;
    std::unordered_map<std::string, std::vector<GameObject*>> m_tagIndex;
    std::unordered_map<int, std::vector<GameObject*>> m_layerIndex;
    std::vector<Ref<GameObject>> m_removeObjects;
    std::vector<Ref<Component>> m_removeComponents;
    struct DelayedRemoval {
        double due;
        Ref<GameObject> object;
        Ref<Component> component;
    };
    std::vector<DelayedRemoval> m_delayed;
    bool m_componentsDirty = false;
};

}  // namespace eng
