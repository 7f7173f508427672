// The debris registry: admission, the coin toss at the budget, stale entries, clearing and trimming.
// Collapses are off here, so the pieces take no bodies and only their registry state matters.
#include <gtest/gtest.h>

#include "destruction/DebrieSet.h"
#include "destruction/DestructionWorld.h"
#include "settings/scenesettings.h"

namespace {

class DebrisRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ss = w.NewSettingsScene();
        ss->Collapses = false;
        w.world.Frame(0.02f);
    }
    /// A new piece placed in the scene; it registers when it wakes.
    DebrieSet* Piece() {
        eng::GameObject* go = w.world.scene().CreateObject("Piece");
        go->SetTag("Debries");
        return go->AddComponent<DebrieSet>();
    }
    std::vector<DebrieSet*> Pieces(int n) {
        std::vector<DebrieSet*> out;
        for (int i = 0; i < n; ++i) out.push_back(Piece());
        return out;
    }
    bool Registered(const DebrieSet* p) const {
        for (const auto& e : ss->debrisList)
            if (e.Get() == &p->gameObject()) return true;
        return false;
    }

    DestructionWorld w{false};
    scenesettings* ss = nullptr;
};

TEST_F(DebrisRegistry, AdmitsInOrderBelowTheBudget) {
    ss->maxDebris = 5;
    std::vector<DebrieSet*> p = Pieces(5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i]->listID, i);
        EXPECT_EQ(ss->debrisList[i].Get(), &p[i]->gameObject());
    }
}

TEST_F(DebrisRegistry, AtTheBudgetANewcomerWinsACoinTossAndReplacesARandomEntry) {
    ss->maxDebris = 20;
    std::vector<DebrieSet*> first = Pieces(20);
    int admitted = 0, refused = 0;
    std::vector<eng::Ref<eng::GameObject>> evicted;
    for (int i = 0; i < 400; ++i) {
        std::vector<eng::Ref<eng::GameObject>> before = ss->debrisList;
        DebrieSet* p = Piece();
        ASSERT_EQ(ss->debrisList.size(), 20u) << "the count stays at the budget";
        if (p->listID >= 0) {
            ++admitted;
            ASSERT_EQ(ss->debrisList[p->listID].Get(), &p->gameObject()) << "replaced in place";
            // Exactly one entry changed, and its old piece is dissolving.
            int changed = 0;
            for (std::size_t k = 0; k < before.size(); ++k)
                if (!(before[k] == ss->debrisList[k])) {
                    ++changed;
                    ASSERT_EQ(static_cast<int>(k), p->listID);
                    if (eng::GameObject* old = before[k].Get()) {
                        EXPECT_EQ(old->GetComponent<DebrieSet>()->listID, -3);
                        EXPECT_EQ(old->layer(), 2) << "an evicted piece dissolves";
                    }
                }
            EXPECT_EQ(changed, 1);
        } else {
            ++refused;
            EXPECT_EQ(p->listID, -3) << "a refused newcomer is dismissed";
            EXPECT_EQ(p->gameObject().layer(), 2) << "and starts dissolving at once";
            EXPECT_TRUE(before == ss->debrisList);
        }
        if (i % 25 == 0) w.world.Frame(0.02f);
    }
    // A fair coin over 400 tosses lands within 150..250 on either side (seeded, so this is fixed).
    EXPECT_GT(admitted, 150);
    EXPECT_GT(refused, 150);
}

TEST_F(DebrisRegistry, ABudgetOfZeroRefusesEveryNewcomer) {
    ss->maxDebris = 0;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Piece()->listID, -3);
    EXPECT_TRUE(ss->debrisList.empty());
}

TEST_F(DebrisRegistry, APieceDismissedWhileRegisteredLeavesTheList) {
    ss->maxDebris = 10;
    std::vector<DebrieSet*> p = Pieces(4);
    p[1]->Dimolished(false);
    EXPECT_EQ(ss->debrisList.size(), 3u);
    EXPECT_FALSE(Registered(p[1]));
    EXPECT_EQ(ss->debrisList[1].Get(), &p[2]->gameObject()) << "later entries move up";
    p[3]->Dimolished(true);
    EXPECT_EQ(ss->debrisList.size(), 2u);
    ss->RemoveDebri(&p[0]->gameObject());
    ss->RemoveDebri(&p[0]->gameObject());  // a second time: nothing there
    EXPECT_EQ(ss->debrisList.size(), 1u);
}

TEST_F(DebrisRegistry, StaleEntriesCountUntilReplacedClearedOrTrimmed) {
    ss->maxDebris = 6;
    std::vector<DebrieSet*> p = Pieces(6);
    // Removed behind the registry's back (the settings panel's map clearing does this).
    w.world.scene().Destroy(&p[0]->gameObject());
    w.world.scene().Destroy(&p[5]->gameObject());
    w.world.Frame(0.02f);
    EXPECT_EQ(ss->debrisList.size(), 6u) << "stale entries still count against the budget";
    EXPECT_FALSE(ss->debrisList[0]);

    ss->maxDebris = 3;
    ss->LimitUpdate();
    ASSERT_EQ(ss->debrisList.size(), 3u);
    w.world.Frame(0.02f);
    EXPECT_FALSE(ss->debrisList[0]) << "the stale entry at the front stays";
    EXPECT_EQ(ss->debrisList[1].Get(), &p[1]->gameObject());

    ss->ClearDebris();
    EXPECT_TRUE(ss->debrisList.empty());
    w.world.Frame(0.02f);
    EXPECT_EQ(w.world.scene().CountWithTag("Debries"), 0) << "every live piece is removed at once";
}

