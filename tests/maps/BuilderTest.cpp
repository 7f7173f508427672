// The builder on real physics: placing on the ground grid and against every face, removal, the
// debris watch of new boxes, slots and their confirmations, the stored form and its status texts, the
// masses by material, hostile slots, build codes, and playing a build that stands and then breaks.
#include "BuilderWorld.h"

#include "destruction/Destructer.h"
#include "explosives/Charge.h"
#include "maps/BuildCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace {

using V = eng::Vec3;

// The height never depends on how high the hit point was, because a box on the ground has its
// centre at 1.
TEST(BuilderGrid, GroundCellsSnapToTheTwoUnitGrid) {
    struct Case {
        V ground;
        V box;
    };
    // Each of x and z is divided by the cell size of 2, rounded with halves going to the even
    // number, and multiplied back: 3.1 gives 1.55, then 2, then 4, while -0.9 gives -0.45, then 0.
    // Rounding halves away from zero would turn the second row's x of 1.0 into 2 instead of 0.
    const Case cases[] = {
        {{3.1f, 0.0f, -0.9f}, {4, 1, 0}},
        {{1.0f, 0.0f, 5.0f}, {0, 1, 4}},  // 0.5 goes to the even 0; 2.5 to 2
        {{3.0f, 0.0f, 7.0f}, {4, 1, 8}},  // 1.5 goes to 2; 3.5 to 4
        {{-3.0f, 0.0f, -1.0f}, {-4, 1, 0}},
        {{0.9f, 0.4f, -1.1f}, {0, 1, -2}},  // 0.4 + 1 = 1.4 still gives height 1
    };
    for (const Case& c : cases) {
        const V p = Builder::GroundCell(c.ground, 2.0f);
        EXPECT_EQ(p, c.box) << c.ground.x << " " << c.ground.z;
    }
}

// SpawnBox works from the player's line of sight, so each placement is set up by Aim. One
// successful placement has three effects besides the box: the counter text goes up, saved is
// cleared, and the box gets its own instance of the current material.
TEST_F(BuilderWorld, AimingAtTheGroundPlacesOnTheGrid) {
    Aim({3.6f, 6.0f, -1.4f}, {3.1f, 0.0f, -0.9f});
    b->SpawnBox();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const V p = boxes[0]->transform().position();
    EXPECT_NEAR(glm::length(p - V(4, 1, 0)), 0.0f, 1e-4f);
    EXPECT_EQ(Count(), "1");
    EXPECT_FALSE(b->saved);
    EXPECT_EQ(boxes[0]->GetComponent<eng::MeshRenderer>()->material()->name, "Stone (Instance)");
    // Aiming at the sky or at something that is neither ground nor box places nothing.
    eng::GameObject* other = scene().CreateObject("Rock");
    // The rock has a collider but no tag, so the ray does hit something. It must still be turned
    // down, because it carries neither the ground's tag nor a box's.
    other->transform().SetPosition({20, 1, 0});
    other->AddComponent<eng::BoxCollider>()->size = V(2.0f);
    for (V at : {V(0, 50, 10), V(20, 1, 0)}) {
        // The first target sends the ray upwards past everything. The second looks straight along
        // z and meets the rock's front face at z = -1.
        Aim({20, 1, -8}, at);
        b->SpawnBox();
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Count(), "1");
    }
}

TEST_F(BuilderWorld, AimingAtAFacePlacesTheNeighbour) {
    // The box hangs at height 9 so that its underside can be aimed at too: that viewpoint is at y
    // = 8 - 5 = 3, still above the ground, and the neighbour below lands at y = 7.
    StoreSlot(0, "0/9/0/", "0/");
    b->LoadMap();
    Frames(2);
    const V c(0, 9, 0);
    const V dirs[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const V& d : dirs) {
        // Each direction gets its own number from -3 to 3 without 0, for example -2 for the bottom
        // face, so a failure tells which face it was.
        SCOPED_TRACE(d.x + 2 * d.y + 3 * d.z);
        // Off the face's centre, so the marker rather than the hit point decides.
        const V onFace = c + d + V(d.x == 0 ? 0.6f : 0.0f, 0.0f, d.z == 0 ? -0.4f : 0.0f);
        // The viewpoint stands 5 units out from the face. For the side faces it is also shifted
        // slightly, so the ray comes in at a small angle. For d = (1, 0, 0) the target is (1, 9,
        // -0.4) and the neighbour is expected at (2, 9, 0), with no trace of the -0.4.
        Aim(onFace + d * 5.0f + V(0.1f, 0.0f, 0.1f) * (1.0f - std::abs(d.y)), onFace);
        b->SpawnBox();
        Frames(1);
        EXPECT_NE(BoxAt(c + 2.0f * d), nullptr) << "neighbour at the marker";
    }
    // The loaded box and its six neighbours; the counter has to agree with the scene after a load
    // followed by placements.
    EXPECT_EQ(Boxes().size(), 7u);
    EXPECT_EQ(Count(), "7");
}

