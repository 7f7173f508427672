/*
 * Keeps the parent and child links of scene objects and converts between local and world
 * placement. World values are worked out by walking up the parent chain on each request, so moving
 * a parent needs no update of its descendants. The world setters go the other way, turning a world
 * value into a local one through the parent.
 */
#include "platform/core/Transform.h"

#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace eng {

// Closes gaps in one pass and renumbers the slots, so each child's m_slot matches its place again.
// From A, null, C, the child C moves from slot 2 to 1 and the list shrinks to two.
void Transform::Compact() const {
    if (m_gaps == 0) return;
    std::uint32_t to = 0;
    for (Transform* c : m_children)
        if (c) {
            c->m_slot = to;
            m_children[to++] = c;
        }
    m_children.resize(to);
    m_gaps = 0;
}

Transform* Transform::GetChild(int index) const {
    Compact();
    assert(index >= 0 && index < childCount() && "child index out of range");
    return m_children[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : children())
        if (c->gameObject().name == name) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) return 0;
    // Compacting can rewrite m_slot, so it must come before the read; otherwise detached siblings
    // would still be counted.
    m_parent->Compact();
    return static_cast<int>(m_slot);
}

void Transform::DetachFromParent() {
    if (!m_parent) return;
    Transform& p = *m_parent;
    assert(m_slot < p.m_children.size() && p.m_children[m_slot] == this && "child not at its slot");
    p.m_children[m_slot] = nullptr;
    // Compacts once more than half the places are empty: in a list of five, the second departure
    // gives 4 > 5 and leaves the gaps, the third gives 6 > 5 and closes them.
    if (++p.m_gaps * 2 > p.m_children.size()) p.Compact();
    m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    assert(!(parent && parent->IsChildOf(*this)) && "SetParent would make a cycle");
    assert(!(parent && &parent->gameObject().scene() != &gameObject().scene()) &&
           "SetParent across scenes (templates and the running scene) is not allowed");
    // Activity and world placement depend on the parent chain, so they are read before the link
    // changes.
    const bool wasActive = gameObject().activeInHierarchy();
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    DetachFromParent();
    m_parent = parent;
    if (parent) {
        m_slot = static_cast<std::uint32_t>(parent->m_children.size());
        parent->m_children.push_back(this);
    }
    if (worldPositionStays) {
        if (parent) {
            const Quat pr = parent->rotation();
            const Vec3 ps = parent->lossyScale();
            m_localPosition = parent->InverseTransformPoint(wp);
            m_localRotation = glm::normalize(glm::inverse(pr) * wr);
            // Divides out the parent's scale per axis: world 6 under parent 2 gives local 3. Where
            // the parent's scale is 0, the world scale is stored undivided.
            m_localScale = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            m_localPosition = wp;
            m_localRotation = wr;
            m_localScale = ws;
        }
    }
    Touch();
    gameObject().OnParentChanged(wasActive);
}

void Transform::SetLocalPosition(Vec3 p) {
    m_localPosition = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    m_localRotation = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    m_localScale = s;
    Touch();
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
             glm::scale(Mat4(1.0f), m_localScale);
    return m_parent ? m_parent->localToWorldMatrix() * m : m;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

Quat Transform::rotation() const {
    return m_parent ? glm::normalize(m_parent->rotation() * m_localRotation) : m_localRotation;
}

Vec3 Transform::lossyScale() const { return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale; }

Vec3 Transform::TransformPoint(Vec3 p) const {
    const Vec3 local = m_localPosition + m_localRotation * (m_localScale * p);
    return m_parent ? m_parent->TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    // Undoes TransformPoint from the outermost ancestor inwards: position, then rotation, then
    // scale. With no parent or rotation, position x 1 and scale 2, x 5 becomes (5 - 1) / 2 = 2. An
    // axis with zero scale gives 0.
    const Vec3 inParent = m_parent ? m_parent->InverseTransformPoint(p) : p;
    const Vec3 d = glm::inverse(m_localRotation) * (inParent - m_localPosition);
    return Vec3(m_localScale.x != 0 ? d.x / m_localScale.x : 0.0f, m_localScale.y != 0 ? d.y / m_localScale.y : 0.0f,
                m_localScale.z != 0 ? d.z / m_localScale.z : 0.0f);
}

void Transform::SetPosition(Vec3 p) {
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(Quat q) {
    q = glm::normalize(q);
    m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->rotation()) * q) : q;
    Touch();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetWorldFromSystem(Vec3 p, Quat q) {
    // Both setters raise the version, so the old count is put back afterwards.
    const std::uint32_t v = m_version;
    SetPositionAndRotation(p, q);
    m_version = v;
}

void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
    const Quat q = EulerToQuat(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(m_localRotation * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
    // A nearly zero axis has no usable direction to normalize, so the rotation stays as it is.
    if (glm::length(axis) < 1e-8f) return;
    const Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (relativeTo == Space::Self)
        SetLocalRotation(m_localRotation * q);
    else
        SetRotation(q * rotation());
}

void Transform::Translate(Vec3 offset, Space relativeTo) {
    // A Self offset is rotated but not scaled, so its length is in world units.
    SetPosition(position() + (relativeTo == Space::Self ? rotation() * offset : offset));
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) { SetRotation(LookRotation(worldPoint - position(), worldUp)); }

}  // namespace eng
