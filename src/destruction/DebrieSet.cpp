/*
 * Runs a debris piece from waking to removal. Awake asks the registry for a place and sets up the
 * body; while cancolid is set, collisions create joints, and after DisColid clears it they remove
 * joints or make sounds instead. The factors mlt and cf computed in InitRB feed the break limits
 * of joints made later, so the body setup has to come before the first contact. Dimolished ends
 * the piece from either phase and settles its registry entry.
 */
#include "destruction/DebrieSet.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "destruction/Destructer.h"
#include "destruction/Volume.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "settings/scenesettings.h"

namespace {

// Dissolving stops shrinking an axis here, so no piece ever reaches a flat or inverted scale.
constexpr float kDissolveFloor = 0.06f;
constexpr float kDissolveRate = 50.0f;
// The quietest impact that still sounds has a volume multiplier of 15 / 50 = 0.3.
constexpr float kImpactSoundSpeed = 15.0f;
constexpr float kFullVolumeSpeed = 50.0f;

bool CollapsesOn() {
    const scenesettings* ss = scenesettings::SS.Get();
    return ss ? ss->Collapses : true;
}

// The search starts at the parent, so the piece's own body is not the one it begins with.
eng::Rigidbody* ParentBody(const eng::GameObject& go) {
    const eng::Transform* parent = go.transform().parent();
    return parent ? parent->gameObject().GetComponentInParent<eng::Rigidbody>() : nullptr;
}

}  // namespace

// Level 0 gives sqrt(1/2), about 0.71, level 1 gives 0.5 and level 7 gives 0.25: higher levels
// mean lighter pieces with weaker joints.
float DebrieSet::LevelFactor(int level) {
    if (level < 0) level = 0;
    return std::sqrt(1.0f / (static_cast<float>(level + 1) * 2.0f));
}

// The rule is one-sided: a 9 accepts a 0, but a 0 refuses a 9, so such a pair is joined from the
// 9's side. Two -1 types would count as equal here, which is why OnCollisionEnter turns away -1
// before asking.
bool DebrieSet::JoinRule(int mine, int other, bool sameParent) {
    if (mine == other) return mine != 1 || sameParent;
    return mine == 9;
}

void DebrieSet::Awake() {
    scenesettings* ss = scenesettings::SS.Get();
    listID = ss ? ss->DebriApprove(&gameObject()) : -1;
    // A negative answer counts as refusal only when a settings object exists. A refused piece
    // leaves before Initialize, so it gets no rigid body from here.
    if (ss && listID < 0) {
        Dimolished(false);
        return;
    }
    Initialize();
}

void DebrieSet::Start() {
    // The delay follows the time scale: 0.2 at normal speed, 0.1 at half speed.
    if (cancolid) ScheduleDisColid(world().time.timeScale * 0.2f);
}

void DebrieSet::ScheduleDisColid(float delay) {
    const double due = world().time.time + std::max(0.0f, delay);
    // An earlier due time is added without cancelling the later call; that one then finds cancolid
    // already false and changes nothing.
    if (due >= m_disColidDue.at) return;
    m_disColidDue.at = due;
    Invoke("DisColid", delay);
}

void DebrieSet::DisColid() {
    cancolid = false;
}

void DebrieSet::Initialize() {
    // The settings object is tested separately because CollapsesOn answers true when there is
    // none, while InitRB should run only with one present.
    if (scenesettings::SS && CollapsesOn()) InitRB();
}

void DebrieSet::InitRB() {
    const int level = scenesettings::type;
    mlt = LevelFactor(level);
    eng::Rigidbody* body = gameObject().GetComponent<eng::Rigidbody>();
    // A body that already exists keeps its mass; only a newly added one takes the level factor.
    if (!body) {
        body = gameObject().AddComponent<eng::Rigidbody>();
        body->mass = mlt;
    }
    switch (joinType) {
        case 0:
            cf = scenesettings::StoneHoldForce;
            break;
        case 9:
            cf = scenesettings::AllHoldForce;
            break;
        case 1:
            cf = scenesettings::WoodHoldForce;
            break;
        default:
            break;
    }
    switch (level) {
        case 0:
            cf *= 0.75f;
            break;
        case 1:
            cf *= 0.82f;
            break;
        case 2:
            cf *= 0.95f;
            break;
        default:
            break;
    }
    if (eng::MeshRenderer* renderer = gameObject().GetComponent<eng::MeshRenderer>()) {
        const eng::MaterialPtr material = renderer->material();
        // Glass is matched by its whole instance name. A new level 0 piece of glass ends with mlt
        // 0.71 × 0.25, about 0.18, and mass 0.71 / 2.5, about 0.28, and its joint factor drops to
        // 0.3 of the value above.
        if (material &&
            (material->name == "Glass (Instance)" || material->name == "Glass (Instance) (Instance)")) {
            mlt *= 0.25f;
            cf *= 0.3f;
            body->mass = body->mass / 2.5f;
        }
    }
}

