/*
 * Checks that the analytics switch shows the stored choice, saves a change and shows it again
 * after the game is loaded anew. The fixture finds the switch, activates its whole parent chain
 * and hands back its toggle. The choice is kept by the presence of a key: "NoAnalytics" exists
 * while analytics is off and is deleted when it is turned on.
 */
#include <gtest/gtest.h>

#include "menus/AnalyticsToggle.h"
#include "menus/MenusWorld.h"
#include "platform/ui/Toggle.h"

namespace menutest {
namespace {

class AnalyticsSwitch : public MenusWorld {
protected:
    /// The switch as the player reaches it: the pause menu and the page holding it shown.
    eng::Toggle* Open() {
        AnalyticsToggle* a = Find<AnalyticsToggle>();
        if (!a) return nullptr;
        std::vector<eng::GameObject*> chain;
        for (eng::Transform* t = &a->gameObject().transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
        // The chain was gathered from the switch upwards, so walking it backwards activates the
        // outermost parent first and the switch last.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SetActive(true);
        Frame();
        return a->gameObject().GetComponent<eng::Toggle>();
    }
};

TEST_F(AnalyticsSwitch, ShowsTheStoredChoiceAndKeepsItWithTheFlagConvention) {
    LoadGame();
    eng::Toggle* toggle = Open();
    ASSERT_NE(toggle, nullptr) << "the settings page has the analytics switch";
    EXPECT_TRUE(toggle->isOn()) << "on by default";
    toggle->SetIsOn(false);
    EXPECT_TRUE(prefs->HasKey("NoAnalytics"));
    // The fallback "x" tells a stored empty string from a missing key.
    EXPECT_EQ(prefs->GetString("NoAnalytics", "x"), "");

    LoadGame();
    toggle = Open();
    EXPECT_FALSE(toggle->isOn()) << "the stored choice shows at the next start";
    EXPECT_TRUE(prefs->HasKey("NoAnalytics")) << "showing the stored state writes nothing";
    toggle->SetIsOn(true);
    EXPECT_FALSE(prefs->HasKey("NoAnalytics"));
}

}  // namespace
}  // namespace menutest
