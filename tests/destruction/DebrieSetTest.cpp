// Debris pieces: body and strength factors, welding in the joining phase, settling, impact sounds and
// the dissolve.
#include <gtest/gtest.h>

#include <cmath>

#include "DestructionWorld.h"
#include "destruction/Volume.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"

namespace {

// The tests build a played scene, place pieces or break them off a block, and mostly hand them
// contacts made with ContactWith, so a joint or a sound does not wait for the physics to bring
// bodies together. A piece takes its factors as it wakes, welds to neighbours while cancolid is
// true, and after that loses joints to ground contacts and sounds on hard impacts. Dimolished ends
// it, by shrinking or at once. Frames are run between the steps because timed calls and removals
// take effect there; sixty of them make one real second, while game time also follows
// scenesettings::rate.
constexpr float kFrame = 1.0f / 60.0f;

/// A piece placed directly in the scene with `joinType` set before it wakes.
DebrieSet* PlacedPiece(DestructionWorld& w, int joinType, eng::Vec3 at, const char* material = nullptr,
                       float ownBodyMass = 0.0f) {
    eng::Scene& s = w.world.scene();
    // The batch holds the wake-up back until EndBatch. Without it the piece would work out its
    // factors from the default joinType, before the assignment below.
    s.BeginBatch();
    eng::GameObject* go = s.CreateObject("Placed");
    go->SetTag("Debries");
    go->transform().SetPosition(at);
    go->AddComponent<eng::BoxCollider>()->size = eng::Vec3(0.4f);
    // With no material the piece has no renderer at all, so the null rows of the factor table also
    // cover pieces that cannot be asked for a material.
    if (material)
        go->AddComponent<eng::MeshRenderer>()->sharedMaterial = w.content.materials().Find(material);
    // Zero means no body of its own, and the piece then makes one with a mass from its factors. A
    // body added here is in place before DebrieSet and keeps the mass given.
    if (ownBodyMass > 0.0f) go->AddComponent<eng::Rigidbody>()->mass = ownBodyMass;
    DebrieSet* d = go->AddComponent<DebrieSet>();
    d->joinType = joinType;
    s.EndBatch();
    return d;
}

// One row of inputs and the factors expected from them. The label becomes part of the test name,
// so it must be unique and hold only letters, digits and underscores.
struct FactorCase {
    const char* label;
    int level;
    int joinType;
    const char* material;
    float ownMass;
    float mlt, cf, mass;
};

class DebrieSetFactors : public ::testing::TestWithParam<FactorCase> {};

TEST_P(DebrieSetFactors, InitRBByLevelJoinTypeAndGlass) {
    const FactorCase& c = GetParam();
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, c.level);
    // Nothing runs between placing the piece and the checks: the list entry, the factors and the
    // body are all there when EndBatch returns.
    DebrieSet* d = PlacedPiece(w, c.joinType, {0.0f, 3.0f, 0.0f}, c.material, c.ownMass);
    EXPECT_GE(d->listID, 0);
    EXPECT_NEAR(d->mlt, c.mlt, 1e-4);
    EXPECT_NEAR(d->cf, c.cf, 1e-4);
    eng::Rigidbody* rb = d->gameObject().GetComponent<eng::Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_NEAR(rb->mass, c.mass, 1e-4);
}

