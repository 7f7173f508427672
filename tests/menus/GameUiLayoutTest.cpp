// The game interface layout as content: every control's binding resolves, and the main paths work
// through real pointer input on a 1280×720 screen (the layout's reference size, scale 1).
#include "MenusWorld.h"
#include "controls/JoyController.h"
#include "controls/VariableJoystick.h"
#include "menus/Pausepress.h"
#include "platform/app/LogCapture.h"
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace {

class GameUiLayoutTest : public menutest::MenusWorld {
protected:
    // Press and release are given to separate frames with the same finger number, so the interface
    // handles the touch going down before it handles it coming up.
    void Tap(eng::Vec2 p) {
        input.InjectTouch(1, eng::TouchPhase::Began, p);
        Frame();
        input.InjectTouch(1, eng::TouchPhase::Ended, p);
        Frame();
    }
};

TEST_F(GameUiLayoutTest, EveryBindingResolves) {
    // The capture must exist before the game loads, or binding messages logged during loading
    // would be missed.
    eng::LogCapture engineLog(eng::LogChannel::Engine);
    LoadGame();
    int controls = 0, bad = 0;
    for (eng::Button* b : world.scene().FindObjectsOfType<eng::Button>(true)) {
        // Validate returns a number that is added up over all controls, so one final check covers
        // them and a single bad binding does not end the search. The object's name is passed along
        // to identify the control.
        bad += b->onClick.Validate(b->gameObject().name);
        ++controls;
        EXPECT_FALSE(b->onClick.bindings.empty()) << b->gameObject().name << " does nothing";
    }
    for (eng::Toggle* t : world.scene().FindObjectsOfType<eng::Toggle>(true)) {
        bad += t->onValueChanged.Validate(t->gameObject().name);
        ++controls;
        EXPECT_FALSE(t->onValueChanged.bindings.empty()) << t->gameObject().name << " does nothing";
    }
    // Sliders have their bindings validated like the others, but unlike buttons and toggles they
    // may have none.
    for (eng::Slider* s : world.scene().FindObjectsOfType<eng::Slider>(true)) {
        bad += s->onValueChanged.Validate(s->gameObject().name);
        ++controls;
    }
    // This lower bound keeps the test from passing on a layout that loaded with few or no
    // controls.
    EXPECT_GT(controls, 25);
    EXPECT_EQ(bad, 0);
    for (const auto& line : engineLog.Lines()) EXPECT_EQ(line.find("binding"), std::string::npos) << line;
}

TEST_F(GameUiLayoutTest, TutorialShowsUntilClosedOnce) {
    LoadGame();
    eng::GameObject* tutorial = Object("Tutorial");
    ASSERT_TRUE(tutorial);
    EXPECT_TRUE(tutorial->activeSelf()) << "a first run shows it";
    // This is where the pause icon sits. The card covers it, so the menu must stay closed.
    Tap({1232, 672});
    EXPECT_FALSE(Find<Pausepress>()->menu->activeSelf()) << "it takes the touches while shown";
    Tap({640, 249});  // "Got it"
    EXPECT_FALSE(tutorial->activeSelf());
    EXPECT_EQ(prefs->GetInt("Tut"), 1);
    // Loading again with the same store proves that the saved "Tut" value, not the state of the
    // old scene, keeps the card hidden.
    LoadGame();
    EXPECT_FALSE(Object("Tutorial")->activeSelf());
}

TEST_F(GameUiLayoutTest, PauseIconOpensTheMenuAndContinueClosesIt) {
    // Marking the tutorial as seen must come before loading; otherwise the card would be shown and
    // take the taps meant for the icon and the menu.
    prefs->SetInt("Tut", 1);
    LoadGame();
    auto* pp = Find<Pausepress>();
    eng::GameObject* panel = pp->menu.Get();
    ASSERT_TRUE(panel);
    Tap({1232, 672});  // the pause icon in the top right corner
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(world.time.timeScale, 0.0f);
    Tap({140, 106});  // Continue, first of the bottom row
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.3f);
    EXPECT_FALSE(pp->paused);
}

