// Destructible blocks: start-up, glass, welding rules, contact and joint damage, the variant choice and
// what the break-up gives its pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "DestructionWorld.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"

namespace {

// Runs destructible blocks in a headless physics world and checks how they start, weld, take
// damage and break into pieces. A typical test builds a DestructionWorld, loads the content, calls
// PlayScene with a debris level, spawns blocks from templates and then advances frames. PlayScene
// replaces the scene, so blocks have to be spawned after it. The first frame runs the blocks'
// starts, and about 0.15 s of game time later the joining phase ends and contacts begin to do
// damage. Tests that need exact numbers skip the simulation and call OnCollisionEnter,
// OnJointBreak, Damage or Dead directly, then read hit points, joints and pieces.
constexpr float kFrame = 1.0f / 60.0f;

// ---- formulas ---------------------------------------------------------------------------------

TEST(DestructerFormulas, VariantIndexByDebrisLevel) {
    // Indexed by debris level 0 to 5. The index stops at the last variant, so with five variants
    // levels 4 and 5 both give index 4.
    const int three[] = {0, 0, 1, 2, 2, 2};
    const int four[] = {0, 0, 1, 2, 3, 3};
    const int five[] = {0, 1, 2, 3, 4, 4};
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(Destructer::VariantIndex(level, 3), three[level]) << level;
        EXPECT_EQ(Destructer::VariantIndex(level, 4), four[level]) << level;
        EXPECT_EQ(Destructer::VariantIndex(level, 5), five[level]) << level;
        // A block with a single variant has nothing to choose, whatever the level.
        EXPECT_EQ(Destructer::VariantIndex(level, 1), 0);
    }
    // A level beyond the usual range is held to the last variant: level 8 with six variants gives
    // 5, not an index past the end.
    EXPECT_EQ(Destructer::VariantIndex(8, 6), 5);
}

TEST(DestructerFormulas, PieceMassFactorByDebrisLevel) {
    // The values follow 1 / sqrt(2 * (level + 1)): level 0 gives 1 / sqrt(2) = 0.7071 and level 2
    // gives 1 / sqrt(6) = 0.4082. Higher levels make more pieces, so each one weighs less.
    const float expected[] = {0.7071f, 0.5f, 0.4082f, 0.3536f, 0.3162f, 0.2887f};
    for (int level = 0; level <= 5; ++level)
        EXPECT_NEAR(DebrieSet::LevelFactor(level), expected[level], 1e-4);
    // At level -1 the term level + 1 is zero, so this level needs its own handling to keep an
    // infinite mass out of the physics.
    EXPECT_TRUE(std::isfinite(DebrieSet::LevelFactor(-1))) << "level -1 must not divide by zero";
}

