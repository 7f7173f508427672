/*
 * Turns the collider pairs found after a physics step into begin, end, enter and exit messages,
 * and later hands these to the components concerned. Sweep stamps the pairs that Bullet's
 * manifolds still hold touching and ends those left without the current stamp. TriggerOverlaps
 * compares a trigger's new overlaps with its last ones, and EndTriggerSweep must follow the last
 * trigger of the step. Everything found is queued by reference, and Deliver resolves those
 * references again, since handlers may destroy objects. Touching pairs hold raw record pointers,
 * so orphaned records have to be forgotten here before they are freed.
 */
#include "platform/physics/ContactTracker.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

namespace {

// The smaller id goes into the high half, so a pair has one key whichever collider comes first:
// ids 7 and 3 give 0x0000000300000007 both ways. Sorting by key therefore sorts by the smaller id,
// then by the larger.
std::uint64_t Key(const ColliderRecord* a, const ColliderRecord* b) {
    const std::uint32_t x = a->id < b->id ? a->id : b->id, y = a->id < b->id ? b->id : a->id;
    return (static_cast<std::uint64_t>(x) << 32) | y;
}

// Messages stop for things whose removal was asked for: they are still simulated until the end of the
// frame, but nobody hears of them any more.
bool Listening(const Component* c) { return c && !c->removed() && !c->gameObject().removing(); }

// Takes the velocity from before the solver ran, because the solver has already changed the
// current one by the time contacts are read. Colliders without a body count as standing still.
Vec3 VelocityOf(const ColliderRecord* c) { return c->body && !c->trigger ? c->body->preVelocity : Vec3(0.0f); }

Rigidbody* BodyOf(const ColliderRecord* c) { return c->body ? c->body->comp : nullptr; }

// The mask replaces a modulo, so capacity must be a power of two; Rehash keeps it one.
std::size_t Home(std::uint64_t key, std::size_t capacity) {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 20) & (capacity - 1);
}

}  // namespace

// The returned pointer holds only until the table is next refilled or cleared, since a refill
// moves every pair. An existing pair is left as it is; `pair` is stored only when the key is new.
std::pair<ContactTracker::Pair*, bool> ContactTracker::PairTable::TryEmplace(std::uint64_t key,
                                                                             const Pair& pair) {
    // At most three quarters in use or given up; a table refilled holds them at half or less.
    if ((m_used + m_gone + 1) * 4 > m_slots.size() * 3) Rehash(std::max<std::size_t>(64, 4 * (m_used + 1)));
    // With 64 slots, 48 used or given up make the next call refill: 49 * 4 = 196 exceeds 192. If
    // all 48 are in use, 196 slots are asked for and 256 made; with 10 in use, 64 are enough and
    // the given-up slots are gone.
    const std::size_t mask = m_slots.size() - 1;
    Slot* free = nullptr;
    for (std::size_t i = Home(key, m_slots.size());; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.key == key) return {&s.pair, false};
        // A given-up slot can be reused, but the key may still sit further along the run, so the
        // search goes on until an empty slot proves it absent. The load limit guarantees that
        // there is one.
        if (s.key == kGone) {
            if (!free) free = &s;
        } else if (s.key == kEmpty) {
            if (free) {
                --m_gone;
            } else {
                free = &s;
            }
            free->key = key;
            free->pair = pair;
            ++m_used;
            return {&free->pair, true};
        }
    }
}

ContactTracker::Pair* ContactTracker::PairTable::Find(std::uint64_t key) {
    // A table without slots would give a mask of all ones and an index out of range.
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Home(key, m_slots.size());; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.key == key) return &s.pair;
        // Only an empty slot ends the search. Given-up slots are stepped over, because a key added
        // while they were in use may lie behind them.
        if (s.key == kEmpty) return nullptr;
    }
}

void ContactTracker::PairTable::Rehash(std::size_t capacity) {
    std::size_t size = 64;
    while (size < capacity) size *= 2;
    // Starts as the new empty array; after the swap it holds the former slots, which are then
    // added again one by one.
    std::vector<Slot> old(size, Slot{kEmpty, Pair{}});
    old.swap(m_slots);
    // Reset before refilling, as TryEmplace counts each pair anew.
    m_used = m_gone = 0;
    for (const Slot& s : old)
        if (s.key < kGone) TryEmplace(s.key, s.pair);
}

void ContactTracker::PairTable::clear() {
    m_slots.clear();
    m_used = m_gone = 0;
}