TEST_F(BuilderWorld, RemovingByAFaceRemovesTheWholeBox) {
    Aim({0.5f, 6, -0.5f}, {0, 0, 0});
    b->SpawnBox();
    Frames(1);
    ASSERT_EQ(Boxes().size(), 1u);
    ASSERT_EQ(Count(), "1");
    // Placing the box has already cleared the flag, so it is set again here. Otherwise the check
    // after DeleteBox would pass even if removal left it alone.
    b->saved = true;
    // A level look along z at height 1.2 meets the side face at z = -1, off its centre.
    Aim({0.3f, 1.2f, -6}, {0.3f, 1.2f, 0});
    b->DeleteBox();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Count(), "0");
    EXPECT_FALSE(b->saved);
    // Boxes() skips objects that are already being removed, but the count by tag is taken only
    // after a frame has let the removal finish.
    Frames(1);
    EXPECT_EQ(scene().CountWithTag("Build"), 0) << "faces go with their box";

    // Aiming at the bare ground or the sky removes nothing and keeps the counter.
    Aim({0, 6, 0}, {0, 50, 10});
    // The counter is at 0 by now, so a removal that found no box but still counted would show up
    // as a changed text.
    b->DeleteBox();
    Aim({0.5f, 6, -0.5f}, {0, 0, 0});
    b->DeleteBox();
    EXPECT_EQ(Count(), "0");
}

// A new box carries Cube components for a short time, and during that time contact with an object
// tagged "Debries" removes it again and takes it off the counter.
TEST_F(BuilderWorld, ANewBoxInsideDebrisGoesAndAnOldOneStays) {
    auto debris = [&](V at) {
        eng::GameObject* d = scene().CreateObject("Piece");
        d->SetTag("Debries");
        d->transform().SetPosition(at);
        d->AddComponent<eng::BoxCollider>()->size = V(0.3f);
        d->AddComponent<eng::Rigidbody>()->useGravity = false;
        return d;
    };
    // Without gravity the piece stays in the middle of the cell, where the new box will enclose
    // it.
    debris({0, 1, 0});
    // The piece reaches only 0.15 from the centre, and the ray passes its height at about x =
    // 0.58, so it goes on to the ground. There 0.6 / 2 = 0.3 rounds to 0, which is the cell of the
    // piece.
    Aim({0.5f, 6, -0.5f}, {0.6f, 0, -0.6f});  // past the piece, onto the ground of its cell
    b->SpawnBox();
    ASSERT_EQ(Count(), "1");
    // Fifteen frames of 1/60 s make the 0.25 s of the watch. The loop stops as soon as the box has
    // gone.
    for (int i = 0; i < 15 && !Boxes().empty(); ++i) Frames(1);
    EXPECT_TRUE(Boxes().empty()) << "removed within 0.25 s";
    EXPECT_EQ(Count(), "0");

    // A box older than 0.25 s real time (the game frozen meanwhile) no longer watches.
    Aim({4.5f, 6, -0.5f}, {4, 0, 0});
    b->SpawnBox();
    world.time.timeScale = 0.0f;
    // Twenty frames are about 0.33 s of real time, during which game time stands still. A watch
    // timed by the game's clock would still be running afterwards and would remove the box below.
    Frames(20);
    world.time.timeScale = 1.0f;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0]->GetComponentsInChildren<Cube>(true).size(), 0u) << "the watch ended in real time";
    debris({4, 1, 0});
    Frames(10);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Count(), "1");
}

// The slot index runs from 0 to 29 and the text shows it plus one, so index 29 reads "30/30" and
// one step on wraps to "1/30".
TEST_F(BuilderWorld, SlotsWrapAndShowTheirCounter) {
    b->curMap = 29;
    b->MapChange(true);
    EXPECT_EQ(b->curMap, 0);
    EXPECT_EQ(b->cmapT->text, "1/30");
    b->MapChange(false);
    EXPECT_EQ(b->curMap, 29);
    EXPECT_EQ(b->cmapT->text, "30/30");
    b->MapChange(false);
    EXPECT_EQ(b->cmapT->text, "29/30");
}