TEST(DestructerFormulas, JoinRules) {
    // The rule is asked from one side and is not symmetric: 9 accepts a 0, but a 0 does not accept
    // a 9. Type 1 joins its own type only under the same parent, type 2 joins its own type under
    // any parent, and -1 on either side refuses even with a shared parent.
    struct Case {
        int mine, other;
        bool sameParent, joins;
    } cases[] = {
        {0, 0, false, true},  {1, 1, false, false}, {1, 1, true, true},  {9, 0, false, true},
        {0, 9, false, false}, {9, 9, false, true},  {2, 2, false, true}, {2, 3, false, false},
        {-1, 0, true, false}, {0, -1, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebrieSet::JoinRule(c.mine, c.other, c.sameParent), c.joins)
            << c.mine << " with " << c.other << (c.sameParent ? " same parent" : "");
}

// ---- start-up ----------------------------------------------------------------------------------

TEST(Destructer, StartRandomisesHitPointsAndToughness) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    float lowHp = 1e9f, highHp = 0.0f;
    std::vector<Destructer*> blocks;
    // Three units between centres keep the blocks from touching, so no weld or contact changes the
    // values read below.
    for (int i = 0; i < 40; ++i)
        blocks.push_back(
            w.Spawn("blocks/stone", {3.0f * static_cast<float>(i), 0.5f, 0.0f})->GetComponent<Destructer>());
    // One frame is enough to run the starts and short enough to stay inside the joining phase,
    // which the cancolid check relies on.
    w.world.Frame(kFrame);
    for (Destructer* d : blocks) {
        // The bounds are a base of 10 hit points times a random factor between 0.6 and 1.4;
        // toughness has the same range around 1.
        EXPECT_GE(d->hp, 6.0f);
        EXPECT_LE(d->hp, 14.0f);
        EXPECT_GE(d->tensity, 0.6f);
        EXPECT_LE(d->tensity, 1.4f);
        lowHp = std::min(lowHp, d->hp);
        highHp = std::max(highHp, d->hp);
        EXPECT_TRUE(d->cancolid);
    }
    // The possible spread is 8, so 40 draws that differ by less than 3 would point to a factor
    // that is shared or barely varies.
    EXPECT_GT(highHp - lowHp, 3.0f) << "the factor varies from block to block";
    w.Run(0.2);
    for (Destructer* d : blocks) EXPECT_FALSE(d->cancolid) << "joining phase over after 0.15 s";
}

TEST(Destructer, GlassIsWeakerAndLighter) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    std::vector<Destructer*> panes;
    for (int i = 0; i < 30; ++i)
        panes.push_back(
            w.Spawn("blocks/glass", {2.0f * static_cast<float>(i), 0.5f, 0.0f})->GetComponent<Destructer>());
    w.world.Frame(kFrame);
    for (Destructer* d : panes) {
        // Glass divides the randomised hit points by 7 and the toughness by 5: 10 * 0.6 / 7 =
        // 0.857 up to 10 * 1.4 / 7 = 2, and 0.6 / 5 = 0.12 up to 1.4 / 5 = 0.28. The small margins
        // absorb float rounding at the ends of the range.
        EXPECT_GE(d->hp, 10.0f * 0.6f / 7.0f - 1e-4f);
        EXPECT_LE(d->hp, 2.0f + 1e-4f);
        EXPECT_GE(d->tensity, 0.12f - 1e-5f);
        EXPECT_LE(d->tensity, 0.28f + 1e-5f);
        EXPECT_FLOAT_EQ(d->gameObject().GetComponent<eng::Rigidbody>()->mass, 0.33f);
        EXPECT_EQ(d->gameObject().GetComponent<eng::MeshRenderer>()->material()->name, "Glass (Instance)");
    }
    // A stone block keeps its strength.
    Destructer* stone = w.Spawn("blocks/stone", {0.0f, 0.5f, 5.0f})->GetComponent<Destructer>();
    w.world.Frame(kFrame);
    EXPECT_GE(stone->hp, 6.0f);
}

TEST(Destructer, CollapsesOffMakesBlocksStaticForGood) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 0);
    // Switched off before the blocks are spawned, so their starts already see it. Switching it off
    // later gives a different result, which the last test of this file covers.
    ss->Collapses = false;
    eng::GameObject* a = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f});
    eng::GameObject* b = w.Spawn("blocks/stone", {1.0f, 0.5f, 0.0f});
    w.Run(1.0);
    for (eng::GameObject* go : {a, b}) {
        EXPECT_EQ(go->GetComponent<eng::Rigidbody>(), nullptr) << "the body is removed";
        EXPECT_TRUE(Joints(*go).empty());
        EXPECT_TRUE(go->GetComponent<Destructer>()->cancolid) << "stays in the joining phase";
    }
    // Blocks no longer collapse: a hard contact changes nothing.
    Destructer* d = a->GetComponent<Destructer>();
    const float hp = d->hp;
    // Called by hand because the blocks have lost their bodies. At level 0 an ordinary hit at
    // speed 30 would cost 30 * 1.2 = 36, more than the 14 hit points a stone block can start with.
    d->OnCollisionEnter(ContactWith(*b, {30.0f, 0.0f, 0.0f}));
    EXPECT_EQ(d->hp, hp);
    EXPECT_FALSE(d->dest);
}