void ContactTracker::Clear() {
    m_touching.clear();
    m_overlapCount = 0;
    m_exits.clear();
    // Contact messages index into m_points, so the two have to be emptied together.
    m_contacts.clear();
    m_triggers.clear();
    m_breaks.clear();
    m_points.clear();
}

// As the pairs vanish outside Sweep, no end message is queued. A pair still touching at the next
// sweep counts as new and begins again.
void ContactTracker::ForgetTouching(const std::vector<const ColliderRecord*>& colliders) {
    if (colliders.empty()) return;
    const std::unordered_set<const ColliderRecord*> gone(colliders.begin(), colliders.end());
    m_touching.EraseIf([&](std::uint64_t, const Pair& p) { return gone.count(p.a) || gone.count(p.b); });
}

// Reads the orphan flag through the stored pointers, so it must run while the orphaned records
// still exist.
void ContactTracker::ForgetOrphans(const std::vector<ColliderRecord*>& colliders) {
    m_touching.EraseIf([](std::uint64_t, const Pair& p) { return p.a->orphan || p.b->orphan; });
    for (ColliderRecord* c : colliders) {
        if (c->inside.empty()) continue;
        const std::size_t before = c->inside.size();
        if (c->orphan)
            c->inside.clear();
        else
            std::erase_if(c->inside, [](const ColliderRecord* o) { return o->orphan; });
        // m_overlapCount is the sum of all the inside lists' sizes, so whatever is dropped here is
        // taken off it too.
        m_overlapCount -= static_cast<int>(before - c->inside.size());
    }
}

void ContactTracker::TriggerOverlaps(ColliderRecord& trigger, const std::vector<ColliderRecord*>& found) {
    std::vector<ColliderRecord*>& inside = trigger.inside;
    if (found.empty() && inside.empty()) return;
    // Both lists are sorted by id: one merge gives the newcomers and the leavers.
    const bool listening = Listening(trigger.comp);
    // With inside ids {2, 5} and found ids {2, 7}, 2 is in both and passes silently, 5 is smaller
    // than 7 and leaves, then 7 enters as the old list is used up.
    std::size_t i = 0, k = 0;
    while (i < found.size() || k < inside.size()) {
        if (k == inside.size() || (i < found.size() && found[i]->id < inside[k]->id)) {
            ColliderRecord* other = found[i++];
            if (listening && Listening(other->comp))
                m_triggers.push_back(TriggerMessage{true, trigger.comp, other->comp, BodyOf(&trigger), BodyOf(other)});
        } else if (i == found.size() || inside[k]->id < found[i]->id) {
            ColliderRecord* other = inside[k++];
            if (listening && Listening(other->comp))
                m_exits.push_back(TriggerMessage{false, trigger.comp, other->comp, BodyOf(&trigger), BodyOf(other)});
        } else {
            ++i;
            ++k;
        }
    }
    m_overlapCount += static_cast<int>(found.size()) - static_cast<int>(inside.size());
    // The list is renewed even when nobody was listening, so a change passed over in silence is
    // not reported in a later step.
    inside.assign(found.begin(), found.end());
}

void ContactTracker::EndTriggerSweep() {
    m_triggers.insert(m_triggers.end(), m_exits.begin(), m_exits.end());
    m_exits.clear();
}

namespace {

// The two colliders a manifold holds touching, if it tells of a contact the messages follow.
bool TouchingPair(const btPersistentManifold& m, ColliderRecord*& a, ColliderRecord*& b) {
    // Bullet keeps a manifold while the bounding boxes overlap, so one without points is only a
    // near miss.
    if (m.getNumContacts() == 0) return false;
    auto* i0 = static_cast<const ProxyInfo*>(m.getBody0()->getUserPointer());
    auto* i1 = static_cast<const ProxyInfo*>(m.getBody1()->getUserPointer());
    if (!i0 || !i1) return false;
    // Triggers are not in the pair cache (PhysicsWorld::QueryTriggers finds their overlaps).
    if (i0->kind == ProxyInfo::Kind::Trigger || i1->kind == ProxyInfo::Kind::Trigger) return false;
    // The first point alone names the pair. Its indices are needed because a body's compound may
    // hold several colliders.
    const btManifoldPoint& p = m.getContactPoint(0);
    a = PhysicsWorld::ColliderOf(m.getBody0(), p.m_index0);
    b = PhysicsWorld::ColliderOf(m.getBody1(), p.m_index1);
    return a && b;
}

}  // namespace

