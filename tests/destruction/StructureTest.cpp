// Whole structures: the test scene stands still until hit, and a pushed tower breaks into debris
// that registers, joins and settles within the budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "DestructionWorld.h"
#include "platform/physics/ForceMode.h"

namespace {

// Runs whole block structures through the physics loop in frames of 1/30 s. One test loads a
// finished scene at three game speeds, records positions, hit points and weld count, and compares
// them after a minute of game time. The other stacks a small tower in code, lets it weld, knocks
// its base sideways and checks the debris limit in every frame before it looks at the final rest.
// Both keep an eng::Ref beside each raw block pointer, because only the Ref turns false when the
// block is destroyed.
constexpr float kFrame = 1.0f / 30.0f;

class StandingScene : public ::testing::TestWithParam<float> {};

TEST_P(StandingScene, WeldedStructuresStandSixtySecondsUntouched) {
    const float speed = GetParam();
    DestructionWorld w;
    w.LoadContent();
    // Both preferences have to be in place before the scene loads: the loaded scene takes its time
    // scale from GameSpeed, as the check after the load confirms.
    w.prefs->SetInt("type", 0);  // contact damage on, as after the settings panel's start
    w.prefs->SetFloat("GameSpeed", speed);
    ASSERT_TRUE(LoadSceneFile(w, "scenes/destruction-test.json"));
    ASSERT_TRUE(scenesettings::SS);
    EXPECT_FLOAT_EQ(w.world.time.timeScale, speed);

    std::vector<Destructer*> blocks = w.world.scene().FindObjectsOfType<Destructer>();
    ASSERT_EQ(blocks.size(), 153u) << "the tower (24 blocks and a cap) and the wall (128 bricks)";
    std::map<const Destructer*, eng::Vec3> placed;
    // Positions are taken before the first frame, so any sag while the welds form counts towards
    // the 2 cm limit too.
    for (const Destructer* d : blocks) placed[d] = d->transform().position();
    std::vector<eng::Ref<eng::GameObject>> refs;
    for (Destructer* d : blocks) refs.emplace_back(&d->gameObject());

    w.world.Frame(kFrame);  // the blocks start: hit points are drawn
    std::map<const Destructer*, float> hp;
    for (const Destructer* d : blocks) hp[d] = d->hp;
    w.world.RunGameSeconds(0.5, kFrame);  // the joining phase is over
    const std::size_t joints = w.world.scene().FindObjectsOfType<eng::FixedJoint>().size();
    EXPECT_GT(joints, blocks.size()) << "every block is welded to its neighbours";

    // At speed 0.05 a frame advances game time by 1/600 s, so this minute takes about 36000
    // frames, against 1800 at full speed.
    w.world.RunGameSeconds(60.0, kFrame, 100000);
    EXPECT_EQ(w.world.scene().FindObjectsOfType<eng::FixedJoint>().size(), joints) << "no weld broke";
    float worst = 0.0f;
    std::string worstName;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // This check must come first and end the test on failure, since the raw pointer in
        // blocks[i] dangles once its block is destroyed.
        ASSERT_TRUE(refs[i]) << "a block broke";
        EXPECT_EQ(blocks[i]->hp, hp[blocks[i]])
            << blocks[i]->gameObject().name << ": no weld broke, no hard contact";
        const float moved = glm::length(blocks[i]->transform().position() - placed[blocks[i]]);
        if (moved > worst) {
            worst = moved;
            worstName = blocks[i]->gameObject().name;
        }
    }
    EXPECT_LT(worst, 0.02f) << worstName << " moved " << worst << " m";
    std::printf("speed %.2f: %zu blocks, %zu welds, largest move %.4f m (%s)\n", speed, blocks.size(), joints,
                worst, worstName.c_str());
    EXPECT_TRUE(Pieces(w).empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, StandingScene, ::testing::Values(0.05f, 0.3f, 1.0f), [](const auto& info) {
    return "Speed" + std::to_string(static_cast<int>(info.param * 100.0f + 0.5f));
});

TEST(Demolition, APushedTowerBreaksIntoDebrisThatJoinsAndSettlesWithinTheBudget) {
    DestructionWorld w;
    w.LoadContent();
    scenesettings* ss = PlayScene(w, 1);
    ss->maxDebris = 12;  // small, so that newcomers evict older pieces
    // A small tower: 2 x 2 stone blocks, 4 high, the bottom welded to the ground.
    std::vector<Destructer*> blocks;
    eng::GameObject* tower = w.world.scene().CreateObject("Tower");
    // Four layers of four make 16 blocks, with centres at y = 0.5, 1.5, 2.5 and 3.5. The push
    // further down picks the earthed layer by its height, below 1.0.
    for (int k = 0; k < 4; ++k)
        for (float x : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                Destructer* d =
                    w.Spawn("blocks/stone", {x, 0.5f + static_cast<float>(k), z}, &tower->transform())
                        ->GetComponent<Destructer>();
                d->earthed = k == 0;
                blocks.push_back(d);
            }
    std::vector<eng::Ref<eng::GameObject>> blockRefs;
    for (Destructer* d : blocks) blockRefs.emplace_back(&d->gameObject());
    w.Run(0.5);
    int welded = 0;
    // Counts blocks with at least one joint, not the joints, so that the total can equal the
    // number of blocks.
    for (Destructer* d : blocks) welded += Joints(d->gameObject()).empty() ? 0 : 1;
    EXPECT_EQ(welded, static_cast<int>(blocks.size())) << "the tower welds itself";

    // One hard push at the base.
    for (Destructer* d : blocks)
        if (d->transform().position().y < 1.0f)
            d->gameObject().GetComponent<eng::Rigidbody>()->AddForce({25.0f, 6.0f, 0.0f},
                                                                     eng::ForceMode::VelocityChange);

    int peakRegistered = 0, peakJointsOnPieces = 0, piecesSeen = 0;
    // Pieces live across many frames; insert reports an address as new only once, so piecesSeen
    // does not count a piece again in each frame.
    std::set<const DebrieSet*> seen;
    const double end = w.world.time.time + 10.0;
    for (int frame = 0; w.world.time.time < end; ++frame) {
        w.world.Frame(kFrame);
        int registered = 0, jointsOnPieces = 0;
        for (DebrieSet* p : Pieces(w)) {
            // A piece with a negative listID is in the scene but not registered, so it does not
            // count against maxDebris.
            if (p->listID >= 0) ++registered;
            jointsOnPieces += static_cast<int>(Joints(p->gameObject()).size());
            if (seen.insert(p).second) ++piecesSeen;
        }
        ASSERT_LE(registered, ss->maxDebris) << "frame " << frame;
        ASSERT_LE(static_cast<int>(ss->debrisList.size()), ss->maxDebris);
        // The highest values are kept because pieces may be evicted or lose their joints before
        // the ten seconds are over.
        peakRegistered = std::max(peakRegistered, registered);
        peakJointsOnPieces = std::max(peakJointsOnPieces, jointsOnPieces);
    }
    int broken = 0;
    for (const auto& r : blockRefs) broken += r ? 0 : 1;
    EXPECT_GT(broken, 0);
    std::printf("demolition: %d of %zu blocks broke, %d pieces made, at most %d registered\n", broken,
                blockRefs.size(), piecesSeen, peakRegistered);
    EXPECT_GT(piecesSeen, 0) << "blocks broke into debris";
    EXPECT_GT(peakRegistered, 0) << "pieces registered";
    EXPECT_GT(peakJointsOnPieces, 0) << "pieces joined";
    // Settled: what is left lies still.
    for (DebrieSet* p : Pieces(w)) {
        eng::Rigidbody* rb = p->gameObject().GetComponent<eng::Rigidbody>();
        ASSERT_TRUE(rb);
        EXPECT_LT(glm::length(rb->velocity()), 0.2f) << p->gameObject().name;
        EXPECT_GT(p->transform().position().y, -0.5f) << "on the ground, not through it";
    }
}

}  // namespace