// The mlt column fits 1 / sqrt(2 x (level + 1)): 0.7071 at level 0, 0.5 at level 1, 0.3536 at
// level 3. Glass takes a quarter of it (0.1768) and 0.3 of the unset cf (0.75 x 0.3 = 0.225),
// while its mass is divided by 2.5 only. The cf of stone and wood also changes with the level, so
// a new row needs both.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebrieSetFactors,
    ::testing::Values(FactorCase{"StoneLevel0", 0, 0, "Stone", 0, 0.7071f, 1.2f, 0.7071f},
                      FactorCase{"UnsetLevel0", 0, -1, "Stone", 0, 0.7071f, 0.75f, 0.7071f},
                      FactorCase{"WoodLevel1", 1, 1, nullptr, 0, 0.5f, 0.35f * 0.82f, 0.5f},
                      FactorCase{"AllLevel2", 2, 9, nullptr, 0, 0.4082f, 0.95f, 0.4082f},
                      FactorCase{"StoneLevel3", 3, 0, nullptr, 0, 0.3536f, 1.6f, 0.3536f},
                      FactorCase{"WoodLevel5", 5, 1, nullptr, 0, 0.2887f, 0.35f, 0.2887f},
                      FactorCase{"OtherTypeKeepsFactor", 4, 2, nullptr, 0, 0.3162f, 1.0f, 0.3162f},
                      FactorCase{"GlassLevel0", 0, -1, "Glass", 0, 0.1768f, 0.225f, 0.7071f / 2.5f},
                      FactorCase{"OwnBodyKeepsItsMass", 0, 0, nullptr, 2.0f, 0.7071f, 1.2f, 2.0f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DebrieSet, GlassPiecesOfAGlassBlockAreLightAndWeak) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    Destructer* pane = w.Spawn("blocks/glass", {0.0f, 3.0f, 0.0f})->GetComponent<Destructer>();
    w.world.Frame(kFrame);
    // Dead breaks the pane within the call, so the pieces can be collected without running another
    // frame.
    pane->Dead();
    std::vector<DebrieSet*> pieces = Pieces(w);
    ASSERT_FALSE(pieces.empty());
    for (DebrieSet* p : pieces) {
        // The suffix stands twice because the piece holds a copy of a copy of the material. The
        // glass factors below must still apply under that longer name.
        EXPECT_EQ(p->gameObject().GetComponent<eng::MeshRenderer>()->material()->name,
                  "Glass (Instance) (Instance)");
        EXPECT_NEAR(p->mlt, 0.1768f, 1e-4);
        EXPECT_NEAR(p->cf, 0.225f, 1e-4) << "joint strength of a piece from a break-up ignores the join type";
        // 0.2828 is the mass of a placed glass piece at level 0 (0.7071 / 2.5). A piece from a
        // break-up gets 0.33 of that, about 0.093.
        EXPECT_NEAR(p->gameObject().GetComponent<eng::Rigidbody>()->mass, 0.2828f * 0.33f, 1e-4);
    }
}

// ---- joining phase --------------------------------------------------------------------------------

TEST(DebrieSet, JoinsFittingNeighboursWithTheirStrengthRanges) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    eng::Scene& s = w.world.scene();
    // Targets far apart, so only the contacts given here count.
    eng::GameObject* block = w.Spawn("blocks/stone", {20.0f, 0.5f, 0.0f});
    DebrieSet* stone = PlacedPiece(w, 0, {0.0f, 0.2f, 0.0f});
    DebrieSet* other = PlacedPiece(w, 0, {-20.0f, 0.2f, 0.0f});
    DebrieSet* wood = PlacedPiece(w, 1, {0.0f, 0.2f, 20.0f});
    DebrieSet* woodElsewhere = PlacedPiece(w, 1, {0.0f, 0.2f, -20.0f});
    // The wood pair differs from the stone pair in its parent: wood joins only within one parent,
    // so this piece has to hang under another object to be refused.
    woodElsewhere->gameObject().transform().SetParent(&s.CreateObject("Elsewhere")->transform(), true);
    DebrieSet* all = PlacedPiece(w, 9, {30.0f, 0.2f, 0.0f});
    DebrieSet* never = PlacedPiece(w, -1, {-30.0f, 0.2f, 0.0f});
    eng::GameObject* plain = s.CreateObject("PlainBody");
    plain->AddComponent<eng::Rigidbody>();
    eng::GameObject* ground = s.FindWithTag("Finish");
    w.world.Frame(kFrame);
    ASSERT_TRUE(stone->cancolid);

    const float lo = 0.75f * 80.0f * 1.2f * 0.7071f, hi = 1.25f * 80.0f * 1.2f * 0.7071f;  // 50.9 .. 84.9
    // Twenty contacts with the same block serve two checks: repeats are not merged into one joint,
    // and there are enough draws to show a spread. The range is about 34 wide, so a spread of 10
    // or less would be very unlikely.
    for (int i = 0; i < 20; ++i) stone->OnCollisionEnter(ContactWith(*block, {}));
    std::vector<eng::FixedJoint*> joints = Joints(stone->gameObject());
    ASSERT_EQ(joints.size(), 20u) << "every qualifying contact adds a joint";
    float seenLo = 1e9f, seenHi = 0.0f;
    for (eng::FixedJoint* j : joints) {
        EXPECT_EQ(j->connectedBody.Get(), block->GetComponent<eng::Rigidbody>());
        EXPECT_GE(j->breakForce, lo - 1e-3f);
        EXPECT_LE(j->breakForce, hi + 1e-3f);
        EXPECT_GE(j->breakTorque, 0.75f * 90.0f * 1.2f * 0.7071f - 1e-3f);
        EXPECT_LE(j->breakTorque, 1.25f * 90.0f * 1.2f * 0.7071f + 1e-3f);
        seenLo = std::min(seenLo, j->breakForce);
        seenHi = std::max(seenHi, j->breakForce);
    }
    EXPECT_GT(seenHi - seenLo, 10.0f) << "drawn at random";

    struct Case {
        const char* label;
        DebrieSet* piece;
        eng::GameObject* other;
        std::size_t joints;
    } cases[] = {
        {"stone to stone piece", other, &stone->gameObject(), 1},
        {"wood to wood under another parent", wood, &woodElsewhere->gameObject(), 0},
        {"joins-all to a stone piece", all, &other->gameObject(), 1},
        {"never joins", never, block, 0},
        {"body without a destruction component", other, plain, 0},
        {"static ground", other, ground, 0},
    };
    for (const Case& c : cases) {
        // The pieces stay in use from case to case, so only the joints added by this contact are
        // counted, not the total.
        const std::size_t before = Joints(c.piece->gameObject()).size();
        c.piece->OnCollisionEnter(ContactWith(*c.other, {}));
        EXPECT_EQ(Joints(c.piece->gameObject()).size() - before, c.joints) << c.label;
    }
    // A piece-to-piece joint uses the piece ranges: [0.5, 2] x 30 and [0.5, 2] x 40, times cf x mlt.
    eng::FixedJoint* j = Joints(other->gameObject()).front();
    EXPECT_GE(j->breakForce, 0.5f * 30.0f * 1.2f * 0.7071f - 1e-3f);
    EXPECT_LE(j->breakForce, 2.0f * 30.0f * 1.2f * 0.7071f + 1e-3f);
    EXPECT_LE(j->breakTorque, 2.0f * 40.0f * 1.2f * 0.7071f + 1e-3f);
}