TEST_F(BuilderWorld, UnsavedBuildsAskBeforeChangingSlotOrLeaving) {
    Aim({0.5f, 6, -0.5f}, {0, 0, 0});
    b->SpawnBox();
    // With unsaved changes, Back(false) only opens its dialog. The dialog sits under an inactive
    // overlay, so both have to be switched on for it to be seen.
    b->Back(false);
    EXPECT_TRUE(b->notSavedBack->activeSelf());
    EXPECT_TRUE(b->notSavedBack->transform().parent()->gameObject().activeSelf()) << "shown with its parent";
    EXPECT_EQ(Boxes().size(), 1u) << "the build stays";

    b->MapChangeWant(true);
    EXPECT_TRUE(b->notSaved->activeSelf());
    EXPECT_EQ(b->curMap, 0) << "nothing changes before the confirmation";
    // The confirmation carries out the change that MapChangeWant left pending, here from slot 0 to
    // slot 1.
    b->GoMapChange();
    EXPECT_EQ(b->curMap, 1);
    // Checked through the hierarchy, so hiding either the dialog or its overlay counts as closed.
    EXPECT_FALSE(b->notSaved->activeInHierarchy());
    // The load marks the build as saved only after a wait, so half a second of frames has to pass
    // before the flag is read.
    Frames(30);
    EXPECT_TRUE(b->saved) << "slot 2 was loaded";
    EXPECT_TRUE(Boxes().empty());

    // Saved: no question.
    b->MapChangeWant(false);
    EXPECT_EQ(b->curMap, 0);
    EXPECT_FALSE(b->notSaved->activeInHierarchy());
    b->Back(true);
    EXPECT_TRUE(b->backed);
}

TEST_F(BuilderWorld, SavingWritesTheStoredFormAndTheStatusTexts) {
    // Positions are stored as three numbers for each box and materials as one, each number
    // followed by a slash. This slot holds a box at (0, 1, 0) with material 2 and one at (2, 1,
    // -4) with material 0.
    StoreSlot(5, "0/1/0/2/1/-4/", "2/0/");
    b->curMap = 5;
    b->LoadMap();
    Frames(40);  // the load's status has gone
    ASSERT_EQ(Boxes().size(), 2u);
    // Saving into another slot makes the writer produce the text from the boxes in the scene; it
    // must equal the text they were loaded from, including order and the minus sign.
    b->curMap = 3;
    world.time.timeScale = 0.0f;  // the waits are real time
    b->SaveMap();
    EXPECT_EQ(prefs.GetString("Map3"), "0/1/0/2/1/-4/");
    EXPECT_EQ(prefs.GetString("Mat3"), "2/0/");
    EXPECT_EQ(b->loaderT->text, "Saved");
    EXPECT_EQ(b->loaderT->fontStyle, eng::FontStyle::Bold);
    EXPECT_TRUE(b->loaderT->transform().parent()->gameObject().activeSelf());
    EXPECT_EQ(Count(), "2");
    EXPECT_TRUE(b->saved);
    // After 30 frames 0.5 s have passed and the panel is still up; the 40 that follow bring it to
    // about 1.17 s, past the 1 s for which it stays.
    Frames(30);
    EXPECT_TRUE(b->loaderT->transform().parent()->gameObject().activeSelf()) << "kept on screen for 1 s";
    Frames(40);
    EXPECT_FALSE(b->loaderT->transform().parent()->gameObject().activeSelf());
}

// Slot -1 is stored under its own keys like the others, but it isn't a slot the player saved to,
// so neither saving nor loading it may clear the unsaved state. An ordinary slot such as 7 does
// set the flag.
TEST_F(BuilderWorld, SlotMinusOneNeverChangesSaved) {
    Aim({0.5f, 6, -0.5f}, {0, 0, 0});
    b->SpawnBox();
    // The routine runs up to its first wait inside StartRoutine, which is why its results can be
    // checked without a frame in between.
    b->StartRoutine(b->Save(-1));
    EXPECT_FALSE(b->saved);
    EXPECT_EQ(prefs.GetString("Map-1"), "0/1/0/");
    b->StartRoutine(b->Load(-1));
    Frames(40);
    EXPECT_FALSE(b->saved);
    b->StartRoutine(b->Save(7));
    EXPECT_TRUE(b->saved);
}

