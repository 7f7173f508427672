// The first-run tutorial stays until closed once, across scene loads.
#include <gtest/gtest.h>

#include "ControlsWorld.h"
#include "controls/PlayerController.h"

namespace {

TEST(PlayerController, TutorialShownUntilClosedThenHiddenInLaterScenes) {
    ControlsWorld w;
    eng::GameObject* panel = nullptr;
    PlayerController* pc = nullptr;
    auto build = [&](eng::Scene& s) {
        panel = s.CreateObject("Tutorial");
        pc = s.CreateObject("Player")->AddComponent<PlayerController>();
        pc->tutor = panel;
    };
    w.NewScene(build);
    w.world.Frame(0.02f);
    EXPECT_TRUE(panel->activeSelf()) << "an empty store shows the tutorial";
    EXPECT_FALSE(w.prefs->HasKey("Tut"));

    pc->TutorEnd();
    EXPECT_EQ(w.prefs->GetInt("Tut"), 1);
    w.NewScene(build);
    EXPECT_FALSE(panel->activeSelf()) << "hidden from the earliest start-up call of the next scene";

    // Any value other than 1 (or a value of another kind) shows it again.
    w.prefs->SetInt("Tut", 2);
    w.NewScene(build);
    EXPECT_TRUE(panel->activeSelf());
    w.prefs->SetFloat("Tut", 1.0f);
    w.NewScene(build);
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