TEST_F(DebrisRegistry, ClearRemovesEveryPieceAtOnce) {
    ss->maxDebris = 30;
    std::vector<DebrieSet*> p = Pieces(30);
    std::vector<eng::Ref<eng::GameObject>> refs;
    for (DebrieSet* d : p) refs.emplace_back(&d->gameObject());
    ss->ClearDebris();
    EXPECT_TRUE(ss->debrisList.empty());
    for (DebrieSet* d : p) {
        EXPECT_EQ(d->listID, -3);
        EXPECT_NE(d->gameObject().layer(), 2) << "removed, not dissolved";
    }
    w.world.Frame(0.02f);
    for (const auto& r : refs) EXPECT_FALSE(r);
}

TEST_F(DebrisRegistry, LoweringTheBudgetTrimsFromTheEndToExactlyTheBudget) {
    ss->maxDebris = 200;
    std::vector<DebrieSet*> p = Pieces(200);
    ss->maxDebris = 50;
    EXPECT_EQ(ss->debrisList.size(), 200u) << "nothing happens before the trim";
    ss->LimitUpdate();
    ASSERT_EQ(ss->debrisList.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ss->debrisList[i].Get(), &p[i]->gameObject());
    std::vector<eng::Ref<eng::GameObject>> trimmed;
    for (int i = 50; i < 200; ++i) {
        EXPECT_EQ(p[i]->listID, -3);
        trimmed.emplace_back(&p[i]->gameObject());
    }
    w.world.Frame(0.02f);
    for (const auto& r : trimmed) EXPECT_FALSE(r) << "trimmed pieces are removed at once";
    EXPECT_EQ(w.world.scene().CountWithTag("Debries"), 50);

    // Raising the budget: newcomers are appended again until it is reached.
    ss->maxDebris = 52;
    EXPECT_EQ(Piece()->listID, 50);
    EXPECT_EQ(Piece()->listID, 51);
    EXPECT_EQ(ss->debrisList.size(), 52u);
}

TEST_F(DebrisRegistry, TheCoinTossFollowsTheSeed) {
    auto run = [](std::uint64_t seed) {
        DestructionWorld w(false);
        w.world.random.Seed(seed);
        scenesettings* ss = w.NewSettingsScene();
        ss->Collapses = false;
        ss->maxDebris = 3;
        std::vector<int> ids;
        for (int i = 0; i < 40; ++i) {
            eng::GameObject* go = w.world.scene().CreateObject("Piece");
            ids.push_back(go->AddComponent<DebrieSet>()->listID);
        }
        return ids;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

}  // namespace

// The automatic limit on a scripted overload: slow steps lower the budget in force and dissolve the
// oldest pieces over it; cheap steps raise it again, while the registry fills it, up to the slider.
TEST_F(DebrisRegistry, AutomaticLimitLowersAndRestoresTheBudget) {
    ss->maxDebris = 400;
    ss->SetAutoDebris(true);
    EXPECT_EQ(ss->DebrisBudget(), 200) << "the automatic limit starts from 200";
    ss->liveDebris = 400;
    std::vector<DebrieSet*> p = Pieces(400);
    ASSERT_EQ(ss->debrisList.size(), 400u);
    const double share = scenesettings::kStepShareMs;

    // Overload: steps over their share. The budget drops by a quarter at a time, at most every few steps.
    for (int i = 0; i < 12; ++i) ss->AutoLimitStep(1.5 * share);
    for (int i = 0; i < 3; ++i) ss->AutoLimitStep(0.6 * share);  // the average comes back down
    const int lowered = ss->DebrisBudget();
    EXPECT_LT(lowered, 200);
    EXPECT_GE(lowered, 50) << "never below the floor";
    EXPECT_EQ(static_cast<int>(ss->debrisList.size()), lowered);
    // The oldest went first, dissolving; the newest stayed registered.
    EXPECT_EQ(p.front()->listID, -3);
    EXPECT_EQ(p.front()->gameObject().layer(), 2);
    EXPECT_TRUE(Registered(p.back()));
    EXPECT_EQ(ss->debrisList.front().Get(), &p[400 - lowered]->gameObject());
    // Newcomers now meet the lowered budget.
    DebrieSet* late = Piece();
    EXPECT_EQ(static_cast<int>(ss->debrisList.size()), lowered);
    (void)late;

    // Steps in the middle band change nothing.
    for (int i = 0; i < 100; ++i) ss->AutoLimitStep(0.6 * share);
    EXPECT_EQ(ss->DebrisBudget(), lowered);

    // Room again: cheap steps while pieces keep coming raise the budget back to the slider's value.
    for (int round = 0; round < 400 && ss->DebrisBudget() < 400; ++round) {
        while (static_cast<int>(ss->debrisList.size()) < ss->DebrisBudget()) Piece();
        ss->AutoLimitStep(0.1 * share);
    }
    EXPECT_EQ(ss->DebrisBudget(), 400);
    for (int i = 0; i < 100; ++i) ss->AutoLimitStep(0.1 * share);
    EXPECT_EQ(ss->DebrisBudget(), 400) << "never above the slider";

    // Cheap steps with an empty-ish registry do not inflate the budget ahead of need.
    ss->SetAutoDebris(true);
    ss->ClearDebris();
    for (int i = 0; i < 200; ++i) ss->AutoLimitStep(0.1 * share);
    EXPECT_EQ(ss->DebrisBudget(), 200);

    // Off: the slider's value is the budget, whatever the steps cost.
    ss->SetAutoDebris(false);
    for (int i = 0; i < 12; ++i) ss->AutoLimitStep(3.0 * share);
    EXPECT_EQ(ss->DebrisBudget(), 400);
}
