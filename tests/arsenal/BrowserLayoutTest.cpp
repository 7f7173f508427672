// The browser panel as laid out at the desktop size and on phone-shaped screens: every element of every
// page lies on the screen, a slot's name, picture and figures stay inside the slot, and the controls of
// the custom page do not overlap.
#include <algorithm>

#include "ArsenalWorld.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenBoxes.h"

namespace {

using eng::test::Box;
using eng::test::BoxOf;
using eng::test::Inside;
using eng::test::Overlap;

struct Screen {
    int w, h;
};

// ArsenalWorld already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BrowserLayoutTest : public arsenaltest::ArsenalWorld, public ::testing::WithParamInterface<Screen> {};

TEST_P(BrowserLayoutTest, EveryPageFitsTheScreen) {
    const Screen s = GetParam();
    // Set before Load so that the first layout already uses this size.
    input.SetScreenSize(s.w, s.h);
    Load();
    Open();
    // Corners in the order x0, y0, x1, y1: a 1280x720 screen gives {0, 0, 1280, 720}.
    const Box screen{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
    for (int p = 0; p < static_cast<int>(w->packs.size()); ++p) {
        SCOPED_TRACE("pack " + std::to_string(p));
        w->SetPack(p);
        // The boxes are measured only after a frame has run with the new page.
        Frame();
        for (eng::Graphic* g : w->setter->GetComponentsInChildren<eng::Graphic>(false)) {
            if (!g->gameObject().activeInHierarchy()) continue;
            EXPECT_TRUE(Inside(BoxOf(g->gameObject()), screen)) << g->gameObject().name << " leaves the screen";
        }
        if (p == Weaponer::kCustomPack) {
            std::vector<eng::GameObject*> controls;
            for (eng::Transform* t : w->packs[1].pack->transform().children()) controls.push_back(&t->gameObject());
            // Starting `j` at i + 1 compares each pair once and no control with itself; four
            // controls give six checks.
            for (std::size_t i = 0; i < controls.size(); ++i)
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(Overlap(BoxOf(*controls[i]), BoxOf(*controls[j])))
                        << controls[i]->name << " and " << controls[j]->name;
            // The children of the custom page are controls, not weapon slots, so the slot checks
            // below do not apply to them.
            continue;
        }
        eng::GameObject* page = w->packs[static_cast<std::size_t>(p)].pack.Get();
        for (eng::Transform* slotT : page->transform().children()) {
            eng::GameObject& slot = slotT->gameObject();
            const Box sb = BoxOf(slot);
            // A slot squeezed thin together with its contents could still pass the containment
            // check, so its width is tested separately.
            EXPECT_GT(sb.x1 - sb.x0, 150.0f) << slot.name;
            for (eng::Graphic* g : slot.GetComponentsInChildren<eng::Graphic>(false)) {
                // The slot's own graphic is left out, as it would only be compared with itself.
                if (!g->gameObject().activeInHierarchy() || &g->gameObject() == &slot) continue;
                if (g->gameObject().transform().IsChildOf(w->curWeapon->transform())) continue;  // drawn around it
                EXPECT_TRUE(Inside(BoxOf(g->gameObject()), sb)) << slot.name << ": " << g->gameObject().name;
            }
        }
    }
}

// gtest allows only letters, digits and underscores in these names, hence "1280x720" with a plain
// x. The last two sizes are one screen in both orientations.
INSTANTIATE_TEST_SUITE_P(Screens, BrowserLayoutTest,
                         ::testing::Values(Screen{1280, 720}, Screen{2400, 1080}, Screen{1080, 2400}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
