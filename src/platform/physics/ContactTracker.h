#pragma once

// Follows which collider pairs touch and which colliders triggers overlap, from Bullet's contact
// manifolds after each step, and queues the begin/end and enter/exit messages. Physics-internal.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/Ref.h"

class btCollisionDispatcher;
class btPersistentManifold;

namespace eng {

class Collider;
class Component;
class FixedJoint;
class Rigidbody;
class WorkerPool;
struct BodyRecord;
struct ColliderRecord;

class ContactTracker {
public:
    /// Walks the dispatcher's manifolds after one Bullet step and queues the changes. With a pool and
    /// at least `parallelFrom` manifolds, the pairs already touching are found side by side; the
    /// messages are the same either way.
    void Sweep(btCollisionDispatcher& dispatcher, WorkerPool* pool = nullptr, int parallelFrom = 0);
    /// Forgets pairs of records marked as orphans, in one pass (the triggers' overlaps are kept on the
    /// trigger records, all of which are in `colliders`).
    void ForgetOrphans(const std::vector<ColliderRecord*>& colliders);
    /// One trigger's overlaps found this step, sorted by collider id: queues an enter for each newcomer
    /// now and an exit for each collider that left after every trigger's enters (EndTriggerSweep).
    void TriggerOverlaps(ColliderRecord& trigger, const std::vector<ColliderRecord*>& found);
    void EndTriggerSweep();
    /// Forgets the touching pairs of these colliders, without messages.
    void ForgetTouching(const std::vector<const ColliderRecord*>& colliders);
    void Clear();

    void QueueJointBreak(FixedJoint& joint, float amount);
    bool HasMessages() const { return !m_breaks.empty() || !m_triggers.empty() || !m_contacts.empty(); }
    /// Delivers the queued messages: joint breaks, trigger enter/exit, collision enter/exit.
    void Deliver();

    int touchingCount() const { return static_cast<int>(m_touching.size()); }
    int overlapCount() const { return m_overlapCount; }

    struct Pair {
        ColliderRecord* a;
        ColliderRecord* b;
        std::uint32_t seen;
    };
    /// Pairs that stopped touching in the last sweep.
    const std::vector<std::pair<std::uint64_t, Pair>>& ended() const { return m_ended; }

    /// The touching pairs by key, looked up for every contact manifold each step: one open-addressed
    /// array, so a lookup is one probe run in one place and a pass over all of them reads it in order.
    class PairTable {
    public:
        /// The pair kept under `key`, and whether it was added now (as `pair`).
        std::pair<Pair*, bool> TryEmplace(std::uint64_t key, const Pair& pair);
        /// The pair kept under `key`, or null. Reads only: threads may look at once while none adds.
        Pair* Find(std::uint64_t key);
        /// Drops every pair for which f(key, pair) is true.
        template <class F>
        void EraseIf(F&& f) {
            for (Slot& s : m_slots)
                if (s.key < kGone && f(s.key, s.pair)) {
                    s.key = kGone;
                    --m_used;
                    ++m_gone;
                }
        }
        std::size_t size() const { return m_used; }
        void clear();

    private:
        // Keys put the smaller of two distinct ids first, so they never reach these two.
        static constexpr std::uint64_t kEmpty = ~0ull, kGone = ~0ull - 1;
        struct Slot {
            std::uint64_t key;
            Pair pair;
        };
        void Rehash(std::size_t capacity);
        std::vector<Slot> m_slots;
        std::size_t m_used = 0, m_gone = 0;
    };

private:
    struct ContactMessage {
        bool begin;
        Ref<Collider> a, b;
        Ref<Rigidbody> bodyA, bodyB;
        Vec3 relative;  ///< velocity of a relative to b
        std::uint32_t firstPoint, pointCount;
    };
    struct TriggerMessage {
        bool enter;
        Ref<Collider> trigger, other;
        Ref<Rigidbody> triggerBody, otherBody;
    };
    struct BreakMessage {
        Ref<FixedJoint> joint;
        float amount;
    };

    void Touching(btPersistentManifold& m, ColliderRecord* a, ColliderRecord* b);
    void Ended(const Pair& p);
    void DeliverTrigger(const TriggerMessage& m);
    void DeliverContact(const ContactMessage& m, const std::vector<ContactPoint>& points);

    PairTable m_touching;
    std::vector<std::pair<std::uint64_t, Pair>> m_ended;  // scratch of Sweep
    std::vector<std::vector<int>> m_fresh;                // scratch of Sweep: manifolds of new pairs
    int m_overlapCount = 0;
    std::vector<TriggerMessage> m_exits;  ///< this step's trigger exits, queued after the enters
    std::uint32_t m_stamp = 0;
    std::vector<ContactMessage> m_contacts;
    std::vector<TriggerMessage> m_triggers;
    std::vector<BreakMessage> m_breaks;
    std::vector<ContactPoint> m_points;
    std::vector<Ref<Component>> m_recipients;  // scratch
};

}  // namespace eng
