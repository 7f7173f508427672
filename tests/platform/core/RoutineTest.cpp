// Resumable routines and delayed calls under different time scales.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Reflect.h"
#include "platform/core/World.h"

namespace {

// Measures when suspended routines and delayed calls continue by stepping a World in frames of
// known length. Waiter's routines note a clock value around their waits, so the size of marks
// tells how far a routine got and the values tell when. StartRoutine runs a routine at once up to
// its first wait, and the world's frames carry it on from there. RoutineTest repeats its cases for
// several time scales; the plain tests cover frame waits, cancelling, the end of the owner, and
// the ranges of eng::Random.
class Waiter : public eng::Component {
public:
    // The unit depends on the writer: Ping and GameWait store game seconds, RealWait stores real
    // seconds, and Frames stores the frame number.
    std::vector<double> marks;  // game time at each step
    int calls = 0;
    void Ping() {
        ++calls;
        marks.push_back(world().time.time);
    }

    eng::Routine GameWait(float s) {
        marks.push_back(world().time.time);
        co_await eng::WaitSeconds{s};
        marks.push_back(world().time.time);
    }
    eng::Routine RealWait(float s) {
        marks.push_back(world().time.realtimeSinceStartup);
        co_await eng::WaitRealSeconds{s};
        marks.push_back(world().time.realtimeSinceStartup);
    }
    eng::Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            marks.push_back(static_cast<double>(world().time.frameCount));
            co_await eng::WaitNextFrame{};
        }
    }
    // The pointer is kept across the wait, so the vector must outlive the routine.
    eng::Routine EndOfFrame(std::vector<int>* order) {
        co_await eng::WaitEndOfFrame{};
        order->push_back(2);
    }

    // Invoke, IsInvoking and CancelInvoke take the method as a string, and this gives Ping that
    // name.
    static void Reflect(eng::TypeBuilder<Waiter>& t) { t.Op("Ping", &Waiter::Ping); }
};

struct Registered {
    Registered() { eng::TypeRegistry::Instance().Add<Waiter>("RoutineWaiter"); }
};
const Registered kRegistered;

class RoutineTest : public ::testing::TestWithParam<float> {
protected:
    eng::World world;
    // The initializer uses world, so world must stay declared above it.
    Waiter* w = world.scene().CreateObject("w")->AddComponent<Waiter>();
};

TEST_P(RoutineTest, GameSecondWaitsFollowTheTimeScale) {
    const float scale = GetParam();
    world.time.timeScale = scale;
    w->StartRoutine(w->GameWait(1.0f));
    ASSERT_EQ(w->marks.size(), 1u) << "the first step runs at once";
    world.RunFrames(30, 0.1f);  // 3 s of real time
    if (scale == 0.0f) {
        EXPECT_EQ(w->marks.size(), 1u) << "game time stands still at scale 0";
    } else {
        ASSERT_EQ(w->marks.size(), 2u);
        EXPECT_GE(w->marks[1], 1.0 - 1e-6);
        // At scale 0.5 each frame adds 0.05 s of game time, so the wait has to end between 1.0 and
        // 1.05; the tiny margins absorb rounding.
        EXPECT_LT(w->marks[1], 1.0 + 0.1 * scale + 1e-6) << "resumed in the first frame after the wait";
    }
}

TEST_P(RoutineTest, RealSecondWaitsIgnoreTheTimeScale) {
    world.time.timeScale = GetParam();
    w->StartRoutine(w->RealWait(0.5f));
    world.RunFrames(4, 0.1f);
    EXPECT_EQ(w->marks.size(), 1u);
    world.RunFrames(2, 0.1f);
    ASSERT_EQ(w->marks.size(), 2u);
    // The value can be this exact because real time here advances by the frame lengths passed in,
    // not by the machine's clock: the fifth frame of 0.1 s ends the wait.
    EXPECT_NEAR(w->marks[1], 0.5, 1e-6);
}

TEST_P(RoutineTest, DelayedCallsRunAfterGameSeconds) {
    const float scale = GetParam();
    world.time.timeScale = scale;
    w->Invoke("Ping", 0.5f);
    EXPECT_TRUE(w->IsInvoking("Ping"));
    // Even at scale 0.5 this gives 1 s of game time, twice the delay; a count of 1 therefore also
    // shows that the call does not repeat.
    world.RunFrames(20, 0.1f);
    if (scale == 0.0f) {
        EXPECT_EQ(w->calls, 0);
        EXPECT_TRUE(w->IsInvoking("Ping"));
    } else {
        EXPECT_EQ(w->calls, 1);
        EXPECT_GE(w->marks[0], 0.5 - 1e-6);
        EXPECT_FALSE(w->IsInvoking("Ping"));
    }
}

INSTANTIATE_TEST_SUITE_P(TimeScales, RoutineTest, ::testing::Values(0.0f, 0.5f, 1.0f));

TEST(Routines, NextFrameWaitsResumeOncePerFrameAndEndWithTheirOwner) {
    eng::World world;
    auto* go = world.scene().CreateObject("w");
    auto* w = go->AddComponent<Waiter>();
    // With 100 waits the routine is still suspended when its owner is destroyed, so an empty
    // routine count cannot come from it having finished.
    w->StartRoutine(w->Frames(100));
    world.RunFrames(3, 0.01f);
    // Started before frame 0, then resumed once in each of frames 0, 1 and 2.
    EXPECT_EQ(w->marks, (std::vector<double>{0, 0, 1, 2}));
    world.scene().Destroy(go);
    world.Frame(0.01f);
    EXPECT_EQ(world.routineCount(), 0u) << "routines end with their component";
}

TEST(Routines, EndOfFrameRunsAfterLateUpdate) {
    struct Late : eng::Component {
        std::vector<int>* order;
        void LateUpdate() override { order->push_back(1); }
    };
    eng::World world;
    std::vector<int> order;
    auto* go = world.scene().CreateObject("w");
    go->AddComponent<Late>()->order = &order;
    auto* w = go->AddComponent<Waiter>();
    world.Frame(0.01f);
    // The frame before already ran LateUpdate once and left a 1 behind.
    order.clear();
    w->StartRoutine(w->EndOfFrame(&order));
    world.Frame(0.01f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Routines, StopRoutineAndCancelInvoke) {
    eng::World world;
    auto* w = world.scene().CreateObject("w")->AddComponent<Waiter>();
    const int id = w->StartRoutine(w->GameWait(0.1f));
    w->StopRoutine(id);
    w->Invoke("Ping", 0.1f);
    w->CancelInvoke("Ping");
    world.RunFrames(5, 0.1f);
    // The one mark comes from the step that StartRoutine ran at once; the mark after the wait must
    // not follow.
    EXPECT_EQ(w->marks.size(), 1u);
    EXPECT_EQ(w->calls, 0);
}

TEST(Random, RangesFollowTheirEndRules) {
    eng::Random r(7);
    bool sawZero = false, sawOne = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.Range(0, 2);
        ASSERT_TRUE(v == 0 || v == 1) << "integer ranges exclude the upper end";
        sawZero |= v == 0;
        sawOne |= v == 1;
        const float f = r.Range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        // The float range may return its upper end, unlike the integer one, hence LE and not LT.
        ASSERT_LE(f, 3.0f);
    }
    EXPECT_TRUE(sawZero && sawOne);
    // An integer range without any values returns its lower end.
    EXPECT_EQ(r.Range(5, 5), 5);
    eng::Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0.0f, 1.0f), b.Range(0.0f, 1.0f)) << "seeded runs repeat";
}

}  // namespace
