#include "platform/physics/ShapeFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/SphereCollider.h"

namespace eng {

namespace {

constexpr std::size_t kMaxHullPoints = 4096;

bool Finite(float f) { return std::isfinite(f); }

// Faces of a hull as a triangle list (fan per face, counter-clockwise seen from outside).
std::vector<Vec3> HullTriangles(const btConvexHullComputer& hull) {
    std::vector<Vec3> tri;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        std::vector<int> ring;
        const btConvexHullComputer::Edge* e = first;
        do {
            ring.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != first && ring.size() < 1024);
        for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
            tri.push_back(ToVec(hull.vertices[ring[0]]));
            tri.push_back(ToVec(hull.vertices[ring[i]]));
            tri.push_back(ToVec(hull.vertices[ring[i + 1]]));
        }
    }
    return tri;
}

// A hull's faces and edges, which let Bullet find a whole contact patch between two hulls in one step
// (clipping one against the other) rather than one point per step from GJK: piles of pieces then stop
// jittering and come to rest. Made once per recipe and shared by every hull made from it.
using SharedFaces = std::shared_ptr<const btConvexPolyhedron>;

SharedFaces MakeFaces(const std::vector<btVector3>& points) {
    // Bullet keeps a hull's faces in a member only the shape classes reach: make them on a scratch
    // hull and take them over.
    struct Scratch : btConvexHullShape {
        using btConvexHullShape::btConvexHullShape;
        btConvexPolyhedron* Take() {
            if (!initializePolyhedralFeatures()) return nullptr;
            btConvexPolyhedron* faces = m_polyhedron;
            m_polyhedron = nullptr;
            return faces;
        }
    };
    Scratch scratch(&points[0].x(), static_cast<int>(points.size()), sizeof(btVector3));
    btConvexPolyhedron* faces = scratch.Take();
    if (!faces) return nullptr;
    return SharedFaces(faces, [](const btConvexPolyhedron* f) {
        f->~btConvexPolyhedron();
        btAlignedFree(const_cast<btConvexPolyhedron*>(f));
    });
}

// A hull whose bounds hug its points at every turn. Bullet's hull turns the box around its points
// with it, which at 45 degrees is up to 1.7 times as wide on an axis: in a heap of flying pieces the
// broadphase then pairs each piece with two dozen neighbours it cannot touch, and finds those pairs
// again every step.
class TightHull : public btConvexHullShape {
public:
    explicit TightHull(const std::vector<btVector3>& points)
        : btConvexHullShape(&points[0].x(), static_cast<int>(points.size()), sizeof(btVector3)) {
        Bound(btMatrix3x3::getIdentity(), m_lo, m_hi);
    }
    void setLocalScaling(const btVector3& scaling) override {
        btConvexHullShape::setLocalScaling(scaling);
        Bound(btMatrix3x3::getIdentity(), m_lo, m_hi);
    }
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        // The unturned box is asked for on every pair the broadphase gives (to test the shapes' own
        // boxes against each other): kept from when the points were set.
        const btMatrix3x3& r = t.getBasis();
        btVector3 lo = m_lo, hi = m_hi;
        if (!(r[0] == btVector3(1, 0, 0) && r[1] == btVector3(0, 1, 0) && r[2] == btVector3(0, 0, 1)))
            Bound(r, lo, hi);
        const btVector3 margin(getMargin(), getMargin(), getMargin());
        aabbMin = t.getOrigin() + lo - margin;
        aabbMax = t.getOrigin() + hi + margin;
    }

private:
    // The box around the scaled points turned by `r`, margin left out.
    void Bound(const btMatrix3x3& r, btVector3& lo, btVector3& hi) const {
        const btVector3 scale = getLocalScaling();
        const btVector3* points = getUnscaledPoints();
        lo.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        hi = -lo;
        for (int i = 0; i < getNumPoints(); ++i) {
            const btVector3 p = r * (points[i] * scale);
            lo.setMin(p);
            hi.setMax(p);
        }
    }

    btVector3 m_lo, m_hi;  ///< the unturned box, margin left out
};

