#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/MathTypes.h"

namespace eng {

class GameObject;

/// Which frame a turn or a move is expressed in.
enum class Space { Self, World };

/// Placement of a scene object: local position, rotation and scale relative to its parent, with the
/// world values derived on request. Owned by its GameObject.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *m_owner; }

    // Hierarchy
    Transform* parent() const { return m_parent; }
    /// Re-parents under `parent` (null: scene root). With `worldPositionStays` the world placement is
    /// kept and the local values recomputed; without it the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const {
        Compact();
        return m_children;
    }
    int childCount() const {
        Compact();
        return static_cast<int>(m_children.size());
    }
    Transform* GetChild(int index) const;
    /// Direct child by name, or null.
    Transform* Find(std::string_view name) const;
    /// True when this is `other` or lies below it.
    bool IsChildOf(const Transform& other) const;
    Transform& root();
    int GetSiblingIndex() const;

    // Local placement
    Vec3 localPosition() const { return m_localPosition; }
    Quat localRotation() const { return m_localRotation; }
    Vec3 localScale() const { return m_localScale; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return QuatToEuler(m_localRotation); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }

    // World placement
    Vec3 position() const;
    Quat rotation() const;
    /// World scale as the product of the local scales up the hierarchy (rotations ignored).
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(EulerToQuat(degrees)); }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    /// Turns by Euler angles (degrees) about the local axes (Space::Self) or the world axes.
    void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
    /// Turns by `degrees` about `axis`, expressed in local or world axes.
    void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);
    void Translate(Vec3 offset, Space relativeTo = Space::Self);
    /// Turns the forward axis towards a world point.
    void LookAt(Vec3 worldPoint, Vec3 worldUp = kUp);

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

    /// Counts changes made to this transform's own local values (not its parents'); systems that mirror
    /// placements (physics) compare it with the value they last wrote.
    std::uint32_t version() const { return m_version; }
    /// Sets placement without counting it as an outside change (used by systems writing back).
    void SetWorldFromSystem(Vec3 p, Quat q);

private:
    friend class GameObject;
    friend class Scene;
    void DetachFromParent();
    /// Closes the gaps detached children left in the list, keeping the order of the rest.
    void Compact() const;
    void ClearChildren() {
        m_children.clear();
        m_gaps = 0;
    }
    void Touch() { ++m_version; }

    GameObject* m_owner;
    Transform* m_parent = nullptr;
    // A child leaving marks its place empty (its slot says where) and the list closes up on the next
    // look at it, or once it is half empty: a structure losing many blocks in one frame pays for one
    // pass over its list, not one per block.
    mutable std::vector<Transform*> m_children;
    mutable std::uint32_t m_gaps = 0;
    std::uint32_t m_slot = 0;  ///< index in the parent's list
    Vec3 m_localPosition{0.0f};
    Quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 m_localScale{1.0f};
    std::uint32_t m_version = 0;
};

}  // namespace eng
