/*
 * Puts one PhysicsWorld behind the engine's system hooks and forwards settings and queries to it.
 * The first FixedStep or EndFrame scans the scene once for components that are already live;
 * afterwards FixedStep advances and times the simulation, while EndFrame applies queued changes
 * without stepping. A scene change drops contacts on unloading, tries to swap in a fresh world
 * once the scene is cleared, and flushes again after loading.
 */
#include "platform/physics/PhysicsSystem.h"

#include <chrono>

#include <spdlog/spdlog.h>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeFactory.h"

namespace eng {

namespace {

// Components that were enabled before the system existed register on the first step.
void Adopt(World& world, PhysicsWorld& impl) {
    // A component that already holds a record is passed over by the Add calls, so one that
    // registered itself earlier is not entered twice.
    for (Rigidbody* rb : world.scene().FindObjectsOfType<Rigidbody>())
        if (rb->awake() && rb->isActiveAndEnabled()) impl.AddBody(*rb);
    for (Collider* c : world.scene().FindObjectsOfType<Collider>())
        if (c->awake() && c->isActiveAndEnabled()) impl.AddCollider(*c);
    for (FixedJoint* j : world.scene().FindObjectsOfType<FixedJoint>())
        if (j->awake() && j->isActiveAndEnabled()) impl.AddJoint(*j);
}

}  // namespace

PhysicsSystem::PhysicsSystem(PhysicsSettings settings) : m_impl(std::make_unique<PhysicsWorld>(settings)) {}

// Defined here because the header only forward-declares PhysicsWorld, and unique_ptr needs the
// complete type to delete it.
PhysicsSystem::~PhysicsSystem() = default;

Vec3 PhysicsSystem::gravity() const { return m_impl->gravity(); }
void PhysicsSystem::SetGravity(Vec3 g) { m_impl->SetGravity(g); }
void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) { m_impl->SetLayerCollision(a, b, collide); }
bool PhysicsSystem::GetLayerCollision(int a, int b) const { return m_impl->GetLayerCollision(a, b); }

bool PhysicsSystem::Bounds(const Collider& collider, Vec3& lo, Vec3& hi) {
    return m_impl->Bounds(collider, lo, hi);
}

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, std::uint32_t layerMask) {
    return m_impl->Raycast(origin, direction, maxDistance, hit, layerMask);
}

int PhysicsSystem::bodyCount() const { return m_impl->bodyCount(); }
int PhysicsSystem::awakeBodyCount() const { return m_impl->awakeBodyCount(); }
int PhysicsSystem::contactPairCount() const { return m_impl->contacts().touchingCount(); }
int PhysicsSystem::triggerOverlapCount() const { return m_impl->contacts().overlapCount(); }
int PhysicsSystem::jointCount() const { return m_impl->jointCount(); }
std::size_t PhysicsSystem::rememberedHullCount() { return ShapeFactory::RememberedHulls(); }
const PhysicsSettings& PhysicsSystem::settings() const { return m_impl->settings(); }

void PhysicsSystem::FixedStep(World& world, float dt) {
    if (!m_adopted) {
        m_adopted = true;
        Adopt(world, *m_impl);
    }
    const auto t0 = std::chrono::steady_clock::now();
    m_impl->FixedStep(dt);
    m_lastStepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++m_stepCount;
}

void PhysicsSystem::EndFrame(World& world) {
    if (!m_adopted) {
        m_adopted = true;
        Adopt(world, *m_impl);
    }
    // Components queued in a frame without a fixed step still get built here; false leaves out the
    // DetectChanges pass.
    m_impl->Flush(false);
}

void PhysicsSystem::SceneUnloading(World&) { m_impl->SceneUnloading(); }

void PhysicsSystem::SceneCleared(World&) { Rebuild(); }

bool PhysicsSystem::Rebuild() {
    // What the unloaded scene left goes first; anything still registered keeps the world as it is.
    m_impl->Flush(false);
    if (!m_impl->Empty()) {
        spdlog::debug("physics: world kept over a scene change: {} bodies still registered", m_impl->bodyCount());
        return false;
    }
    // Built while the old world is alive, because settings, gravity and layer masks are read from
    // it; the move assignment then destroys the old one.
    auto fresh = std::make_unique<PhysicsWorld>(m_impl->settings());
    fresh->CopyConfiguration(*m_impl);
    m_impl = std::move(fresh);
    // The hull memory sits behind static functions, not in the world, so replacing the world does
    // not empty it.
    ShapeFactory::ForgetHulls();
    ++m_rebuilds;
    return true;
}

void PhysicsSystem::SceneLoaded(World&) { m_impl->Flush(false); }

}  // namespace eng