// A hull shape whose faces are shared with the other hulls of its recipe.
class FacedHull final : public TightHull {
public:
    FacedHull(const std::vector<btVector3>& points, SharedFaces faces)
        : TightHull(points), m_faces(std::move(faces)) {
        m_polyhedron = const_cast<btConvexPolyhedron*>(m_faces.get());
    }
    ~FacedHull() override { m_polyhedron = nullptr; }  // the shared faces are not the base's to free
    // The shared faces are never rebuilt or overwritten through one of their users.
    bool initializePolyhedralFeatures(int) override { return m_polyhedron != nullptr; }
    void setPolyhedralFeatures(btConvexPolyhedron&) override {}

private:
    SharedFaces m_faces;
};

// What a hull shape is made from: its points (shrunk by the margin), margin, frame and mass.
struct HullRecipe {
    std::vector<Vec3> source;  ///< the collider's points it was made from
    Vec3 scale{1.0f};
    bool principal = false;
    std::vector<btVector3> points;
    float margin = 0.001f;
    btTransform shapeInLeaf = btTransform::getIdentity();
    MassProperties props;
    SharedFaces faces;
};

bool MakeHull(const ConvexCollider& c, Vec3 scale, bool principal, HullRecipe& out, std::string& error) {
    std::vector<Vec3> pts;
    pts.reserve(c.points.size());
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& p : c.points) {
        if (!IsFinite(p)) {
            error = "a convex collider point is not finite";
            return false;
        }
        pts.push_back(p * scale);
        lo = glm::min(lo, pts.back());
        hi = glm::max(hi, pts.back());
    }
    // Mass properties from the true hull.
    btConvexHullComputer full;
    full.compute(&pts[0].x, sizeof(Vec3), static_cast<int>(pts.size()), 0.0f, 0.0f);
    MassProperties props = MassProperties::Mesh(HullTriangles(full));
    const Vec3 extent = glm::max(hi - lo, Vec3(2.0f * ShapeFactory::kMinHalfExtent));
    if (!(props.volume > 1e-6f * extent.x * extent.y * extent.z)) {
        // Flat or degenerate point sets: treat the bounds as the solid.
        props = MassProperties::Box(extent);
        props.centroid = 0.5f * (lo + hi);
    }
    Quat frame = QuatIdentity();
    Vec3 origin(0.0f);
    if (principal) {
        Vec3 moments;
        PrincipalAxes(props.inertia, frame, moments);
        origin = props.centroid;
        const glm::mat3 inv = glm::transpose(glm::mat3_cast(frame));
        for (Vec3& p : pts) p = inv * (p - origin);
        props.inertia = glm::mat3(0.0f);
        props.inertia[0][0] = moments.x;
        props.inertia[1][1] = moments.y;
        props.inertia[2][2] = moments.z;
        props.centroid = Vec3(0.0f);
    }
    // Bullet puts its margin outside the hull: shrink the hull by the margin so the surface stays put.
    const float margin = std::min(ShapeFactory::kMaxMargin, 0.1f * std::min({extent.x, extent.y, extent.z}));
    btConvexHullComputer shrunk;
    const float applied = shrunk.compute(&pts[0].x, sizeof(Vec3), static_cast<int>(pts.size()), margin, 0.25f);
    out.source = c.points;
    out.scale = scale;
    out.principal = principal;
    if (applied > 0.0f && shrunk.vertices.size() >= 4) {
        out.points.assign(&shrunk.vertices[0], &shrunk.vertices[0] + shrunk.vertices.size());
        out.margin = applied;
    } else {
        for (const Vec3& p : pts) out.points.push_back(ToBt(p));
        out.margin = 0.001f;
    }
    out.shapeInLeaf = ToBt(origin, frame);
    out.props = props;
    return true;
}