TEST(Destructer, BlockUnderABodyCarryingParentLeavesItsJoiningPhaseAndGivesPiecesTheParentsMass) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 0);
    ss->maxDebris = 0;  // every piece refused: each takes its mass in the break-up itself
    eng::GameObject* carrier = w.world.scene().CreateObject("Carrier");
    carrier->transform().SetPosition({0.0f, 0.5f, 0.0f});
    // The carrier's mass is the number to look for later: the block has no body, so its pieces
    // have to take their mass from here.
    carrier->AddComponent<eng::Rigidbody>()->mass = 3.0f;
    // A stone block without a body of its own, carried by its parent's body.
    const Destructer* stone = w.content.Template("blocks/stone")->GetComponent<Destructer>();
    eng::GameObject* block = w.world.scene().CreateObject("Carried", &carrier->transform());
    block->AddComponent<eng::BoxCollider>();
    Destructer* carried = block->AddComponent<Destructer>();
    // The debris sets are borrowed from the stone template, since a component added by hand has
    // none to break into. This is done before the first frame runs the start.
    carried->debs = stone->debs;
    w.world.Frame(kFrame);
    Destructer* d = block->GetComponent<Destructer>();
    EXPECT_EQ(block->GetComponent<eng::Rigidbody>(), nullptr) << "no body added under a body";
    // The end of the joining phase must not depend on the block having its own body.
    w.Run(0.2);
    EXPECT_FALSE(d->cancolid);
    d->Dead();
    std::vector<DebrieSet*> pieces = Pieces(w);
    ASSERT_FALSE(pieces.empty());
    for (DebrieSet* p : pieces) {
        eng::Rigidbody* rb = p->gameObject().GetComponent<eng::Rigidbody>();
        ASSERT_TRUE(rb);
        // The parent's 3.0 times the level 0 factor of 0.7071 gives about 2.12 for each piece.
        EXPECT_NEAR(rb->mass, 3.0f * 0.7071f, 1e-3);
    }
}

// ---- welding in the joining phase ---------------------------------------------------------------

struct JoinCase {
    const char* label;
    const char* a;
    // Written over the template's join type after spawning, so one template can stand in for
    // several rules.
    int joinA;
    const char* b;
    int joinB;
    bool sameParent;
    // Counted on each block separately, because a joint sits on the block whose own rule accepted
    // the other. One side can therefore hold a joint while the other has none.
    int jointsA, jointsB;
    float forceLow, forceHigh;  // break-force range of A's joint
};

class DestructerJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(DestructerJoin, TouchingBlocksWeldByTheRules) {
    const JoinCase& c = GetParam();
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    eng::GameObject* pa = w.world.scene().CreateObject("ParentA");
    eng::GameObject* pb = c.sameParent ? pa : w.world.scene().CreateObject("ParentB");
    // Side by side along z on the ground, faces touching.
    eng::GameObject* a = w.Spawn(c.a, {0.0f, 0.0f, 0.0f}, &pa->transform());
    eng::GameObject* b = w.Spawn(c.b, {0.0f, 0.0f, 0.0f}, &pb->transform());
    const eng::Vec3 half = a->GetComponent<eng::BoxCollider>()->size * 0.5f;
    a->transform().SetPosition({0.0f, half.y, 0.0f});
    b->transform().SetPosition({0.0f, half.y, 2.0f * half.z});
    // Set before the first frame, so the first contact is already judged by these types.
    a->GetComponent<Destructer>()->joinType = c.joinA;
    b->GetComponent<Destructer>()->joinType = c.joinB;
    // Twice the length of the joining phase, so no further weld can be expected when the joints
    // are counted.
    w.Run(0.3);
    std::vector<eng::FixedJoint*> ja = Joints(*a), jb = Joints(*b);
    // The count has to hold before the loop below means anything: with no joints its checks would
    // pass unseen.
    ASSERT_EQ(static_cast<int>(ja.size()), c.jointsA);
    EXPECT_EQ(static_cast<int>(jb.size()), c.jointsB);
    for (eng::FixedJoint* j : ja) {
        EXPECT_EQ(j->connectedBody.Get(), b->GetComponent<eng::Rigidbody>());
        EXPECT_FALSE(j->enableCollision);
        EXPECT_GE(j->breakForce, c.forceLow);
        EXPECT_LE(j->breakForce, c.forceHigh);
        EXPECT_FLOAT_EQ(j->breakTorque, 1.5f * j->breakForce);
    }
    for (eng::FixedJoint* j : jb) EXPECT_EQ(j->connectedBody.Get(), a->GetComponent<eng::Rigidbody>());
}

