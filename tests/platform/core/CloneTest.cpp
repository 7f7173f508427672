// Instantiating templates: deep copies, remapped references, run-time edits of a template.
#include <gtest/gtest.h>

#include "platform/core/Reflect.h"
#include "platform/core/World.h"

namespace {

// Copies an object tree from the template store into a scene, and reads and writes fields by name
// through the type registry. Holder has the kinds of reference a copy must tell apart: to an
// object or component inside the tree, to an object outside it, and both again within a vector of
// Link structs. Link and Holder describe their fields in Reflect, and Holder is registered before
// the tests run. One test edits the template between two copies; the other loads and saves a
// single field.
struct Link {
    eng::Ref<eng::GameObject> target;
    float weight = 1;
    static void Reflect(eng::StructBuilder<Link>& t) { t.Field("target", &Link::target).Field("weight", &Link::weight); }
};

class Holder : public eng::Component {
public:
    float power = 1;
    eng::Ref<eng::GameObject> self;     // points inside the template
    eng::Ref<eng::GameObject> outside;  // points at a scene object
    eng::Ref<Holder> peer;              // component reference inside the template
    std::vector<Link> links;
    // The template's own count stays 0, so a 1 in the copy comes from the copy's own Awake.
    int woke = 0;
    void Awake() override { ++woke; }
    static void Reflect(eng::TypeBuilder<Holder>& t) {
        t.Field("power", &Holder::power)
            .Field("self", &Holder::self)
            .Field("outside", &Holder::outside)
            .Field("peer", &Holder::peer)
            .Field("links", &Holder::links);
    }
};

struct Registered {
    Registered() { eng::TypeRegistry::Instance().Add<Holder>("CloneHolder"); }
};
const Registered kRegistered;

TEST(Clone, CopiesRemapInternalReferencesAndKeepOutsideOnes) {
    eng::World world;
    auto* outside = world.scene().CreateObject("ground");
    // Template: root with a child; the root's holder points at the child and at the child's holder.
    eng::Scene& store = world.templates();
    auto* root = store.CreateObject("charge");
    auto* child = store.CreateObject("fuse", &root->transform());
    child->transform().SetLocalPosition({0, 1, 0});
    auto* h = root->AddComponent<Holder>();
    auto* ch = child->AddComponent<Holder>();
    h->self = child;
    h->outside = outside;
    h->peer = ch;
    // One vector mixes an inside and an outside target, so the choice to remap has to be made for
    // each element.
    h->links = {Link{child, 2}, Link{outside, 3}};
    EXPECT_EQ(h->woke, 0) << "templates never wake";

    auto* copy = world.Instantiate(*root, {5, 0, 0}, eng::QuatIdentity());
    auto* hc = copy->GetComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    ASSERT_EQ(copy->transform().childCount(), 1);
    eng::GameObject* fuse = &copy->transform().GetChild(0)->gameObject();
    // fuse is the copy's own child. A reference copied as it stood would still give the template's
    // child here.
    EXPECT_EQ(hc->self.Get(), fuse);
    EXPECT_EQ(hc->peer.Get(), fuse->GetComponent<Holder>());
    EXPECT_EQ(hc->outside.Get(), outside);
    EXPECT_EQ(hc->links[0].target.Get(), fuse);
    EXPECT_EQ(hc->links[1].target.Get(), outside);
    EXPECT_EQ(hc->woke, 1);
    // The root is placed at (5, 0, 0) without rotation and the child keeps its local offset (0, 1,
    // 0), so its world position is (5, 1, 0).
    EXPECT_NEAR(fuse->transform().position().y, 1.0f, 1e-6f);
    EXPECT_NEAR(fuse->transform().position().x, 5.0f, 1e-6f);
    EXPECT_EQ(&copy->scene(), &world.scene());

    // A template edited at run time: later copies carry the change, earlier ones keep theirs.
    h->power = 42;
    auto* second = world.Instantiate(*root, {0, 0, 0}, eng::QuatIdentity());
    EXPECT_EQ(second->GetComponent<Holder>()->power, 42);
    EXPECT_EQ(hc->power, 1);
}

TEST(Clone, FieldsReadAndWriteThroughTheRegistry) {
    eng::World world;
    auto* go = world.scene().CreateObject("x");
    auto* h = go->AddComponent<Holder>();
    const eng::TypeInfo* type = h->type();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, "CloneHolder");
    const eng::FieldInfo* power = type->FindField("power");
    ASSERT_NE(power, nullptr);
    // Resolves nothing, which is enough for a plain number field; it is here to catch the message
    // that load reports through Error.
    struct NoRefs : eng::LoadContext {
        std::string error;
        eng::GameObject* ResolveLocal(const std::string&) override { return nullptr; }
        eng::GameObject* ResolveTemplate(const std::string&) override { return nullptr; }
        eng::MaterialPtr ResolveMaterial(const std::string&) override { return nullptr; }
        void Error(const std::string& m) override { error = m; }
    } ctx;
    EXPECT_TRUE(power->load(static_cast<eng::Component*>(h), 2.5, ctx));
    EXPECT_EQ(h->power, 2.5f);
    // 2.5 is exact in binary, so it survives the trip through float and compares equal; 0.1 would
    // not.
    EXPECT_EQ(power->save(static_cast<eng::Component*>(h)), eng::Json(2.5));
    EXPECT_FALSE(power->load(static_cast<eng::Component*>(h), "fast", ctx));
    EXPECT_EQ(ctx.error, "expected a number");
    EXPECT_EQ(h->power, 2.5f) << "a refused value leaves the field as it was";
}

}  // namespace