std::unordered_map<std::uint64_t, HullRecipe>& HullCache() {
    thread_local std::unordered_map<std::uint64_t, HullRecipe> cache;
    return cache;
}

bool BuildHull(const ConvexCollider& c, Vec3 scale, bool principal, LeafShape& out, std::string& error, bool faces) {
    if (c.points.empty()) {
        error = "a convex collider needs points";
        return false;
    }
    if (c.points.size() > kMaxHullPoints) {
        error = "a convex collider takes at most " + std::to_string(kMaxHullPoints) + " points";
        return false;
    }
    // Debris pieces of one template share their points: the hull work (two hull computations and the
    // mass properties) is done once per point set, scale and frame choice and remembered.
    std::uint64_t key = 1469598103934665603ull;
    auto mix = [&key](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 1099511628211ull;
    };
    mix(c.points.data(), c.points.size() * sizeof(Vec3));
    mix(&scale, sizeof(scale));
    mix(&principal, sizeof(principal));
    auto& cache = HullCache();
    auto found = cache.find(key);
    if (found == cache.end() || found->second.source != c.points || found->second.scale != scale ||
        found->second.principal != principal) {
        HullRecipe recipe;
        if (!MakeHull(c, scale, principal, recipe, error)) return false;
        if (cache.size() >= 4096) cache.clear();
        found = cache.insert_or_assign(key, std::move(recipe)).first;
    }
    HullRecipe& r = found->second;
    if (faces && !r.faces) r.faces = MakeFaces(r.points);
    btConvexHullShape* hull =
        r.faces ? static_cast<btConvexHullShape*>(new FacedHull(r.points, r.faces)) : new TightHull(r.points);
    hull->setMargin(r.margin);
    out.shape = hull;
    out.shapeInLeaf = r.shapeInLeaf;
    out.props = r.props;
    return true;
}

}  // namespace

void ShapeFactory::ForgetHulls() {
    // Swapped with an empty map: clear() would keep the bucket array of the largest size it reached.
    std::unordered_map<std::uint64_t, HullRecipe>().swap(HullCache());
}

std::size_t ShapeFactory::RememberedHulls() { return HullCache().size(); }

Vec3 ShapeFactory::ClampScale(Vec3 s) {
    auto one = [](float v) { return Finite(v) ? std::max(std::abs(v), kMinScale) : 1.0f; };
    return Vec3(one(s.x), one(s.y), one(s.z));
}

bool ShapeFactory::Build(const Collider& collider, Vec3 scale, bool principal, LeafShape& out, std::string& error,
                         bool faces) {
    out = LeafShape{};
    switch (collider.kind()) {
        case Collider::Kind::Box: {
            const auto& box = static_cast<const BoxCollider&>(collider);
            if (!IsFinite(box.size)) {
                error = "box size is not finite";
                return false;
            }
            const Vec3 half = glm::max(glm::abs(box.size) * scale * 0.5f, Vec3(kMinHalfExtent));
            auto* shape = new btBoxShape(ToBt(half));
            shape->setMargin(std::min(kMaxMargin, 0.2f * std::min({half.x, half.y, half.z})));
            out.shape = shape;
            out.props = MassProperties::Box(2.0f * half);
            return true;
        }
        case Collider::Kind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(collider);
            if (!Finite(sphere.radius)) {
                error = "sphere radius is not finite";
                return false;
            }
            const float r = std::max(std::abs(sphere.radius) * std::max({scale.x, scale.y, scale.z}), kMinHalfExtent);
            out.shape = new btSphereShape(r);
            out.props = MassProperties::Sphere(r);
            return true;
        }
        case Collider::Kind::Convex:
            return BuildHull(static_cast<const ConvexCollider&>(collider), scale, principal, out, error, faces);
    }
    error = "unknown collider kind";
    return false;
}

}  // namespace eng