// The break force is drawn from 45 to 75 and scaled by the pair: 1.6 gives 72 to 120 for two stone
// blocks, and 0.525 gives about 23.6 to 39.4 for wood. The type 9 pair stays unscaled. It also has
// one joint in total, because the type 0 block does not accept a 9. Where no joint is expected the
// force range is unused and left at zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, DestructerJoin,
    ::testing::Values(
        // Each stone block adds its own joint: the pair is held by two.
        JoinCase{"StoneStone", "blocks/stone", 0, "blocks/stone", 0, false, 1, 1, 1.6f * 45.0f, 1.6f * 75.0f},
        JoinCase{"WoodWoodOtherParents", "blocks/wood", 1, "blocks/wood", 1, false, 0, 0, 0.0f, 0.0f},
        JoinCase{"WoodWoodSameParent", "blocks/wood", 1, "blocks/wood", 1, true, 1, 1, 0.525f * 45.0f,
                 0.525f * 75.0f},
        JoinCase{"JoinsAllWithStone", "blocks/stone", 9, "blocks/stone", 0, false, 1, 0, 45.0f, 75.0f},
        JoinCase{"NeverJoins", "blocks/stone", -1, "blocks/stone", 0, false, 0, 0, 0.0f, 0.0f},
        JoinCase{"OwnTypeOnly", "blocks/metal", 2, "blocks/stone", 0, false, 0, 0, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Destructer, EarthedBlockWeldsToTheGroundWithItsToughness) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    eng::GameObject* a = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f});
    // A control block with the same ground contact, far enough away not to weld to the first one.
    eng::GameObject* b = w.Spawn("blocks/stone", {5.0f, 0.5f, 0.0f});
    // Must be set before the first frame, since the weld is made on contact during the joining
    // phase.
    a->GetComponent<Destructer>()->earthed = true;
    w.Run(0.3);
    std::vector<eng::FixedJoint*> joints = Joints(*a);
    ASSERT_EQ(joints.size(), 1u);
    // Toughness is random per block, so the expected force is worked out from the value this block
    // drew: 0.8 would give a force of 80 and a torque of 120.
    const float tensity = a->GetComponent<Destructer>()->tensity;
    EXPECT_FALSE(joints[0]->connectedBody) << "the ground has no body: held to its place in the world";
    EXPECT_FLOAT_EQ(joints[0]->breakForce, tensity * 100.0f);
    EXPECT_FLOAT_EQ(joints[0]->breakTorque, tensity * 150.0f);
    EXPECT_TRUE(Joints(*b).empty()) << "not earthed: the ground contact is ignored";
}

// ---- damage -------------------------------------------------------------------------------------

struct DamageCase {
    const char* label;
    int level;
    // The tag selects the damage rule: "Debries" for pieces, "Finish" for the ground, and anything
    // else for an ordinary object.
    const char* otherTag;
    // Matters for ground contacts, where type 0 takes twice the damage of type 1 at the same
    // speed.
    int joinType;
    float speed;
    float damage;
};

class DestructerDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DestructerDamage, ContactDamageByDebrisLevel) {
    const DamageCase& c = GetParam();
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, c.level);
    eng::GameObject* other = w.world.scene().CreateObject("Other");
    // The other object has no collider or body, so the contact carries null for both and the tag
    // alone tells the rules what was hit.
    other->SetTag(c.otherTag);
    eng::GameObject* block = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f});
    Destructer* d = block->GetComponent<Destructer>();
    d->joinType = c.joinType;
    // A large reserve keeps the block alive through the hit, so the full damage shows up as a
    // difference. It is set before the start, whose random factor can still change it.
    d->hp = 1000.0f;
    w.Run(0.2);
    ASSERT_FALSE(d->cancolid);
    // Read after the run, so neither the start factor nor settling on the ground counts towards
    // the measured loss.
    const float before = d->hp;
    d->OnCollisionEnter(ContactWith(*other, {0.0f, -c.speed, 0.0f}));
    EXPECT_NEAR(before - d->hp, c.damage, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, DestructerDamage,
                         ::testing::Values(DamageCase{"DebrisLevel0", 0, "Debries", 0, 5.0f, 2.0f},
                                           DamageCase{"DebrisLevel5JustAboveThreshold", 5, "Debries", 0, 5.0f,
                                                      5.0f * 0.7f / 33.0f},
                                           DamageCase{"DebrisLevel5BelowThreshold", 5, "Debries", 0, 4.7f,
                                                      0.0f},
                                           DamageCase{"StoneOnGround", 0, "Finish", 0, 10.0f, 24.0f},
                                           DamageCase{"WoodOnGround", 0, "Finish", 1, 10.0f, 12.0f},
                                           DamageCase{"OtherLevel3", 3, "Untagged", 0, 10.0f, 9.0f},
                                           DamageCase{"GroundLevel2", 2, "Finish", 0, 4.0f, 8.0f},
                                           DamageCase{"TooWeak", 0, "Untagged", 0, 0.08f, 0.0f},
                                           DamageCase{"Unbreakable", -1, "Untagged", 0, 30.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Destructer, NoContactDamageWhenItIsOffOrInTheJoiningPhase) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 0);
    eng::GameObject* other = w.world.scene().CreateObject("Other");
    Destructer* d = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f})->GetComponent<Destructer>();
    // Runs the start but leaves the block in its joining phase, where the same contact must be
    // ignored.
    w.world.Frame(kFrame);
    const float hp = d->hp;
    d->OnCollisionEnter(ContactWith(*other, {20.0f, 0.0f, 0.0f}));
    EXPECT_EQ(d->hp, hp) << "joining phase";
    // Moves past the joining phase, so the second contact can be ignored only because of the
    // setting changed next.
    w.Run(0.2);
    ss->ProDest = false;
    d->OnCollisionEnter(ContactWith(*other, {20.0f, 0.0f, 0.0f}));
    EXPECT_EQ(d->hp, hp) << "contact damage off";
}

TEST(Destructer, ADroppedStoneBlockLosesHitPointsByItsImpactSpeed) {
    // Independent of the code's formula: the impact speed of a drop from h is sqrt(2 g h).
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 3);
    const float h = 2.0f;
    // The fall takes sqrt(2 * 2 / 9.81), about 0.64 s, so the block lands after its joining phase
    // and the impact counts as damage, not as a weld attempt.
    Destructer* d = w.Spawn("blocks/stone", {0.0f, 0.5f + h, 0.0f})->GetComponent<Destructer>();
    d->hp = 1000.0f;
    w.world.Frame(kFrame);
    // Read after the first frame because the start rescales the 1000 hit points set above.
    const float before = d->hp;
    w.Run(1.0);
    const float speed = std::sqrt(2.0f * 9.81f * h);
    // The impact speed is about 6.26, which gives 6.26 * 0.9 * 2, or roughly 11.3. The 5 %
    // tolerance leaves room for the physics advancing in steps.
    const float expected = speed * (1.2f - 0.3f) * 2.0f;  // level 3, stone on the ground
    EXPECT_NEAR(before - d->hp, expected, 0.05f * expected);
}