void ContactTracker::Sweep(btCollisionDispatcher& dispatcher, WorkerPool* pool, int parallelFrom) {
    // Pairs that survive a sweep all carry its stamp, so testing for equality is enough, even
    // after the counter wraps around.
    ++m_stamp;
    const int n = dispatcher.getNumManifolds();
    ColliderRecord *a, *b;
    if (pool && pool->threadCount() > 1 && n >= std::max(1, parallelFrom)) {
        // Pairs that touched before are stamped side by side (a pair of compound children may come in
        // two manifolds, hence the atomic stamp). The rest are taken up below in manifold order, as
        // on one thread, so that their begin messages keep that order.
        constexpr int kBlock = 256;
        // Rounds up: 600 manifolds make 3 blocks, the last one holding 88.
        const int blocks = (n + kBlock - 1) / kBlock;
        if (static_cast<int>(m_fresh.size()) < blocks) m_fresh.resize(static_cast<std::size_t>(blocks));
        // The table's slots are neither added nor moved during this loop, which is what lets
        // threads use Find together. Each block writes to its own list.
        pool->For(blocks, 1, [&](int k) {
            std::vector<int>& fresh = m_fresh[static_cast<std::size_t>(k)];
            fresh.clear();
            ColliderRecord *x, *y;
            for (int i = k * kBlock, end = std::min(n, i + kBlock); i < end; ++i) {
                if (!TouchingPair(*dispatcher.getManifoldByIndexInternal(i), x, y)) continue;
                if (Pair* kept = m_touching.Find(Key(x, y)))
                    std::atomic_ref<std::uint32_t>(kept->seen).store(m_stamp, std::memory_order_relaxed);
                else
                    fresh.push_back(i);
            }
        });
        for (int k = 0; k < blocks; ++k)
            for (int i : m_fresh[static_cast<std::size_t>(k)]) {
                // Only the index was kept, so the pair is read again. A new pair held by two
                // manifolds comes by twice, and TryEmplace lets just the first one queue a
                // message.
                btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
                if (TouchingPair(*m, a, b)) Touching(*m, a, b);
            }
    } else {
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (TouchingPair(*m, a, b)) Touching(*m, a, b);
        }
    }
    // Pairs that stopped touching end in the order of their collider ids: the map's own order hangs on
    // the ids' values, which grow from scene to scene, so a replay would see the exits in another order.
    m_ended.clear();
    // Pairs are copied out because their slots are given up right away, while the messages have to
    // wait for the sort.
    m_touching.EraseIf([this](std::uint64_t key, const Pair& p) {
        if (p.seen == m_stamp) return false;
        m_ended.emplace_back(key, p);
        return true;
    });
    std::sort(m_ended.begin(), m_ended.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& e : m_ended) Ended(e.second);
}

void ContactTracker::Touching(btPersistentManifold& m, ColliderRecord* a, ColliderRecord* b) {
    auto [kept, fresh] = m_touching.TryEmplace(Key(a, b), Pair{a, b, m_stamp});
    kept->seen = m_stamp;
    // The pair is recorded before this test, so one that began unheard does not send a late begin
    // message.
    if (!fresh || !Listening(a->comp) || !Listening(b->comp)) return;
    // Points of all messages share one array. If 5 are queued already and this manifold has 4,
    // firstPoint is 5 and the message owns entries 5 to 8.
    ContactMessage msg{true, a->comp, b->comp, BodyOf(a), BodyOf(b), VelocityOf(a) - VelocityOf(b),
                       static_cast<std::uint32_t>(m_points.size()), 0};
    for (int k = 0; k < m.getNumContacts(); ++k) {
        const btManifoldPoint& p = m.getContactPoint(k);
        // The manifold's normal points from its second object to its first, that is from b to a.
        m_points.push_back(ContactPoint{ToVec(0.5f * (p.getPositionWorldOnA() + p.getPositionWorldOnB())),
                                        ToVec(p.m_normalWorldOnB), p.getDistance()});
        ++msg.pointCount;
    }
    m_contacts.push_back(msg);
}

void ContactTracker::Ended(const Pair& p) {
    if (!Listening(p.a->comp) || !Listening(p.b->comp)) return;
    m_contacts.push_back(ContactMessage{false, p.a->comp, p.b->comp, BodyOf(p.a), BodyOf(p.b),
                                        VelocityOf(p.a) - VelocityOf(p.b), 0, 0});
}

void ContactTracker::QueueJointBreak(FixedJoint& joint, float amount) { m_breaks.push_back(BreakMessage{&joint, amount}); }

