#pragma once

// A headless world with physics for tests: ground, boxes, balls, welds, a probe component that records
// physics messages, and frames of exactly one fixed step at a chosen game speed.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace physics_test {

using eng::Vec3;

/// Records the physics messages its object receives; optional hooks run inside them.
class PhysicsProbe : public eng::Component {
public:
    struct Contact {
        bool begin;
        eng::Ref<eng::GameObject> other;
        eng::Collider* collider;      // the other collider (compare only; may be gone)
        eng::Collider* thisCollider;  // the receiving side's collider
        eng::Rigidbody* rigidbody;
        Vec3 relativeVelocity;
        std::vector<eng::ContactPoint> contacts;
        double time;
    };
    struct Trigger {
        bool enter;
        eng::Collider* other;
        double time;
    };
    std::vector<Contact> contacts;
    std::vector<Trigger> triggers;
    std::vector<float> breaks;
    std::function<void(PhysicsProbe&, const eng::Collision&)> onEnter;
    std::function<void(PhysicsProbe&, const eng::Collision&)> onExit;

    int Begins() const { return Count(true); }
    int Ends() const { return Count(false); }
    int Enters() const { return CountTriggers(true); }
    int Exits() const { return CountTriggers(false); }

    void OnCollisionEnter(const eng::Collision& c) override {
        Record(true, c);
        if (onEnter) onEnter(*this, c);
    }
    void OnCollisionExit(const eng::Collision& c) override {
        Record(false, c);
        if (onExit) onExit(*this, c);
    }
    void OnTriggerEnter(eng::Collider& other) override { triggers.push_back({true, &other, world().time.time}); }
    void OnTriggerExit(eng::Collider& other) override { triggers.push_back({false, &other, world().time.time}); }
    void OnJointBreak(float force) override { breaks.push_back(force); }

private:
    void Record(bool begin, const eng::Collision& c) {
        contacts.push_back({begin, c.gameObject, c.collider, c.thisCollider, c.rigidbody, c.relativeVelocity, c.contacts,
                            world().time.time});
    }
    int Count(bool begin) const {
        int n = 0;
        for (const auto& c : contacts) n += c.begin == begin ? 1 : 0;
        return n;
    }
    int CountTriggers(bool enter) const {
        int n = 0;
        for (const auto& t : triggers) n += t.enter == enter ? 1 : 0;
        return n;
    }
};

class PhysicsFixture : public ::testing::Test {
protected:
    /// The game's fixed step at speed 1; the step at speed s is s times this.
    static constexpr float kStepAtSpeed1 = 0.03444f;
    static constexpr float kInf = std::numeric_limits<float>::infinity();

    PhysicsFixture() {
        eng::RegisterPhysicsComponents();
        physics = &world.AddSystem<eng::PhysicsSystem>();
        SetGameSpeed(0.3f);
    }

    /// Time scale `speed` and fixed step speed × 0.03444 s, as the game sets them.
    void SetGameSpeed(float speed) {
        world.time.timeScale = speed;
        world.time.fixedDeltaTime = speed * kStepAtSpeed1;
    }
    float step() const { return world.time.fixedDeltaTime; }

    /// Runs `n` frames of one fixed step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStepAtSpeed1);
    }
    /// Runs whole fixed steps covering `gameSeconds`.
    void RunFor(double gameSeconds) { Steps(static_cast<int>(gameSeconds / step() + 0.5)); }

    eng::Scene& scene() { return world.scene(); }

    /// A static box tagged "Finish" whose top face is at height `top`.
    eng::GameObject* Ground(float top = 0.0f, Vec3 size = {200.0f, 1.0f, 200.0f}) {
        eng::GameObject* g = scene().CreateObject("Ground");
        g->SetTag("Finish");
        g->transform().SetPosition({0.0f, top - size.y / 2, 0.0f});
        g->AddComponent<eng::BoxCollider>()->size = size;
        return g;
    }
    /// A box at `pos`; with `mass` > 0 it gets a Rigidbody of that mass.
    eng::GameObject* Box(const char* name, Vec3 pos, Vec3 size = Vec3(1.0f), float mass = 1.0f) {
        eng::GameObject* go = scene().CreateObject(name);
        go->transform().SetPosition(pos);
        go->AddComponent<eng::BoxCollider>()->size = size;
        if (mass > 0.0f) go->AddComponent<eng::Rigidbody>()->mass = mass;
        return go;
    }
    eng::GameObject* Ball(const char* name, Vec3 pos, float radius = 0.5f, float mass = 1.0f) {
        eng::GameObject* go = scene().CreateObject(name);
        go->transform().SetPosition(pos);
        go->AddComponent<eng::SphereCollider>()->radius = radius;
        if (mass > 0.0f) go->AddComponent<eng::Rigidbody>()->mass = mass;
        return go;
    }
    /// A fixed joint on `a` to `b`'s body (to the world when `b` is null).
    eng::FixedJoint* Weld(eng::GameObject* a, eng::GameObject* b, float breakForce = kInf, float breakTorque = kInf) {
        auto* j = a->AddComponent<eng::FixedJoint>();
        j->connectedBody = b ? b->GetComponent<eng::Rigidbody>() : nullptr;
        j->breakForce = breakForce;
        j->breakTorque = breakTorque;
        return j;
    }
    static PhysicsProbe* Probe(eng::GameObject* go) {
        if (auto* p = go->GetComponent<PhysicsProbe>()) return p;
        return go->AddComponent<PhysicsProbe>();
    }
    static eng::Rigidbody* Body(eng::GameObject* go) { return go->GetComponent<eng::Rigidbody>(); }

    eng::World world;
    eng::PhysicsSystem* physics = nullptr;
};

}  // namespace physics_test