TEST(Destructer, BrokenJointsCostTheRootOfTheirForce) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    Destructer* d = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f})->GetComponent<Destructer>();
    w.world.Frame(kFrame);
    // Set after the first frame, so the random start factor does not touch it and exact values can
    // be compared.
    d->hp = 25.0f;
    // The cost is a third of the root of the force: sqrt(900) / 3 = 10, which takes 25 down to 15.
    d->OnJointBreak(900.0f);
    EXPECT_FLOAT_EQ(d->hp, 15.0f);
    // Without the guard the hit points would become NaN, every later comparison with zero would be
    // false and the block could no longer break.
    d->OnJointBreak(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(d->hp, 15.0f) << "a force that is not a number is ignored";
    // sqrt(2025) / 3 = 15 uses up exactly what is left, which fixes the boundary: zero hit points
    // already means broken.
    d->OnJointBreak(2025.0f);
    EXPECT_FLOAT_EQ(d->hp, 0.0f);
    EXPECT_TRUE(d->dest) << "used up: broken";
}

// ---- break-up -----------------------------------------------------------------------------------

TEST(Destructer, BreakUpByDebrisLevelPicksTheVariantAndWeighsThePieces) {
    // Piece counts of the generated variants: 3-4, 6-8, 12-16, 20-24.
    const int low[] = {3, 6, 12, 20}, high[] = {4, 8, 16, 24};
    for (const char* name : {"blocks/stone", "blocks/brick"}) {
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE(std::string(name) + " level " + std::to_string(level));
            DestructionWorld w;
            w.LoadContent();
            PlayScene(w, level);
            eng::GameObject* block = w.Spawn(name, {0.0f, 3.0f, 0.0f});
            // Noted before the break-up, because the block and its body are removed at the end of
            // the frame.
            const float mass = block->GetComponent<eng::Rigidbody>()->mass;
            Destructer* d = block->GetComponent<Destructer>();
            w.world.Frame(kFrame);
            d->Dead();
            EXPECT_TRUE(d->dest);
            // Only marked for removal at this point: the pieces already exist while the block can
            // still be read.
            EXPECT_TRUE(block->removing());
            const int variant = Destructer::VariantIndex(level, 4);
            std::vector<DebrieSet*> pieces = Pieces(w);
            EXPECT_GE(static_cast<int>(pieces.size()), low[variant]);
            EXPECT_LE(static_cast<int>(pieces.size()), high[variant]);
            for (DebrieSet* p : pieces) {
                EXPECT_EQ(p->joinType, 0) << "the block's join type";
                EXPECT_TRUE(p->gameObject().CompareTag("Debries"));
                EXPECT_EQ(p->gameObject().transform().parent(), nullptr) << "moved out of the set";
                eng::Rigidbody* rb = p->gameObject().GetComponent<eng::Rigidbody>();
                ASSERT_TRUE(rb);
                // Each piece gets the block's mass times the level factor, not a share by count,
                // so the pieces together can outweigh the block.
                EXPECT_NEAR(rb->mass, mass * DebrieSet::LevelFactor(level), 1e-4);
            }
            // Completes the pending removals. Comparing the tag count afterwards shows that the
            // pieces did not go with the set they came from.
            w.world.Frame(kFrame);
            EXPECT_EQ(w.world.scene().Find("StoneBlock"), nullptr);
            EXPECT_EQ(w.world.scene().CountWithTag("Debries"), static_cast<int>(pieces.size()))
                << "the emptied set object is gone, the pieces stay";
        }
    }
}

