// Placement: local and world values, re-parenting, turning about local axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/core/World.h"

namespace {

void ExpectNear(eng::Vec3 a, eng::Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct Fixture : ::testing::Test {
    eng::World world;
    eng::GameObject* parent = world.scene().CreateObject("parent");
    eng::GameObject* child = world.scene().CreateObject("child");
    void SetUp() override {
        parent->transform().SetLocalPosition({10, 0, 0});
        parent->transform().SetLocalEulerAngles({0, 90, 0});
        parent->transform().SetLocalScale({2, 2, 2});
        child->transform().SetLocalPosition({1, 1, 1});
    }
};

TEST_F(Fixture, ReparentingKeepsOrResetsWorldPlacement) {
    child->transform().SetParent(&parent->transform(), true);
    ExpectNear(child->transform().position(), {1, 1, 1});
    ExpectNear(child->transform().lossyScale(), {1, 1, 1});
    // Turned 90 degrees about y, scaled 2: world (1,1,1) is local ((1-10)/2 ... ) in the parent.
    ExpectNear(child->transform().localPosition(), {-0.5f, 0.5f, -4.5f});

    auto* other = world.scene().CreateObject("other");
    other->transform().SetLocalPosition({1, 1, 1});
    other->transform().SetParent(&parent->transform(), false);
    ExpectNear(other->transform().localPosition(), {1, 1, 1});
    // Local (1,1,1) scaled by 2 and turned: x' = z*2, z' = -x*2, then moved by 10 in x.
    ExpectNear(other->transform().position(), {12, 2, -2});
    other->transform().SetParent(nullptr, true);
    ExpectNear(other->transform().position(), {12, 2, -2});
    EXPECT_EQ(parent->transform().childCount(), 1);
}

TEST_F(Fixture, TurningAboutLocalAndWorldAxes) {
    eng::Transform& t = child->transform();
    t.Rotate({0, 90, 0});  // yaw right: forward goes to +x
    ExpectNear(t.forward(), {1, 0, 0});
    t.Rotate({90, 0, 0});  // pitch about the local right axis (now -z): forward goes down
    ExpectNear(t.forward(), {0, -1, 0});
    t.SetRotation(eng::QuatIdentity());
    t.Rotate({0, 0, 1}, 90, eng::Space::World);
    ExpectNear(t.right(), {0, 1, 0});
}

TEST_F(Fixture, EulerAnglesRoundTripInZeroTo360) {
    const eng::Vec3 cases[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 0}, {45, 135, 300}};
    for (eng::Vec3 e : cases) {
        child->transform().SetEulerAngles(e);
        ExpectNear(child->transform().eulerAngles(), e, 1e-2f);
    }
    child->transform().SetEulerAngles({-10, 0, 0});
    ExpectNear(child->transform().eulerAngles(), {350, 0, 0}, 1e-2f);
}

TEST_F(Fixture, InactiveParentMakesReparentedChildInactive) {
    parent->SetActive(false);
    child->transform().SetParent(&parent->transform());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
}

// Children leave their parent in any order (moved elsewhere, destroyed, destroyed in a batch of one
// frame) and come back at the end: the parent's list, each child's index in it, lookups by index and
// by name all follow a plain list kept alongside, after every change.
TEST(TransformChildrenTest, ListKeepsItsOrderAsChildrenLeaveAndReturn) {
    struct Case {
        int children;
        int changes;
        unsigned seed;
    };
    for (const Case& k : {Case{3, 40, 1}, Case{40, 300, 2}, Case{200, 600, 3}, Case{200, 600, 4}}) {
        SCOPED_TRACE("children " + std::to_string(k.children) + ", seed " + std::to_string(k.seed));
        eng::World world;
        eng::Scene& scene = world.scene();
        eng::GameObject* parent = scene.CreateObject("parent");
        eng::GameObject* elsewhere = scene.CreateObject("elsewhere");
        std::vector<eng::GameObject*> model, away;
        int made = 0;
        auto make = [&] {
            eng::GameObject* go = scene.CreateObject("c" + std::to_string(made++), &parent->transform());
            model.push_back(go);
        };
        for (int i = 0; i < k.children; ++i) make();
        std::mt19937 rng(k.seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        auto check = [&] {
            // A look by index first, before anything else closes the gaps.
            if (!model.empty()) {
                const int last = static_cast<int>(model.size()) - 1;
                ASSERT_EQ(parent->transform().GetChild(last), &model.back()->transform());
            }
            const auto& list = parent->transform().children();
            ASSERT_EQ(list.size(), model.size());
            ASSERT_EQ(parent->transform().childCount(), static_cast<int>(model.size()));
            for (std::size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(list[i], &model[i]->transform()) << "at " << i;
                ASSERT_EQ(model[i]->transform().GetSiblingIndex(), static_cast<int>(i));
                ASSERT_EQ(parent->transform().GetChild(static_cast<int>(i)), &model[i]->transform());
            }
            if (!model.empty()) {
                eng::GameObject* some = model[pick(model.size())];
                ASSERT_EQ(parent->transform().Find(some->name), &some->transform());
            }
            for (eng::GameObject* go : away) ASSERT_EQ(parent->transform().Find(go->name), nullptr);
        };
        for (int step = 0; step < k.changes; ++step) {
            const unsigned what = rng() % 6;
            if (what == 0 || model.empty()) {
                if (!away.empty() && rng() % 2) {  // one that left comes back, at the end
                    const std::size_t i = pick(away.size());
                    away[i]->transform().SetParent(&parent->transform());
                    model.push_back(away[i]);
                    away.erase(away.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    make();
                }
            } else if (what == 1) {  // moved under another object
                const std::size_t i = pick(model.size());
                model[i]->transform().SetParent(&elsewhere->transform());
                away.push_back(model[i]);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (what == 2) {  // destroyed at once
                const std::size_t i = pick(model.size());
                scene.DestroyImmediate(model[i]);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (what == 3) {
                // A batch destroyed at the end of a frame, the list not looked at in between.
                const std::size_t n = 1 + pick(std::min<std::size_t>(model.size(), 30));
                for (std::size_t j = 0; j < n; ++j) {
                    const std::size_t i = pick(model.size());
                    scene.Destroy(model[i]);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
                }
                world.Frame(0.02f);
            } else {  // several moved away one after another without a look at the list
                const std::size_t n = 1 + pick(model.size());
                for (std::size_t j = 0; j < n && !model.empty(); ++j) {
                    const std::size_t i = pick(model.size());
                    model[i]->transform().SetParent(nullptr);
                    away.push_back(model[i]);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            check();
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