TEST_F(BuilderWorld, ABoxPlacedWhileASlotLoadsKeepsTheBuildUnsaved) {
    StoreSlot(0, "0/1/0/", "0/");
    // The boxes are created at once but the load finishes some frames later. The box placed in
    // between must keep that late step from marking the build as saved, or leaving would lose it
    // without a question.
    b->LoadMap();
    Aim({4.5f, 6, -0.5f}, {4, 0, 0});
    b->SpawnBox();
    EXPECT_EQ(Count(), "2") << "counted on top of the loaded box";
    Frames(40);
    EXPECT_FALSE(b->saved) << "the slot holds one box, the scene two";
    b->Back(false);
    EXPECT_TRUE(b->notSavedBack->activeSelf()) << "leaving asks first";
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(BuilderWorld, EmptyAndNeverSavedSlots) {
    // Saving with no boxes still creates the key, so HasKey can tell a slot saved empty from one
    // never saved.
    b->SaveMap();
    EXPECT_TRUE(prefs.HasKey("Map0"));
    EXPECT_EQ(prefs.GetString("Map0"), "");
    EXPECT_EQ(prefs.GetString("Mat0"), "");
    // The wrong counter and the cleared flag give the load something to correct.
    b->objCountT->text = "5";
    b->saved = false;
    b->LoadMap();
    EXPECT_EQ(Count(), "0");
    EXPECT_EQ(b->loaderT->text, "Loaded");
    Frames(40);
    EXPECT_TRUE(b->saved);

    // A slot without keys loads as an empty build, not as an error.
    b->curMap = 12;  // never saved
    b->LoadMap();
    EXPECT_EQ(Count(), "0");
    Frames(2);
    EXPECT_TRUE(Boxes().empty());
}

// Material numbers are positions in the list that BuilderWorld fills, so "0/3/4/5/1/" means stone,
// metal, wood, glass and brick. The boxes stand 2 apart in x, which lets each be found by its
// place.
TEST_F(BuilderWorld, LoadedBoxesTakeTheirMaterialsAndMasses) {
    StoreSlot(0, "0/1/0/2/1/0/4/1/0/6/1/0/8/1/0/", "0/3/4/5/1/");
    b->LoadMap();
    ASSERT_EQ(Boxes().size(), 5u);
    // Stone and brick have no mass of their own, so the template's value is read here and expected
    // for both.
    const float templateMass = b->block->GetComponent<eng::Rigidbody>()->mass;
    const struct {
        float x;
        const char* material;
        float mass;
    } want[] = {{0, "Stone", templateMass}, {2, "Metal", 2.0f}, {4, "Wood", 0.5f}, {6, "Glass", 0.25f}, {8, "Brick", templateMass}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.material);
        eng::GameObject* box = BoxAt({w.x, 1, 0});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetComponent<eng::MeshRenderer>()->material()->name, std::string(w.material) + " (Instance)");
        EXPECT_FLOAT_EQ(box->GetComponent<eng::Rigidbody>()->mass, w.mass);
    }
    // A box placed by hand with material 4 keeps the template's mass.
    b->curMat = 4;
    // Number 4 is wood, which weighs 0.5 when it is loaded from a slot. Placing by hand sets the
    // material but not the mass.
    Aim({10.5f, 6, -0.5f}, {10, 0, 0});
    b->SpawnBox();
    eng::GameObject* hand = BoxAt({10, 1, 0});
    ASSERT_NE(hand, nullptr);
    EXPECT_FLOAT_EQ(hand->GetComponent<eng::Rigidbody>()->mass, templateMass);
}

TEST_F(BuilderWorld, DamagedSlotsLoadWhatTheyCanOrNothing) {
    eng::LogCapture log;
    // The material text is wrong in two ways: 99 is outside the list of eight, and there is one
    // entry for two boxes. Both boxes fall back to material 0, with a single log line between
    // them.
    StoreSlot(0, "0/1/0/2/1/0/", "99/");
    b->LoadMap();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Count(), "2");
    for (eng::GameObject* box : Boxes())
        EXPECT_EQ(box->GetComponent<eng::MeshRenderer>()->material()->name, "Stone (Instance)");
    int lines = 0;
    for (const std::string& l : log.Lines()) lines += l.find("material 0") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1) << "one line for the slot";

    std::string many;
    // One box more than the limit, all in the same cell; the number of boxes alone is the reason
    // for refusing it.
    for (int i = 0; i < SavedMap::kMaxBoxes + 1; ++i) many += "0/1/0/";
    // The second text has one good box before the one with the huge coordinate. The good box must
    // not be loaded either.
    for (const std::string& pos : {many, std::string("0/1/0/1000000000/1/0/")}) {
        StoreSlot(1, pos, "0/");
        b->curMap = 1;
        b->LoadMap();
        Frames(1);
        EXPECT_TRUE(Boxes().empty()) << "refused whole";
        EXPECT_EQ(Count(), "0");
        EXPECT_NE(b->loaderT->text.find("damaged"), std::string::npos) << b->loaderT->text;
    }
    // The capture has been open since the start of the test, so this expects one line for each of
    // the two refused texts.
    int refused = 0;
    for (const std::string& l : log.Lines()) refused += l.find("refused") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refused, 2);
}