// The phase is measured in real time although the game may run slowly: 0.2 s is 0.06 s of game
// time at speed 0.3 and 0.2 s at full speed. A fixed delay in game time would fail one of the two
// rounds.
TEST(DebrieSet, JoiningPhaseLastsAFifthOfARealSecondAtAnySpeed) {
    for (float speed : {0.3f, 1.0f}) {
        SCOPED_TRACE(speed);
        DestructionWorld w;
        w.LoadContent();
        scenesettings* ss = PlayScene(w, 0);
        scenesettings::rate = speed;
        // Setting rate alone is not enough; SetSpeed applies it. Both come before the piece is
        // placed, so its joining phase starts at the speed under test.
        ss->SetSpeed();
        DebrieSet* d = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
        w.world.RunFrames(9, kFrame);  // 0.15 s of real time
        EXPECT_TRUE(d->cancolid);
        w.world.RunFrames(6, kFrame);  // 0.25 s
        EXPECT_FALSE(d->cancolid);
    }
}

// A played scene with one debris piece in the air and a stone block beside it, a frame run.
struct PieceBesideStone {
    // The world owns everything the pointers below refer to, so they are valid only as long as
    // this struct lives, and d only until its piece is removed.
    DestructionWorld w;
    scenesettings* ss = nullptr;
    DebrieSet* d = nullptr;
    eng::GameObject* stone = nullptr;
    PieceBesideStone() {
        w.LoadContent();
        ss = PlayScene(w, 0);
        d = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
        // Ten units away, the block never touches the piece by itself. The contacts that count are
        // the ones a test passes in.
        stone = w.Spawn("blocks/stone", {10.0f, 0.5f, 0.0f});
        w.world.Frame(kFrame);
    }
};

TEST(DebrieSet, AContactEndShortensTheJoiningPhase) {
    PieceBesideStone p;
    DestructionWorld& w = p.w;
    DebrieSet* d = p.d;
    // One frame has already run, so the last check comes nine frames (0.15 s) after the start. The
    // normal end at 0.2 s is still ahead, and only the contact end can have closed the phase.
    d->OnCollisionExit(ContactWith(*p.stone, {}));
    w.world.RunFrames(4, kFrame);
    EXPECT_TRUE(d->cancolid);
    // 0.1 s of real time after the contact ended, well before the 0.2 s from the start.
    w.world.RunFrames(4, kFrame);
    EXPECT_FALSE(d->cancolid);
}