// Pausing while the first-run card is up: the menu draws above the card and takes the touches.
TEST_F(GameUiLayoutTest, PauseMenuOpensAboveTheTutorialCard) {
    LoadGame();
    ASSERT_TRUE(Object("Tutorial")->activeSelf());
    input.InjectKey(eng::Key::Escape, true);
    Frame();
    input.InjectKey(eng::Key::Escape, false);
    Frame();
    auto* pp = Find<Pausepress>();
    ASSERT_TRUE(pp->menu->activeSelf());
    // The front hit is the topmost object under the point. Checking it first shows that the later
    // tap reaches Continue and not the card.
    const std::vector<eng::RaycastResult> hits = ui.RaycastAll({140, 106});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name, "Continue Button");
    // The last canvas drawn is the menu's.
    const std::vector<eng::Canvas*> canvases = ui.RootCanvases();
    ASSERT_FALSE(canvases.empty());
    EXPECT_EQ(&canvases.back()->gameObject(), pp->menu.Get());
    Tap({140, 106});
    EXPECT_FALSE(pp->menu->activeSelf());
    EXPECT_TRUE(Object("Tutorial")->activeSelf()) << "the card is still there to be read";
}

// Each confirmation of the pause menu dims everything behind it alike: its backdrop covers the
// screen and is drawn after every part of the page (nothing of the page is drawn above it but the
// dialog itself), and the dialog's box is opaque, so no slider handle or label of the page shows
// through it.
TEST_F(GameUiLayoutTest, ConfirmationsDimEverythingBehindThemEvenly) {
    prefs->SetInt("Tut", 1);
    LoadGame();
    auto* pp = Find<Pausepress>();
    auto* pm = Find<PauseMenu>();
    pp->Paus();
    Frame();
    const eng::Vec2 screen = ui.screenSize();
    // Each case pairs the PauseMenu method that opens a dialog with the member that refers to it,
    // so one loop body can test all three.
    struct Case {
        const char* name;
        void (PauseMenu::*open)();
        eng::Ref<eng::GameObject> PauseMenu::*dialog;
    };
    const Case cases[] = {{"menu", &PauseMenu::confmenu, &PauseMenu::menuquite},
                          {"quit", &PauseMenu::confdesk, &PauseMenu::deskquite},
                          {"reset", &PauseMenu::confreset, &PauseMenu::resetquite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (pm->*c.open)();
        Frame();
        eng::GameObject* dialog = (pm->*c.dialog).Get();
        ASSERT_TRUE(dialog && dialog->activeInHierarchy());
        // The dialog's own image is the backdrop. Its colour is used further down to recognise its
        // quad in the draw list.
        const eng::Vec4 dimColor = dialog->GetComponent<eng::Image>()->color;
        eng::GameObject* box = Object("Box");
        for (eng::Transform* child : dialog->transform().children())
            if (child->gameObject().GetComponent<eng::Image>()) box = &child->gameObject();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetComponent<eng::Image>()->color.a, 1.0f) << "the dialog lets the page show through";
        const eng::Rect boxRect = box->GetComponent<eng::RectTransform>()->ScreenRect();

        const eng::UiDrawList& list = ui.BuildDrawList();
        // Each quad has six indices, and its four corners are consecutive vertices starting at the
        // one its first index names. For q = 2 the lookup reads indices[12]; if that holds 8, the
        // corners are vertices 8 to 11.
        auto corner = [&](std::size_t q, int k) { return list.vertices[list.indices[q * 6] + k].position; };
        // The quad count serves as "not found", since no valid quad has that number. The loop also
        // uses it to stop at the first match.
        std::size_t dim = list.quadCount();
        for (std::size_t q = 0; q < list.quadCount() && dim == list.quadCount(); ++q) {
            const auto& v = list.vertices[list.indices[q * 6]];
            eng::Vec2 lo = corner(q, 0), hi = corner(q, 0);
            // Taking the lowest and highest corner makes the test independent of the order in
            // which the corners are stored.
            for (int k = 1; k < 4; ++k) lo = glm::min(lo, corner(q, k)), hi = glm::max(hi, corner(q, k));
            // Half a pixel of slack absorbs rounding at the edges: at 1280×720 the quad must start
            // at 0.5 or less and reach at least 1279.5 and 719.5.
            if (v.color == dimColor && lo.x <= 0.5f && lo.y <= 0.5f && hi.x >= screen.x - 0.5f && hi.y >= screen.y - 0.5f) dim = q;
        }
        ASSERT_LT(dim, list.quadCount()) << "no backdrop over the whole screen";
        // Finding the backdrop is not enough, since it could be drawn before the page. More than
        // 100 quads ahead of it show that the page lies underneath.
        EXPECT_GT(dim, 100u) << "the page is drawn first";
        int above = 0;
        for (std::size_t q = dim + 1; q < list.quadCount(); ++q)
            for (int k = 0; k < 4; ++k) {
                const eng::Vec2 p = corner(q, k);
                // A quad counts as soon as one corner lies more than a pixel outside the box, and
                // the break keeps it from being counted again for its other corners.
                if (p.x < boxRect.x - 1 || p.y < boxRect.y - 1 || p.x > boxRect.xMax() + 1 || p.y > boxRect.yMax() + 1) {
                    ++above;
                    break;
                }
            }
        EXPECT_EQ(above, 0) << "quads outside the dialog drawn over the backdrop";
        // The dialog is closed so that it is not drawn over the next case.
        dialog->SetActive(false);
    }

    // No canvas of the game's content draws above the pause menu's (a panel there would stay bright
    // behind every confirmation).
    int menuOrder = 0, highestOther = -1000000;
    // The walk visits every nested object and array, so canvases are found at any depth. It is
    // held in a std::function because the lambda has to call itself by name.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
        if (n.is_object()) {
            bool isMenu = false;
            int order = 0;
            bool canvas = false;
            if (n.contains("components") && n["components"].is_array())
                for (const auto& comp : n["components"]) {
                    // Both facts are gathered over the whole component list before they are used,
                    // because PauseMenu and Canvas may come in either order. A canvas without a
                    // sortingOrder counts as 0.
                    if (comp.value("type", "") == "PauseMenu") isMenu = true;
                    if (comp.value("type", "") == "Canvas") canvas = true, order = comp.value("sortingOrder", 0);
                }
            if (canvas && isMenu) menuOrder = order;
            if (canvas && !isMenu) highestOther = std::max(highestOther, order);
            for (const auto& [key, value] : n.items()) walk(value);
        } else if (n.is_array()) {
            for (const auto& e : n) walk(e);
        }
    };
    int files = 0;
    // The content files are read directly, so canvases in scenes this test never loads are
    // compared too.
    for (const char* folder : {"scenes", "ui"})
        for (const auto& e : std::filesystem::directory_iterator(std::string(RUBBLE_SOURCE_DIR) + "/assets/" + folder))
            if (e.path().extension() == ".json") {
                std::ifstream in(e.path());
                // With exceptions turned off, text that cannot be parsed gives a discarded value,
                // which is neither object nor array, so the walk passes over it.
                walk(nlohmann::json::parse(in, nullptr, false));
                ++files;
            }
    EXPECT_GE(files, 4);
    // The order starts at 0, so a positive value also proves that the menu's canvas was found.
    EXPECT_GT(menuOrder, 0);
    EXPECT_LT(highestOther, menuOrder) << "a canvas sorts above the pause menu";
}

TEST_F(GameUiLayoutTest, MovementStickWalksTheViewpoint) {
    prefs->SetInt("Tut", 1);
    LoadGame();
    auto* stick = Find<VariableJoystick>();
    auto* walker = Find<JoyController>();
    ASSERT_EQ(walker->jostick.Get(), stick) << "found in the layout";
    const eng::Vec3 start = walker->transform().position();
    input.InjectTouch(1, eng::TouchPhase::Began, {190, 190 + 55});  // half way up the frame (radius 110)
    Frame();
    EXPECT_NEAR(stick->input.y, 0.5f, 1e-4f);
    // The touch lies 55 above the centre of a frame of radius 110, which gives an input of 0.5.
    // One frame then moves the viewpoint 0.25 along z, which makes the speed in the product 1.
    EXPECT_NEAR(walker->transform().position().z - start.z, 0.25f, 1e-4f) << "0.5 × speed × 0.5";
    input.InjectTouch(1, eng::TouchPhase::Ended, {190, 245});
    Frame();
    // Lifting the finger must return the stick to exactly zero, or the viewpoint would keep
    // walking.
    EXPECT_EQ(stick->input, eng::Vec2(0.0f));
}

}  // namespace