TEST(Destructer, PiecesTakeTheBlocksMaterialMotionAndGravity) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    eng::GameObject* block = w.Spawn("blocks/brick", {0.0f, 5.0f, 0.0f});
    eng::Rigidbody* rb = block->GetComponent<eng::Rigidbody>();
    // Switched off so that falling does not alter the velocity, and so that the pieces have a
    // setting other than the default to take over.
    rb->useGravity = false;
    w.world.Frame(kFrame);
    rb->SetVelocity({2.0f, 0.0f, 0.0f});
    Destructer* d = block->GetComponent<Destructer>();
    // Added to the block's own velocity at the break-up: (2, 0, 0) plus (0, 0, 1) gives the (2, 0,
    // 1) checked below.
    d->addforcer = {0.0f, 0.0f, 1.0f};
    d->Dead();
    d->Dead();  // a second request is ignored
    // The block can still be read because no frame has run since Dead.
    const eng::MaterialPtr material = block->GetComponent<eng::MeshRenderer>()->sharedMaterial;
    std::vector<DebrieSet*> pieces = Pieces(w);
    ASSERT_GE(pieces.size(), 3u);
    // The upper limit also covers the second Dead call: breaking up twice would leave at least six
    // pieces.
    EXPECT_LE(pieces.size(), 4u);
    for (DebrieSet* p : pieces) {
        eng::Rigidbody* body = p->gameObject().GetComponent<eng::Rigidbody>();
        EXPECT_FALSE(body->useGravity);
        EXPECT_NEAR(glm::length(body->velocity() - eng::Vec3(2.0f, 0.0f, 1.0f)), 0.0f, 1e-4);
        // The piece's own copy was made from the block's material.
        EXPECT_EQ(p->gameObject().GetComponent<eng::MeshRenderer>()->sharedMaterial->source.get(),
                  material.get())
            << "the block's material";
    }
}

TEST(Destructer, ABreakFromAFastContactGivesThePiecesNoVelocity) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    Destructer* d = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f})->GetComponent<Destructer>();
    // A heavy ball fired at the block along x.
    eng::GameObject* ball = w.world.scene().CreateObject("Ball");
    ball->transform().SetPosition({-6.0f, 0.5f, 0.0f});
    ball->AddComponent<eng::SphereCollider>()->radius = 0.3f;
    eng::Rigidbody* ballBody = ball->AddComponent<eng::Rigidbody>();
    ballBody->mass = 5.0f;
    ballBody->useGravity = false;
    // The ball hangs still without gravity while the block passes its joining phase. Fired
    // earlier, it would meet a block that takes no damage.
    w.Run(0.3);
    ASSERT_FALSE(d->cancolid);
    ballBody->SetVelocity({45.0f, 0.0f, 0.0f});
    // The block is gone at the end of the frame it breaks in: read it before that.
    struct Watch : eng::Component {
        // Tested before use in LateUpdate, because the block is destroyed while the watcher lives
        // on.
        eng::Ref<Destructer> block;
        bool broke = false;
        eng::Vec3 addforcer{0.0f};
        void LateUpdate() override {
            // The first sighting is kept; the broke flag stops later frames from overwriting it
            // and ends the loop below.
            if (!broke && block && block->dest) {
                broke = true;
                addforcer = block->addforcer;
            }
        }
    };
    Watch* watch = w.world.scene().CreateObject("Watch")->AddComponent<Watch>();
    watch->block = d;
    // Limited to 60 frames, so a ball that fails to break the block ends in the assertion below
    // and not in an endless loop.
    for (int i = 0; i < 60 && !watch->broke; ++i) w.world.Frame(kFrame);
    ASSERT_TRUE(watch->broke);
    // A quarter of the contact speed of 45 is 11.25. From this size on the pieces get no velocity,
    // unlike the contribution of 5 in the next test.
    EXPECT_GE(glm::length(watch->addforcer), 10.0f);
    std::vector<DebrieSet*> pieces = Pieces(w);
    ASSERT_FALSE(pieces.empty());
    for (DebrieSet* p : pieces)
        EXPECT_EQ(p->gameObject().GetComponent<eng::Rigidbody>()->velocity(), eng::Vec3(0.0f))
            << "no velocity at all";
}