// Contacts keep ending while the game stands still (pieces dissolving, a pile shifting): the piece
// keeps one pending end of its joining phase, not one per contact, and its copies schedule their own.
TEST(DebrieSet, ContactsEndingWhilePausedQueueOneEndOfTheJoiningPhase) {
    PieceBesideStone p;
    DestructionWorld& w = p.w;
    DebrieSet* d = p.d;
    eng::GameObject* other = p.stone;
    scenesettings::rate = 0.0f;
    p.ss->SetSpeed();
    w.world.Frame(kFrame);
    // Counted after the speed change and a frame, so calls already waiting, such as the normal end
    // of the phase, are not charged to the contacts.
    const std::size_t before = w.world.PendingInvokeCount();
    for (int i = 0; i < 2000; ++i) d->OnCollisionExit(ContactWith(*other, {}));
    EXPECT_LE(w.world.PendingInvokeCount(), before + 1);
    // A copy made while the piece has its end pending starts with none and schedules its own.
    ASSERT_TRUE(d->cancolid);
    eng::GameObject* copy = w.world.Instantiate(d->gameObject(), eng::Vec3(3.0f, 5.0f, 0.0f), eng::Quat(1, 0, 0, 0));
    DebrieSet* twin = copy->GetComponent<DebrieSet>();
    ASSERT_NE(twin, nullptr);
    ASSERT_TRUE(twin->cancolid);
    // The rate is still zero here, yet both phases end within three frames: a paused game must not
    // keep pieces in the joining phase.
    w.world.RunFrames(3, kFrame);
    EXPECT_FALSE(d->cancolid);
    EXPECT_FALSE(twin->cancolid);
}

TEST(DebrieSet, InTheJoiningPhaseWithCollapsesOffThePieceLosesItsBody) {
    PieceBesideStone p;
    DestructionWorld& w = p.w;
    DebrieSet* d = p.d;
    p.ss->Collapses = false;
    d->OnCollisionEnter(ContactWith(*p.stone, {}));
    // The body goes at the end of the frame, so the check has to wait for one. The piece itself
    // stays in the scene.
    w.world.Frame(kFrame);
    EXPECT_EQ(d->gameObject().GetComponent<eng::Rigidbody>(), nullptr);
    EXPECT_TRUE(Joints(d->gameObject()).empty());
}

// ---- settled --------------------------------------------------------------------------------------

TEST(DebrieSet, ASettledPieceLosesOneJointPerGroundContact) {
    PieceBesideStone p;
    DestructionWorld& w = p.w;
    DebrieSet* d = p.d;
    // Joints can only be made while the piece is joining, so the three needed here come first; the
    // twenty frames after them (0.33 s) outlast the phase.
    for (int i = 0; i < 3; ++i) d->OnCollisionEnter(ContactWith(*p.stone, {}));
    w.world.RunFrames(20, kFrame);
    ASSERT_FALSE(d->cancolid);
    eng::GameObject* ground = w.world.scene().FindWithTag("Finish");
    // Three joints go one at a time, and the fourth contact finds none left, which must do no
    // harm.
    for (std::size_t left : {2u, 1u, 0u, 0u}) {
        // At speed 40 this contact is well above the 15 that makes a block sound, so the silence
        // comes from the ground and not from a soft hit.
        d->OnCollisionEnter(ContactWith(*ground, {0.0f, -40.0f, 0.0f}));
        w.world.Frame(kFrame);
        EXPECT_EQ(Joints(d->gameObject()).size(), left);
        EXPECT_EQ(w.world.scene().Find("StoneImpact"), nullptr) << "no sound from the ground";
    }
}

// The volume factor is speed / 50, held at 1: 30 gives 0.6, 50 and 80 both give 1. Below 15
// nothing is created, so the quietest sound has 0.3.
TEST(DebrieSet, HardImpactsPlayASoundWhoseVolumeFollowsTheSpeed) {
    struct Case {
        float speed;
        bool sound;
        float mult;
    } cases[] = {{30.0f, true, 0.6f},
                 {80.0f, true, 1.0f},
                 {50.0f, true, 1.0f},
                 {15.0f, true, 0.3f},
                 {14.9f, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // A new world for each speed keeps the sound of one case from being found by name in the
        // next.
        DestructionWorld w;
        w.LoadContent();
        PlayScene(w, 0);
        DebrieSet* d = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
        eng::GameObject* block = w.Spawn("blocks/stone", {10.0f, 0.5f, 0.0f});
        w.world.RunFrames(20, kFrame);
        ASSERT_FALSE(d->cancolid);
        const eng::Vec3 point{1.0f, 2.0f, 3.0f};
        d->OnCollisionEnter(ContactWith(*block, {c.speed, 0.0f, 0.0f}, point));
        eng::GameObject* sound = w.world.scene().Find("StoneImpact");
        if (!c.sound) {
            EXPECT_EQ(sound, nullptr);
            continue;
        }
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->transform().position(), point);
        Volume* v = sound->GetComponent<Volume>();
        ASSERT_TRUE(v);
        EXPECT_NEAR(v->mult, c.mult, 1e-5);
        eng::AudioSource* source = sound->GetComponent<eng::AudioSource>();
        EXPECT_NEAR(source->volume, c.mult * scenesettings::FXV, 1e-5);
        // The reference turns false once the object is destroyed, where the plain pointer would
        // dangle.
        const eng::Ref<eng::GameObject> ref(sound);
        w.Run(0.15);
        EXPECT_TRUE(ref);
        w.Run(0.1);
        EXPECT_FALSE(ref) << "removed after 0.2 s of game time";
    }
}

