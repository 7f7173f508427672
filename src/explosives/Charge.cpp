/*
 * Turns an explosive's single detonation into sound, visuals and a force field. The fuse started
 * in Start, contacts that use up detonationForce, and direct calls all lead to Dead. Dead strips
 * the collider and body, clears ce, releases the effects, and last tells the launcher. Because ce
 * is cleared before anything is created, further triggers cannot release the effects twice.
 */
#include "explosives/Charge.h"

#include <glm/geometric.hpp>

#include "destruction/Destructer.h"
#include "explosives/Explosion.h"
#include "explosives/SLite.h"
#include "platform/app/DebugLog.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "settings/scenesettings.h"

namespace {

constexpr int kForceFieldLayer = 9;

bool SmokeOn() {
    const scenesettings* ss = scenesettings::SS.Get();
    return !ss || ss->Smoke;
}

}  // namespace

void Charge::Start() {
    if (!spawn) spawn = &gameObject();
    if (LifeTime > 0.0f) Invoke("DeadT", LifeTime);
    if (!SmokeOn() && smoke) scene().Destroy(smoke.Get());
}

void Charge::OnCollisionEnter(const eng::Collision& collision) {
    if (!ce) return;
    // With a budget of 20, a hit at speed 5 on a block of tensity 2 uses 10; a second such hit
    // brings it to 0 and detonates.
    if (detonationForce > 0.0f) {
        float impact = glm::length(collision.relativeVelocity);
        eng::GameObject* other = collision.gameObject;
        if (other) {
            // Tensity is tried first, so a block that also has a rigid body counts by tensity and
            // not by mass.
            if (const Destructer* block = other->GetComponent<Destructer>()) {
                impact *= block->tensity;
            } else if (const eng::Rigidbody* body = other->GetComponent<eng::Rigidbody>()) {
                impact *= body->mass;
            } else if (other->CompareTag("Finish")) {
                impact *= 1.5f;
            }
        }
        detonationForce -= impact;
        if (detonationForce > 0.0f) return;
    }
    Dead();
}

void Charge::DeadT() {
    if (auto* box = gameObject().GetComponent<eng::BoxCollider>(); box && !box->removed()) scene().Destroy(box);
    Dead();
}

void Charge::RemoveBody() {
    // Dead can call this again after DeadT or an earlier detonation, so components already marked
    // as removed are left alone.
    if (auto* box = gameObject().GetComponent<eng::BoxCollider>(); box && !box->removed()) scene().Destroy(box);
    if (auto* body = gameObject().GetComponent<eng::Rigidbody>(); body && !body->removed()) scene().Destroy(body);
}

void Charge::Dead() {
    RemoveBody();
    if (!ce) return;
    ce = false;
    const int vis = scenesettings::explosion;

    eng::Scene& s = scene();
    eng::World& w = world();
    const eng::Quat rot = transform().rotation();
    // Repeats the fallback from Start, which covers a detonation before Start and a spawn object
    // that no longer exists.
    eng::GameObject* at = spawn ? spawn.Get() : &gameObject();
    const eng::Vec3 spawnPos = at->transform().position();

    if (exsound) {
        eng::GameObject* sound = w.Instantiate(*exsound, spawnPos, rot);
        // Without a playable clip the sound object goes at the end of the frame.
        eng::AudioSource* source = sound->GetComponentInChildren<eng::AudioSource>(true);
        s.Destroy(sound, source ? source->clipLength() : 0.0f);
    }

    if (eng::GameObject* trail = smoke.Get()) {
        // Detached, so the charge's removal does not take the trail along; it lingers briefly.
        trail->transform().SetParent(transform().parent(), true);
        if (SmokeOn())
            s.Destroy(trail, 0.8f);
        else
            s.Destroy(trail);
    }

    s.Destroy(&gameObject());

    const scenesettings* ss = scenesettings::SS.Get();
    const int pack = ss ? ss->explosionPack : 0;
    // A pack number outside the list or an empty entry just means no visual; the force field is
    // still made.
    if (vis == 1 && pack >= 0 && pack < static_cast<int>(Explosion.size()) && Explosion[static_cast<std::size_t>(pack)]) {
        eng::GameObject* visual = w.Instantiate(*Explosion[static_cast<std::size_t>(pack)], spawnPos, rot);
        visual->SetTag("Explosion");
        // The template's x scale is applied to all axes: sizer 2 with a template scale of 1.5
        // gives 3.
        sizer *= visual->transform().localScale().x;
        visual->transform().SetLocalScale(eng::Vec3(sizer));
    }

    ::Explosion* field = MakeForceField(spawnPos, rot);
    if (overrideForce && field) ApplyOverride(*field);

    if (SLite* launcher = SLite::SL.Get()) launcher->DeadRocket();
}

::Explosion* Charge::MakeForceField(eng::Vec3 spawnPos, eng::Quat rot) {
    if (ForceExplosion) {
        eng::GameObject* inst = world().Instantiate(*ForceExplosion, spawnPos, rot);
        inst->SetLayer(kForceFieldLayer);
        if (auto* field = inst->GetComponent<::Explosion>()) return field;
        // A template without an Explosion still shows for 2 seconds, and the null return makes
        // Dead skip the override.
        scene().Destroy(inst, 2.0f);
        return nullptr;
    }
    eng::GameObject* go = scene().CreateObject("Explosion");
    go->SetTag("Explosion");
    go->transform().SetPosition(transform().position());
    return go->AddComponent<::Explosion>();
}

// Each value is judged on its own: a charge with force 50 and radius 0 changes Hit but keeps the
// field's distance.
void Charge::ApplyOverride(::Explosion& field) const {
    // A typed or authored value that is not a finite positive number leaves the field's own value.
    if (::Explosion::Accepts(duration, "charge duration")) field.duration = duration;
    if (::Explosion::Accepts(radius, "charge radius")) field.distance = radius;
    if (::Explosion::Accepts(force, "charge force")) field.Hit = force;
    if (::Explosion::Accepts(peakTime, "charge peak time")) field.maxRadTime = peakTime;
}