TEST_F(BuilderWorld, BuildCodesImportIntoTheCurrentSlotOnlyWhenTheyCheckOut) {
    StoreSlot(4, "0/1/0/", "1/");
    b->curMap = 4;
    b->LoadMap();
    // Each entry is x, y, z and material. After the import the same numbers appear split over the
    // slot's position and material texts.
    const std::string code = BuildCode::Encode({{0, 1, 0, 2}, {2, 1, -4, 0}, {2, 3, -4, 5}});
    std::string bad = code;
    // Whatever the middle character was, it becomes a different one, so the code is certain to be
    // damaged.
    bad[bad.size() / 2] = bad[bad.size() / 2] == 'A' ? 'B' : 'A';
    std::string message;
    EXPECT_FALSE(b->ImportCode(bad, message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(prefs.GetString("Map4"), "0/1/0/") << "nothing overwritten";
    EXPECT_EQ(Boxes().size(), 1u);

    // A successful import both overwrites the stored slot and replaces the boxes in the scene, so
    // the one box of before is gone and the counter shows 3.
    ASSERT_TRUE(b->ImportCode(code, message)) << message;
    EXPECT_EQ(prefs.GetString("Map4"), "0/1/0/2/1/-4/2/3/-4/");
    EXPECT_EQ(prefs.GetString("Mat4"), "2/0/5/");
    Frames(1);
    EXPECT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Count(), "3");
    EXPECT_EQ(BuildCode::Decode(b->ExportCode(), 8).boxes.size(), 3u);

    b->Clear();
    Frames(1);
    EXPECT_EQ(BuildCode::Decode(b->ExportCode(), 8).boxes.size(), 0u) << "an empty build has a code too";
}

TEST_F(BuilderWorld, PlayedBuildStandsAndThenBreaksUnderACharge) {
    // A 3 x 3 tower four boxes high, stone and brick.
    std::string pos, mat;
    // Heights 1, 3, 5 and 7 with nine boxes each make 36. The layer at height 3 is brick, which
    // gives the nine bricks counted later.
    for (int y = 1; y <= 7; y += 2)
        for (int x = -2; x <= 2; x += 2)
            for (int z = -2; z <= 2; z += 2) {
                pos += std::to_string(x) + "/" + std::to_string(y) + "/" + std::to_string(z) + "/";
                mat += (y == 3 ? "1/" : "0/");
            }
    StoreSlot(0, pos, mat);
    b->LoadMap();
    Frames(1);
    ASSERT_EQ(Boxes().size(), 36u);
    // Play writes the build to slot -1 and puts play-mode boxes in place of the builder's, which
    // carry Destructer and no Cube. It also swaps the two interfaces: the build menu goes off and
    // the weapon interface comes on.
    b->Play();
    Frames(1);
    EXPECT_EQ(prefs.GetString("Map-1"), pos) << "the played build is kept in slot -1";
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 36u);
    int bricks = 0;
    for (eng::GameObject* box : boxes) {
        EXPECT_NE(box->GetComponent<Destructer>(), nullptr) << "play-mode box";
        EXPECT_EQ(box->GetComponentsInChildren<Cube>(true).size(), 0u);
        bricks += box->GetComponent<eng::MeshRenderer>()->material()->name == "Brick (Instance)" ? 1 : 0;
    }
    EXPECT_EQ(bricks, 9);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());

    world.RunGameSeconds(4.0, kStep);
    // The largest distance of a box from the nearest whole-number point. Box centres start on
    // whole numbers, so one that has settled at y = 2.97 counts as 0.03.
    float moved = 0.0f;
    for (eng::GameObject* box : Boxes()) {
        const V p = box->transform().position();
        const V cell(std::round(p.x), std::round(p.y), std::round(p.z));
        moved = std::max(moved, glm::length(p - cell));
    }
    EXPECT_EQ(Boxes().size(), 36u) << "nothing broke by itself";
    EXPECT_LT(moved, 0.1f) << "the tower stands";

    // The tower's near side is at z = -3, so the charge sits 0.05 in front of the middle box of
    // the lowest layer.
    eng::GameObject* charge = world.Instantiate(*ContentTemplate("weapons/charge_large"), V(0, 1, -3.05f), eng::QuatIdentity());
    world.RunGameSeconds(0.2, kStep);
    charge->GetComponent<Charge>()->Dead();
    world.RunGameSeconds(3.0, kStep);
    // At least seven of the 36 boxes must have broken.
    EXPECT_LT(Boxes().size(), 30u) << "boxes broke into debris";
    EXPECT_GT(scene().CountWithTag("Debries"), 0);
}

}  // namespace