// ---- dismissal ------------------------------------------------------------------------------------

TEST(DebrieSet, DissolveShrinksOnLayerTwoWithoutEverReachingZero) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    DebrieSet* d = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
    d->transform().SetLocalScale({1.0f, 0.05f, 0.5f});
    w.world.Frame(kFrame);
    const eng::Ref<eng::GameObject> ref(&d->gameObject());
    d->Dimolished(false);
    EXPECT_EQ(d->listID, -3);
    EXPECT_EQ(ref->layer(), 2);
    int frames = 0;
    // The limit of 100 frames ends the loop if the piece is never removed; the check on ref after
    // it then fails instead of the test hanging.
    while (ref && frames < 100) {
        const eng::Vec3 s = ref->transform().localScale();
        EXPECT_GT(s.x, 0.0f);
        EXPECT_FLOAT_EQ(s.y, 0.05f) << "an axis already below the threshold is left alone";
        EXPECT_GT(s.z, 0.0f);
        w.world.Frame(kFrame);
        ++frames;
    }
    EXPECT_FALSE(ref);
    // About 0.019 s of game time at speed 0.3 (0.005 s per frame): a handful of frames.
    EXPECT_LE(frames, 6);
    EXPECT_TRUE(w.world.scene().FindObjectsOfType<DebrieSet>().empty());
}

TEST(DebrieSet, DissolveHoldsWhilePaused) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 0);
    DebrieSet* d = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
    w.world.Frame(kFrame);
    scenesettings::rate = 0.0f;
    ss->SetSpeed();
    w.world.Frame(kFrame);
    d->Dimolished(false);
    // Thirty frames are far more than a running dissolve takes, so an unchanged scale shows that
    // shrinking follows game time and not the frame count.
    w.world.RunFrames(30, kFrame);
    EXPECT_EQ(d->transform().localScale(), eng::Vec3(1.0f));
    scenesettings::rate = 0.3f;
    ss->SetSpeed();
    // Taken before the game resumes, because d must not be used once the piece has been removed.
    const eng::Ref<eng::GameObject> ref(&d->gameObject());
    w.world.RunFrames(10, kFrame);
    EXPECT_FALSE(ref);
}

TEST(DebrieSet, InstantOrInactiveDismissalRemovesAtOnce) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    DebrieSet* a = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
    DebrieSet* b = PlacedPiece(w, 0, {3.0f, 5.0f, 0.0f});
    w.world.Frame(kFrame);
    const eng::Ref<eng::GameObject> ra(&a->gameObject()), rb(&b->gameObject());
    a->Dimolished(true);
    // An inactive piece is removed at once even though false asks for a dissolve. Neither piece
    // moves to layer 2, which marks a dissolving one.
    b->gameObject().SetActive(false);
    b->Dimolished(false);
    EXPECT_NE(ra->layer(), 2);
    EXPECT_NE(rb->layer(), 2);
    EXPECT_TRUE(ra) << "readable until the end of the frame";
    w.world.Frame(kFrame);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_TRUE(scenesettings::SS->debrisList.empty());
}

TEST(DebrieSet, ARefusedPieceGetsNoBodyAndDissolvesAtOnce) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 0);
    // With room for no pieces the next one is refused as it wakes. It gets the same -3 and layer 2
    // as a dismissed piece, without a call to Dimolished.
    ss->maxDebris = 0;
    w.world.Frame(kFrame);
    DebrieSet* d = PlacedPiece(w, 0, {0.0f, 5.0f, 0.0f});
    EXPECT_EQ(d->listID, -3);
    EXPECT_EQ(d->gameObject().GetComponent<eng::Rigidbody>(), nullptr);
    EXPECT_EQ(d->gameObject().layer(), 2);
    EXPECT_LT(d->transform().localScale().x, 1.0f) << "the first shrink runs at once";
}

}  // namespace