// Calls `f` on every listening component of `go`, taking the list first (handlers may add components).
template <class F>
static void EachComponent(GameObject& go, std::vector<Ref<Component>>& scratch, F&& f) {
    // Holding references makes a component destroyed by an earlier handler come back null. The
    // list is shared by all deliveries, so one walk must finish before the next starts.
    scratch.clear();
    for (const auto& c : go.components()) scratch.emplace_back(c.get());
    for (auto& r : scratch)
        if (Component* c = r.Get(); c && c->awake() && !c->removed() && c->enabled()) f(*c);
}

void ContactTracker::Deliver() {
    std::vector<BreakMessage> breaks;
    std::vector<TriggerMessage> triggers;
    std::vector<ContactMessage> contacts;
    std::vector<ContactPoint> points;
    // The queues are emptied before any handler runs, so messages queued meanwhile wait for the
    // next call and cannot disturb these loops. Contacts and points move together to keep their
    // indices valid.
    breaks.swap(m_breaks);
    triggers.swap(m_triggers);
    contacts.swap(m_contacts);
    points.swap(m_points);
    for (const BreakMessage& m : breaks) {
        FixedJoint* j = m.joint.Get();
        if (!j) continue;
        GameObject& go = j->gameObject();
        EachComponent(go, m_recipients, [&](Component& c) { c.OnJointBreak(m.amount); });
        // The joint is removed only after its handlers have heard of the break, and is looked up
        // again because one of them may have destroyed it already.
        if (FixedJoint* still = m.joint.Get(); still && !still->removed()) still->scene().Destroy(still);
    }
    for (const TriggerMessage& m : triggers) DeliverTrigger(m);
    for (const ContactMessage& m : contacts) DeliverContact(m, points);
}

void ContactTracker::DeliverTrigger(const TriggerMessage& m) {
    Collider* trigger = m.trigger.Get();
    Collider* other = m.other.Get();
    // Checked again at delivery, since handlers of earlier messages may have asked for a removal
    // after this one was queued.
    if (!Listening(trigger) || !Listening(other)) return;
    auto send = [&](Collider& self, Rigidbody* selfBody, Collider& them) {
        auto call = [&](Component& c) {
            if (m.enter)
                c.OnTriggerEnter(them);
            else
                c.OnTriggerExit(them);
        };
        GameObject& own = self.gameObject();
        EachComponent(own, m_recipients, call);
        // A collider on a child object tells its own object first, then the body's. When both are
        // the same object, the test keeps it from hearing twice.
        if (selfBody && &selfBody->gameObject() != &own) EachComponent(selfBody->gameObject(), m_recipients, call);
    };
    send(*trigger, m.triggerBody.Get(), *other);
    // Handlers on the first side may have destroyed either collider, so both are resolved anew
    // before the second side is told.
    if (Collider* t = m.trigger.Get(); t && (other = m.other.Get())) send(*other, m.otherBody.Get(), *t);
}

void ContactTracker::DeliverContact(const ContactMessage& m, const std::vector<ContactPoint>& points) {
    Collider* a = m.a.Get();
    Collider* b = m.b.Get();
    if (!Listening(a) || !Listening(b)) return;
    // If A moves at (3, 0, 0) towards a static B, A is told (-3, 0, 0) and B (3, 0, 0). The flip
    // likewise makes the normal point towards whichever side is being told.
    auto side = [&](Collider& self, Rigidbody* selfBody, Collider& them, Rigidbody* themBody, Vec3 relative, float flip) {
        Collision col;
        col.gameObject = themBody ? &themBody->gameObject() : &them.gameObject();
        col.collider = &them;
        col.rigidbody = themBody;
        col.thisCollider = &self;
        col.relativeVelocity = relative;
        col.contacts.reserve(m.pointCount);
        for (std::uint32_t k = 0; k < m.pointCount; ++k) {
            // Copied, because the other side needs the same point with the opposite normal.
            ContactPoint p = points[m.firstPoint + k];
            p.normal *= flip;
            col.contacts.push_back(p);
        }
        auto call = [&](Component& c) {
            if (m.begin)
                c.OnCollisionEnter(col);
            else
                c.OnCollisionExit(col);
        };
        GameObject& own = self.gameObject();
        EachComponent(own, m_recipients, call);
        if (selfBody && &selfBody->gameObject() != &own) EachComponent(selfBody->gameObject(), m_recipients, call);
    };
    // relative is A's velocity minus B's; each side is told the other's velocity relative to itself.
    side(*a, m.bodyA.Get(), *b, m.bodyB.Get(), -m.relative, 1.0f);
    a = m.a.Get();
    b = m.b.Get();
    if (a && b) side(*b, m.bodyB.Get(), *a, m.bodyA.Get(), m.relative, -1.0f);
}

}  // namespace eng
