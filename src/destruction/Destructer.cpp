/*
 * Takes a block from joining its neighbours to being replaced by its pieces. Start scales the
 * block's strength and opens a joining phase in which contacts add fixed joints; after DisColid,
 * contacts cost hit points instead. Damage, OnCollisionEnter and OnJointBreak all draw on hp and
 * call Dead when it runs out. Dead swaps the block for a debris template and hands on its
 * material, mass and velocity. The flag cancolid decides what a contact means, and dest lets the
 * break-up run once.
 */
#include "destruction/Destructer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "destruction/DebrieSet.h"
#include "platform/core/World.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "settings/scenesettings.h"

namespace {

constexpr float kJoiningPhase = 0.15f;
constexpr float kGlassMass = 0.33f;

// Without a scene-settings component the instance settings keep their initial values.
bool CollapsesOn() {
    const scenesettings* ss = scenesettings::SS.Get();
    return ss ? ss->Collapses : true;
}
bool ContactDamageOn() {
    const scenesettings* ss = scenesettings::SS.Get();
    return ss ? ss->ProDest : true;
}

eng::Rigidbody* ParentBody(const eng::GameObject& go) {
    // The search starts at the parent, so the object's own body is not the answer.
    const eng::Transform* parent = go.transform().parent();
    return parent ? parent->gameObject().GetComponentInParent<eng::Rigidbody>() : nullptr;
}

}  // namespace

// With fewer than five variants, levels above 0 move down by one and the clamp catches the rest:
// for 3 variants, levels 0 to 4 give 0, 0, 1, 2, 2. With five or more the level is the index. No
// variants gives -1, which Dead treats as having no templates.
int Destructer::VariantIndex(int level, int variants) {
    if (variants <= 0) return -1;
    const int l = (variants < 5 && level != 0) ? level - 1 : level;
    return std::clamp(l, 0, variants - 1);
}

bool Destructer::IsGlass(eng::MeshRenderer& renderer) {
    const eng::MaterialPtr material = renderer.material();
    return material && material->name == "Glass (Instance)";
}

eng::Rigidbody* Destructer::OwningBody() const {
    if (auto* own = gameObject().GetComponent<eng::Rigidbody>()) return own;
    return ParentBody(gameObject());
}

void Destructer::Start() {
    // Both factors are drawn separately and come before the glass division: hp 10 becomes 6 to 14,
    // and for glass about 0.86 to 2.
    tensity *= world().random.Range(0.6f, 1.4f);
    hp *= world().random.Range(0.6f, 1.4f);
    eng::Rigidbody* own = gameObject().GetComponent<eng::Rigidbody>();
    if (CollapsesOn()) {
        // A block below an ancestor with a body gets none of its own and moves with that ancestor.
        if (!own && !ParentBody(gameObject())) own = gameObject().AddComponent<eng::Rigidbody>();
        if (auto* renderer = gameObject().GetComponent<eng::MeshRenderer>(); renderer && IsGlass(*renderer)) {
            hp /= 7.0f;
            tensity /= 5.0f;
            if (own) own->mass = kGlassMass;
        }
        if (own) own->isKinematic = false;
        // Scheduled only with collapses on. Otherwise nothing here clears cancolid, and
        // OnCollisionEnter stops before its damage half.
        Invoke("DisColid", kJoiningPhase);
    } else if (own) {
        scene().Destroy(own);
    }
}

void Destructer::DisColid() {
    cancolid = false;
}

void Destructer::PhysGo() {
    if (auto* own = gameObject().GetComponent<eng::Rigidbody>()) own->isKinematic = false;
}

void Destructer::Damage(float dmg) {
    // A NaN would turn hp into NaN, and the test for 0 or less would then fail for good.
    if (!std::isfinite(dmg)) {
        spdlog::warn("Destructer {}: damage {} refused", gameObject().name, dmg);
        return;
    }
    hp -= dmg;
    if (hp <= 0.0f) Dead();
}

void Destructer::OnCollisionEnter(const eng::Collision& collision) {
    eng::GameObject* other = collision.gameObject;
    if (!other) return;
    if (cancolid) {
        if (!CollapsesOn()) {
            if (auto* own = gameObject().GetComponent<eng::Rigidbody>()) scene().Destroy(own);
            return;
        }
        // A block carried by an ancestor's body adds no welds of its own.
        if (ParentBody(gameObject())) return;
        const Destructer* block = other->GetComponent<Destructer>();
        if (collision.rigidbody && block) {
            if (joinType == -1) return;
            const bool sameParent = other->transform().parent() == transform().parent();
            if (!DebrieSet::JoinRule(joinType, block->joinType, sameParent)) return;
            const float f = joinType == 0   ? scenesettings::StoneHoldForce
                            : joinType == 1 ? 1.5f * scenesettings::WoodHoldForce
                                            : scenesettings::AllHoldForce;
            auto* joint = gameObject().AddComponent<eng::FixedJoint>();
            joint->connectedBody = collision.rigidbody;
            joint->enableCollision = false;
            // The random factor makes this 45 to 75 times f.
            joint->breakForce = f * (world().random.Range(0.75f, 1.25f) * 60.0f);
            joint->breakTorque = 1.5f * joint->breakForce;
        } else if (earthed && other->CompareTag("Finish")) {
            auto* joint = gameObject().AddComponent<eng::FixedJoint>();
            // The ground may come without a rigid body, so this can be null.
            joint->connectedBody = collision.rigidbody;
            joint->enableCollision = false;
            joint->breakForce = tensity * 100.0f;
            joint->breakTorque = tensity * 150.0f;
        }
        return;
    }

    if (!ContactDamageOn() || scenesettings::type < 0) return;
    const int level = scenesettings::type;
    // Higher levels soften contacts: at speed 10, level 0 gives 12 and level 4 gives 8. If the
    // other object is debris, those are divided by 3 and 27, leaving 4 and about 0.3.
    float d = glm::length(collision.relativeVelocity) * (1.2f - 0.1f * static_cast<float>(level));
    if (other->CompareTag("Debries")) {
        d /= 6.0f * static_cast<float>(level) + 3.0f;
    } else if (other->CompareTag("Finish") && joinType == 0) {
        d *= 2.0f;
    }
    // Written as a negation so that NaN is turned away too, along with touches of 0.1 or less.
    if (!(d > 0.1f)) return;
    hp -= d;
    if (hp <= 0.0f) {
        // Must be set before Dead, which adds it to the velocity of the pieces.
        addforcer = collision.relativeVelocity * 0.25f;
        Dead();
    }
}

