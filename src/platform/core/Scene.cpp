/*
 * Owns a scene's objects and drives their components from attachment through waking, enabling and
 * starting to removal. Attached components land in m_newComponents and wake at once if their
 * object is active, or at the outermost EndBatch while a batch is open; waking queues enabled ones
 * for RunStarts, and MergeNewComponents folds them into the sorted m_components. Destroy only
 * queues, and ProcessRemovals later runs the callbacks and frees the memory, whereas
 * DestroyImmediate does both on the spot. Objects store their slots in the object, tag and layer
 * lists, so unlinking needs no search.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "platform/core/World.h"

namespace eng {
// Lower m_order goes first and attachment sequence breaks ties: order 0 with sequence 9 precedes
// order 5 with sequence 1.
bool Scene::RunsBefore(const Component* a, const Component* b) {
    if (a->m_order != b->m_order) return a->m_order < b->m_order;
    return a->m_sequence < b->m_sequence;
}

Scene::Scene(World& world, std::string name, bool inert) : m_world(&world), m_name(std::move(name)), m_inert(inert) {}

Scene::~Scene() {
    // Objects that are still here never get lifecycle calls (the template store, an aborted load).
    // Children go with their parents' transforms cleared first so nothing points at freed memory.
    for (auto& o : m_objects) {
        o->m_transform.ClearChildren();
        o->m_transform.m_parent = nullptr;
    }
    m_objects.clear();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    auto go = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = go.get();
    raw->m_objectSlot = m_objects.size();
    m_objects.push_back(std::move(go));
    // The object goes straight into layer list 0, so its m_layer must start as 0; otherwise
    // IndexLayer and DestroyNow would look up m_layerSlot in the wrong list.
    auto& layer = m_layerIndex[0];
    raw->m_layerSlot = layer.size();
    layer.push_back(raw);
    if (parent) raw->transform().SetParent(parent, false);
    return raw;
}

// Expects go.m_tag to hold the new tag already. Untagged objects are not indexed, so a tag lookup
// for "Untagged" finds nothing.
void Scene::IndexTag(GameObject& go, const std::string& oldTag) {
    if (oldTag != "Untagged") {
        auto& v = m_tagIndex[oldTag];
        assert(go.m_tagSlot < v.size() && v[go.m_tagSlot] == &go);
        // Swap-and-pop: removing A from [A, B, C] gives [C, B], and C's slot changes from 2 to 0.
        // List order is therefore not creation order, which affects which object FindWithTag
        // returns first.
        v[go.m_tagSlot] = v.back();
        v[go.m_tagSlot]->m_tagSlot = go.m_tagSlot;
        v.pop_back();
    }
    if (go.m_tag != "Untagged") {
        auto& v = m_tagIndex[go.m_tag];
        // m_tagSlot is shared by the old and new list, so it may be overwritten only after the old
        // entry is gone.
        go.m_tagSlot = v.size();
        v.push_back(&go);
    }
}

void Scene::IndexLayer(GameObject& go, int oldLayer) {
    auto& v = m_layerIndex[oldLayer];
    assert(go.m_layerSlot < v.size() && v[go.m_layerSlot] == &go);
    v[go.m_layerSlot] = v.back();
    v[go.m_layerSlot]->m_layerSlot = go.m_layerSlot;
    v.pop_back();
    auto& n = m_layerIndex[go.m_layer];
    go.m_layerSlot = n.size();
    n.push_back(&go);
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    auto it = m_tagIndex.find(tag);
    if (it == m_tagIndex.end()) return out;
    for (GameObject* go : it->second)
        if (go->activeInHierarchy()) out.push_back(go);
    return out;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
    auto it = m_tagIndex.find(tag);
    if (it == m_tagIndex.end()) return nullptr;
    for (GameObject* go : it->second)
        if (go->activeInHierarchy()) return go;
    return nullptr;
}

int Scene::CountWithTag(const std::string& tag) const {
    auto it = m_tagIndex.find(tag);
    if (it == m_tagIndex.end()) return 0;
    int n = 0;
    for (GameObject* go : it->second)
        if (go->activeInHierarchy()) ++n;
    return n;
}

std::vector<GameObject*> Scene::FindObjectsInLayer(int layer) const {
    std::vector<GameObject*> out;
    auto it = m_layerIndex.find(layer);
    if (it == m_layerIndex.end()) return out;
    for (GameObject* go : it->second)
        if (go->activeInHierarchy()) out.push_back(go);
    return out;
}

GameObject* Scene::Find(const std::string& name) const {
    for (const auto& o : m_objects)
        if (o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : m_objects)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

void Scene::Destroy(GameObject* object, float delay) {
    if (!object) return;
    assert(&object->scene() == this && "Destroy through another scene");
    // A delayed request leaves m_removing unset, so the object can still be destroyed earlier; its
    // entry then no longer resolves when it falls due. A zero or negative delay queues at once.
    if (delay > 0.0f) {
        m_delayed.push_back({m_world->time.time + delay, object, nullptr});
        return;
    }
    if (object->m_removing) return;
    object->m_removing = true;
    m_removeObjects.emplace_back(object);
}

void Scene::DestroyImmediate(GameObject* object) {
    if (!object) return;
    std::unordered_set<Component*> dead;
    DestroyNow(*object, dead);
    // m_startQueue needs no purge because it holds Refs, while these three lists hold raw
    // pointers. The freed pointers are only compared, not dereferenced.
    if (!dead.empty()) {
        auto gone = [&](Component* c) { return dead.count(c) > 0; };
        std::erase_if(m_components, gone);
        std::erase_if(m_newComponents, gone);
        std::erase_if(m_batchWake, gone);
    }
}

void Scene::Destroy(Component* component, float delay) {
    if (!component) return;
    if (delay > 0.0f) {
        m_delayed.push_back({m_world->time.time + delay, nullptr, component});
        return;
    }
    if (component->m_removed) return;
    component->m_removed = true;
    m_removeComponents.emplace_back(component);
}

void Scene::BeginBatch() { ++m_batchDepth; }

void Scene::EndBatch() {
    assert(m_batchDepth > 0 && "EndBatch without BeginBatch");
    // Only the outermost call wakes anything: after two BeginBatch calls, the first EndBatch takes
    // the depth from 2 to 1 and returns.
    if (--m_batchDepth > 0) return;
    std::vector<Component*> wake;
    wake.swap(m_batchWake);
    std::stable_sort(wake.begin(), wake.end(), RunsBefore);
    // Sorting finishes on raw pointers before any callback runs. From here Refs are needed,
    // because one component's Awake may destroy another that is still waiting.
    std::vector<Ref<Component>> refs(wake.begin(), wake.end());
    for (auto& r : refs)
        if (Component* c = r.Get(); c && c->gameObject().activeInHierarchy()) OnActivated(*c);
}

// Drops the pending wake-ups and closes all nested levels at once. The components themselves stay
// in m_newComponents.
void Scene::AbortBatch() {
    m_batchDepth = 0;
    m_batchWake.clear();
}

void Scene::OnComponentAttached(Component& c) {
    // Numbered even in an inert scene, which otherwise skips the phase lists and every wake-up.
    c.m_sequence = ++m_sequence;
    if (m_inert) return;
    m_newComponents.push_back(&c);
    if (m_batchDepth > 0) {
        m_batchWake.push_back(&c);
        return;
    }
    if (c.gameObject().activeInHierarchy()) OnActivated(c);
}

void Scene::Wake(Component& c) {
    c.m_awake = true;
    c.Awake();
}

void Scene::OnActivated(Component& c) {
    if (m_inert || c.m_removed) return;
    // Awake and OnEnable may free this component, so `keep` is tested before c is touched again.
    Ref<Component> keep(&c);
    if (!c.m_awake) Wake(c);
    if (!keep) return;
    // Active and enabled state is read after Awake, which may have changed either. Setting
    // m_onEnableCalled before the call stops a nested activation from enabling twice, and the
    // removal code uses it to pair OnDisable.
    if (c.m_enabled && !c.m_onEnableCalled && c.gameObject().activeInHierarchy()) {
        c.m_onEnableCalled = true;
        c.OnEnable();
    }
    if (keep && !c.m_started && c.m_enabled) QueueStart(c);
}

void Scene::QueueStart(Component& c) {
    if (c.m_startQueued) return;
    c.m_startQueued = true;
    m_startQueue.emplace_back(&c);
}

void Scene::MergeNewComponents() {
    if (m_newComponents.empty()) return;
    std::vector<Component*> fresh;
    fresh.swap(m_newComponents);
    std::stable_sort(fresh.begin(), fresh.end(), RunsBefore);
    std::vector<Component*> merged;
    merged.reserve(m_components.size() + fresh.size());
    // std::merge needs both inputs sorted by RunsBefore. With (order, sequence) pairs, existing
    // (0,1), (5,2) and fresh (-1,4), (0,3) become (-1,4), (0,1), (0,3), (5,2).
    std::merge(m_components.begin(), m_components.end(), fresh.begin(), fresh.end(), std::back_inserter(merged),
               RunsBefore);
    m_components.swap(merged);
}

void Scene::RunStarts() {
    if (m_startQueue.empty()) return;
    std::vector<Ref<Component>> queue;
    // Swapping the queue out means components queued by a Start call wait for the next RunStarts.
    queue.swap(m_startQueue);
    std::vector<Component*> live;
    for (auto& r : queue)
        if (Component* c = r.Get()) {
            // Cleared even if the component is skipped below, or QueueStart would refuse it later.
            c->m_startQueued = false;
            live.push_back(c);
        }
    std::stable_sort(live.begin(), live.end(), RunsBefore);
    std::vector<Ref<Component>> ordered(live.begin(), live.end());
    for (auto& r : ordered) {
        Component* c = r.Get();
        if (!c || c->m_started || c->m_removed) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when enabled or activated
        c->m_started = true;
        c->Start();
    }
}


void Scene::DestroyNow(GameObject& root, std::unordered_set<Component*>& dead) {
    // Collect the subtree, then tell every component before anything is freed.
    std::vector<GameObject*> all{&root};
    // Indexing is required because push_back can reallocate `all`. The walk is breadth-first: root
    // A with children B and C, and D under B, gives A, B, C, D, so parents hear of the removal
    // before their children.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (Transform* ch : all[i]->transform().children()) all.push_back(&ch->gameObject());
    std::vector<Ref<GameObject>> refs(all.begin(), all.end());
    for (auto& r : refs) {
        GameObject* go = r.Get();
        if (!go) continue;
        go->m_removing = true;
        // The size is read again on each step, since a callback may add components to this object.
        for (std::size_t i = 0; i < go->m_components.size(); ++i) {
            Component& c = *go->m_components[i];
            // Set before the callbacks so that OnActivated and Destroy ignore this component from
            // now on.
            c.m_removed = true;
            if (c.m_onEnableCalled) {
                c.m_onEnableCalled = false;
                c.OnDisable();
            }
            if (c.m_awake) c.OnDestroy();
            m_world->StopRoutines(c);
            // Its delayed calls are dropped by the next RunInvokes: their owner no longer resolves.
        }
    }
    // Callbacks may have re-parented children out of the subtree; free what is still below the root.
    all.assign(1, &root);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (Transform* ch : all[i]->transform().children()) all.push_back(&ch->gameObject());
    root.transform().DetachFromParent();
    for (GameObject* go : all)
        for (auto& c : go->m_components) dead.insert(c.get());
    for (GameObject* go : all) {
        if (go->m_tag != "Untagged") {
            const std::string tag = go->m_tag;
            // With the tag already reset, IndexTag only removes the old entry and adds none.
            go->m_tag = "Untagged";
            IndexTag(*go, tag);
        }
        auto& layer = m_layerIndex[go->m_layer];
        layer[go->m_layerSlot] = layer.back();
        layer[go->m_layerSlot]->m_layerSlot = go->m_layerSlot;
        layer.pop_back();
        go->m_transform.ClearChildren();
        go->m_transform.m_parent = nullptr;
    }
    // Freeing starts only once the whole subtree is unlinked. The slot is read inside the loop
    // because earlier removals may have moved this object: with four objects, freeing slot 1 moves
    // the one from slot 3 there.
    for (GameObject* go : all) {
        const std::size_t slot = go->m_objectSlot;
        m_objects[slot].swap(m_objects.back());
        m_objects[slot]->m_objectSlot = slot;
        m_objects.pop_back();  // frees go and its components
    }
}

bool Scene::ProcessRemovals() {
    // Delayed removals that are due join this frame's removals.
    if (!m_delayed.empty()) {
        const double now = m_world->time.time;
        std::vector<DelayedRemoval> due;
        std::erase_if(m_delayed, [&](const DelayedRemoval& d) {
            // A request made at time 10 with delay 2.5 is due at 12.5 and is taken on the first
            // call where now is at least 12.5.
            if (d.due > now) return false;
            due.push_back(d);
            return true;
        });
        for (auto& d : due) {
            if (GameObject* go = d.object.Get()) Destroy(go);
            if (Component* c = d.component.Get()) Destroy(c);
        }
    }
    bool any = false;
    // Removal callbacks may ask for more removals; run until nothing is left.
    for (int guard = 0; guard < 64 && (!m_removeObjects.empty() || !m_removeComponents.empty()); ++guard) {
        std::unordered_set<Component*> dead;
        std::vector<Ref<GameObject>> objects;
        objects.swap(m_removeObjects);
        for (auto& r : objects)
            if (GameObject* go = r.Get()) {
                DestroyNow(*go, dead);
                any = true;
            }
        std::vector<Ref<Component>> comps;
        comps.swap(m_removeComponents);
        for (auto& r : comps) {
            Component* c = r.Get();
            // Objects are handled first, so a component freed along with its object no longer
            // resolves here and gets no second OnDestroy.
            if (!c) continue;
            any = true;
            if (c->m_onEnableCalled) {
                c->m_onEnableCalled = false;
                c->OnDisable();
            }
            if (c->m_awake) c->OnDestroy();
            m_world->StopRoutines(*c);
            dead.insert(c);
            // `owned` is fetched while c is alive; the erase below frees c, after which c is only
            // an address.
            auto& owned = c->gameObject().m_components;
            std::erase_if(owned, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        // The pointers in `dead` are freed; drop them from the phase lists in one pass.
        if (!dead.empty()) {
            auto gone = [&](Component* c) { return dead.count(c) > 0; };
            std::erase_if(m_components, gone);
            std::erase_if(m_newComponents, gone);
            std::erase_if(m_batchWake, gone);
        }
    }
    return any;
}

void Scene::UnloadAll() {
    // Queuing the roots is enough, since DestroyNow takes their subtrees along. Delayed removals
    // and starts still pending after that are discarded.
    for (GameObject* r : roots()) Destroy(r);
    ProcessRemovals();
    m_delayed.clear();
    m_startQueue.clear();
}

}  // namespace eng