TEST(Destructer, ABreakFromASlowerContactAddsAQuarterOfTheRelativeVelocity) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, 0);
    eng::GameObject* other = w.world.scene().CreateObject("Other");
    eng::GameObject* block = w.Spawn("blocks/stone", {0.0f, 4.0f, 0.0f});
    // Without gravity the block stays at rest, so the velocity of the pieces comes from the
    // contact alone.
    block->GetComponent<eng::Rigidbody>()->useGravity = false;
    Destructer* d = block->GetComponent<Destructer>();
    w.Run(0.2);
    // At level 0 the contact costs 20 * 1.2 = 24, so a single hit point is certain to be used up.
    d->hp = 1.0f;
    d->OnCollisionEnter(ContactWith(*other, {20.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(d->dest);
    // A quarter of 20 is 5, small enough to be passed on to the pieces in full.
    EXPECT_EQ(d->addforcer, eng::Vec3(5.0f, 0.0f, 0.0f));
    for (DebrieSet* p : Pieces(w))
        EXPECT_NEAR(
            glm::length(p->gameObject().GetComponent<eng::Rigidbody>()->velocity() - eng::Vec3(5, 0, 0)),
            0.0f, 1e-4);
}

TEST(Destructer, UnbreakableAtLevelMinusOne) {
    DestructionWorld w;
    w.LoadContent();
    PlayScene(w, -1);
    Destructer* d = w.Spawn("blocks/stone", {0.0f, 0.5f, 0.0f})->GetComponent<Destructer>();
    w.Run(0.2);
    // Far more than any stone block holds, so surviving it is due to the level and not to a lucky
    // start factor.
    d->Damage(1000.0f);
    EXPECT_FALSE(d->dest);
    EXPECT_FALSE(d->gameObject().removing());
    EXPECT_TRUE(Pieces(w).empty());
}

TEST(Destructer, CollapsesSwitchedOffDuringPlayKeepTheSetWhole) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 0);
    eng::GameObject* block = w.Spawn("blocks/stone", {0.0f, 4.0f, 0.0f});
    Destructer* d = block->GetComponent<Destructer>();
    w.Run(0.2);
    block->GetComponent<eng::Rigidbody>()->SetVelocity({0.0f, 0.0f, 3.0f});
    // Switched off after the block has started with a body and finished joining, so the block
    // keeps its damage phase and just the break-up changes.
    ss->Collapses = false;
    d->Damage(100.0f);
    ASSERT_TRUE(d->dest) << "blocks in their damage phase still break";
    std::vector<DebrieSet*> pieces = Pieces(w);
    ASSERT_FALSE(pieces.empty());
    // Taken from the first piece; the loop below checks that the others share this parent, so one
    // body moves the whole set.
    eng::Transform* set = pieces.front()->gameObject().transform().parent();
    ASSERT_NE(set, nullptr) << "the pieces stay children of the set";
    eng::Rigidbody* setBody = set->gameObject().GetComponent<eng::Rigidbody>();
    ASSERT_TRUE(setBody) << "the set carries the block's body";
    EXPECT_NEAR(glm::length(setBody->velocity() - eng::Vec3(0.0f, 0.0f, 3.0f)), 0.0f, 1e-3);
    for (DebrieSet* p : pieces) {
        EXPECT_EQ(p->gameObject().transform().parent(), set);
        EXPECT_EQ(p->gameObject().GetComponent<eng::Rigidbody>(), nullptr) << "no bodies with collapses off";
    }
}

}  // namespace