void DebrieSet::OnCollisionExit(const eng::Collision&) {
    if (cancolid) ScheduleDisColid(world().time.timeScale * 0.1f);
}

void DebrieSet::OnCollisionEnter(const eng::Collision& collision) {
    eng::GameObject* other = collision.gameObject;
    if (!other || removed()) return;
    if (cancolid) {
        if (!CollapsesOn()) {
            if (auto* body = gameObject().GetComponent<eng::Rigidbody>()) scene().Destroy(body);
            return;
        }
        // A joint needs a body on the other side to connect to, and a piece under a parent with a
        // body makes none of its own.
        if (ParentBody(gameObject()) || !collision.rigidbody || joinType == -1) return;
        const bool sameParent = other->transform().parent() == transform().parent();
        float force = 0.0f, torque = 0.0f;
        if (const DebrieSet* piece = other->GetComponent<DebrieSet>()) {
            if (!JoinRule(joinType, piece->joinType, sameParent)) return;
            // With cf 1 and mlt 0.5 the break force falls between 7.5 and 30; against a block,
            // below, it falls between 30 and 50.
            force = world().random.Range(0.5f, 2.0f) * 30.0f * cf * mlt;
            torque = world().random.Range(0.5f, 2.0f) * 40.0f * cf * mlt;
        } else if (const Destructer* block = other->GetComponent<Destructer>()) {
            if (!JoinRule(joinType, block->joinType, sameParent)) return;
            force = world().random.Range(0.75f, 1.25f) * 80.0f * cf * mlt;
            torque = world().random.Range(0.75f, 1.25f) * 90.0f * cf * mlt;
        } else {
            return;
        }
        auto* joint = gameObject().AddComponent<eng::FixedJoint>();
        joint->connectedBody = collision.rigidbody;
        joint->enableCollision = false;
        joint->breakForce = force;
        joint->breakTorque = torque;
        return;
    }

    if (other->CompareTag("Finish")) {
        // The first joint not already on its way out, so two contacts in one frame take two joints.
        for (eng::FixedJoint* joint : gameObject().GetComponents<eng::FixedJoint>())
            if (!joint->removed() && !joint->broken()) {
                // One joint goes per ground contact, so a piece held by several comes loose step
                // by step.
                scene().Destroy(joint);
                break;
            }
        return;
    }
    const float v = glm::length(collision.relativeVelocity);
    // The negated test also drops a NaN speed.
    if (!(v >= kImpactSoundSpeed)) return;
    PlayImpact(collision, v);
}

void DebrieSet::PlayImpact(const eng::Collision& collision, float speed) {
    const scenesettings* ss = scenesettings::SS.Get();
    const eng::GameObject* tmpl = ss ? ss->stoneImpact.Get() : nullptr;
    if (!tmpl) return;
    const eng::Vec3 at =
        collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
    // The sound is an object of its own, placed at the first contact point or at the piece when no
    // contacts are reported, so removing the piece does not by itself remove the sound.
    eng::GameObject* sound = world().Instantiate(*tmpl, at, eng::QuatIdentity());
    if (!sound) return;
    if (Volume* volume = sound->GetComponent<Volume>())
        volume->SetMultiplier(speed > kFullVolumeSpeed ? 1.0f : speed / kFullVolumeSpeed);
    if (eng::AudioSource* source = sound->GetComponent<eng::AudioSource>()) source->Play();
    sound->scene().Destroy(sound, 0.2f);
}

void DebrieSet::Dimolished(bool intantDeath) {
    // Only a registered piece is taken off the list; the -3 set at the end keeps a second call
    // from removing it again.
    if (listID >= 0)
        if (scenesettings* ss = scenesettings::SS.Get()) ss->RemoveDebri(&gameObject());
    if (!gameObject().activeInHierarchy() || intantDeath) {
        scene().Destroy(&gameObject());
    } else {
        StartRoutine(Dissolve());
    }
    listID = -3;
}

eng::Routine DebrieSet::Dissolve() {
    gameObject().SetLayer(2);
    while (true) {
        eng::Transform& t = transform();
        eng::Vec3 s = t.localScale();
        // Only x decides when to stop, so y or z may still be larger at removal. With 0.016 s
        // frames a step is 0.8: a scale of 1 goes to 0.2, then to the 0.06 floor, and the next
        // pass ends the loop.
        if (!(s.x > kDissolveFloor)) break;
        const float shrink = world().time.deltaTime * kDissolveRate;
        for (int axis = 0; axis < 3; ++axis)
            if (s[axis] > kDissolveFloor) s[axis] = std::max(s[axis] - shrink, kDissolveFloor);
        t.SetLocalScale(s);
        co_await eng::WaitNextFrame{};
    }
    scene().Destroy(&gameObject());
}