namespace {

TEST_F(BuilderWorld, DesktopClicksKeysAndWheelWorkOnlyWhileBuilding) {
    auto& input = world.AddSystem<eng::InputSystem>(false);
    Aim({0.5f, 6, -0.5f}, {0, 0, 0});
    // The release comes in a later frame than the press, so the builder can measure how long the
    // button was held. A hold of 0.6 s adds about 36 frames.
    auto click = [&](int button, float hold = 0.0f) {
        input.InjectMouseButton(button, true, {640, 360});
        Frames(1);
        if (hold > 0.0f) Frames(static_cast<int>(hold / kStep));
        input.InjectMouseButton(button, false, {640, 360});
        Frames(1);
    };
    click(0);
    EXPECT_TRUE(Boxes().empty()) << "the builder's interface is hidden: clicks are the game's";

    // The active build menu is what tells the builder to take clicks; the same click did nothing a
    // moment ago.
    menu->SetActive(true);
    click(0);
    ASSERT_EQ(Boxes().size(), 1u) << "left click places";
    click(1, 0.6f);
    EXPECT_EQ(Boxes().size(), 1u) << "a long right press only looks around";
    click(1);
    Frames(1);
    EXPECT_TRUE(Boxes().empty()) << "a short right click removes";

    click(0);
    ASSERT_EQ(Boxes().size(), 1u);
    input.InjectKey(eng::Key::X, true);
    Frames(1);
    input.InjectKey(eng::Key::X, false);
    Frames(2);
    EXPECT_TRUE(Boxes().empty()) << "X removes";

    // Over the game's full-screen look area a click still places; over a button it does not.
    auto& ui = world.AddSystem<eng::UiSystem>(world);
    eng::GameObject* canvas = scene().CreateObject("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    eng::GameObject* look = scene().CreateObject("Look Area");
    look->transform().SetParent(&canvas->transform());
    // Anchors from (0, 0) to (1, 1) stretch the element over the whole canvas, so the click
    // position is certain to lie on it. It is drawn fully transparent.
    look->AddComponent<eng::RectTransform>()->SetAnchors({0, 0}, {1, 1});
    look->AddComponent<eng::Image>()->color = {1, 1, 1, 0};
    Frames(2);
    click(0);
    EXPECT_EQ(Boxes().size(), 1u) << "the look area does not keep a click from placing";
    // The button covers the same area and comes after the look area, so it is the one that
    // receives the click.
    eng::GameObject* button = scene().CreateObject("Button");
    button->transform().SetParent(&canvas->transform());
    button->AddComponent<eng::RectTransform>()->SetAnchors({0, 0}, {1, 1});
    button->AddComponent<eng::Image>();
    button->AddComponent<eng::Button>();
    Frames(2);
    // The view now rests on the box just placed, so a click that got through would add a second
    // one on top of it.
    click(0);
    EXPECT_EQ(Boxes().size(), 1u) << "a click on a button is the button's";
    (void)ui;

    input.InjectMouseWheel({0, 1});
    Frames(1);
    EXPECT_EQ(b->curMat, 1);
    // Each notch gets its own frame: the first goes from 1 back to 0, the next from 0 round to 7,
    // the last of the eight materials.
    input.InjectMouseWheel({0, -1});
    Frames(1);
    input.InjectMouseWheel({0, -1});
    Frames(1);
    EXPECT_EQ(b->curMat, 7) << "wraps to the last material";
    EXPECT_EQ(b->sDemo->sprite, "BuildMatRed");
}

}  // namespace