void Destructer::OnJointBreak(float breakForce) {
    if (!std::isfinite(breakForce) || breakForce < 0.0f) return;
    // The square root keeps strong joints from costing too much: a break at 900 takes 10 hit
    // points.
    hp -= std::sqrt(breakForce) / 3.0f;
    if (hp <= 0.0f) Dead();
}

void Destructer::Dead() {
    if (dest || scenesettings::type == -1) return;
    dest = true;
    const int level = scenesettings::type;
    eng::GameObject& self = gameObject();
    eng::Rigidbody* own = self.GetComponent<eng::Rigidbody>();
    const bool hadBody = own != nullptr;
    // Requested before the template checks, so the block goes even when no debris can be made. The
    // code below still reads self and own, so it relies on the removal taking effect later.
    scene().Destroy(&self);

    const int index = VariantIndex(level, static_cast<int>(debs.size()));
    const std::vector<eng::Ref<eng::GameObject>>* choices =
        index >= 0 ? &debs[static_cast<std::size_t>(index)].debries : nullptr;
    if (!choices || choices->empty()) {
        spdlog::warn("Destructer {}: no debris templates for level {}; the block just goes", self.name,
                     level);
        return;
    }
    // The pick is used as an index, so the upper bound has to be exclusive.
    const int pick = world().random.Range(0, static_cast<int>(choices->size()));
    const eng::GameObject* tmpl = (*choices)[static_cast<std::size_t>(pick)].Get();
    if (!tmpl) {
        spdlog::warn("Destructer {}: debris template {} of variant {} is missing", self.name, pick, index);
        return;
    }

    eng::Transform* parent = self.transform().parent();
    eng::GameObject* set =
        world().Instantiate(*tmpl, self.transform().position(), self.transform().rotation(), parent);
    if (!set) return;
    const eng::Ref<eng::GameObject> setRef(set);

    const eng::Rigidbody* owning = OwningBody();
    // This may be an ancestor's mass; without a body anywhere it is 1.
    const float blockMass = owning ? owning->mass : 1.0f;
    eng::MaterialPtr material;
    if (auto* renderer = self.GetComponent<eng::MeshRenderer>()) material = renderer->sharedMaterial;

    // The pieces wake one by one as they get their DebrieSet; later ones may evict earlier ones.
    const std::vector<eng::Transform*> pieces = set->transform().children();
    for (eng::Transform* t : pieces) {
        eng::GameObject& piece = t->gameObject();
        if (auto* renderer = piece.GetComponent<eng::MeshRenderer>(); renderer && material)
            renderer->sharedMaterial = material;
        DebrieSet* ds = piece.AddComponent<DebrieSet>();
        ds->joinType = joinType;
        // Template masses act as factors: 0.2 in a block of mass 5 gives 1.
        if (hadBody)
            if (auto* body = piece.GetComponent<eng::Rigidbody>()) body->mass = body->mass * blockMass;
    }

    const eng::Vec3 v = hadBody ? own->velocity() : eng::Vec3(0.0f);
    if (hadBody) {
        eng::Rigidbody* setBody = set->GetComponent<eng::Rigidbody>();
        if (!setBody) setBody = set->AddComponent<eng::Rigidbody>();
        setBody->SetVelocity(v);
    }
    if (!CollapsesOn()) return;

    const float pieceMass = blockMass * DebrieSet::LevelFactor(level);
    // The kick is a quarter of the contact velocity, so this holds for contacts slower than 40.
    const bool keepVelocity = glm::length(addforcer) < 10.0f;
    // Moving a piece out shrinks the child list, so the loop takes child 0 until none is left; a
    // counting index would skip pieces.
    while (set->transform().childCount() > 0) {
        eng::GameObject& piece = set->transform().GetChild(0)->gameObject();
        piece.transform().SetParent(parent, true);
        eng::Rigidbody* body = piece.GetComponent<eng::Rigidbody>();
        if (!body) {
            const float r = world().random.Range(0.4f, 0.6f);
            body = piece.AddComponent<eng::Rigidbody>();
            body->angularDrag = r;
            body->drag = r;
            body->mass = pieceMass;
        }
        if (keepVelocity) body->SetVelocity(v + addforcer);
        if (hadBody) body->useGravity = own->useGravity;
    }
    setRef->scene().Destroy(setRef.Get());
}
