// Welded structures hold still at every game speed, fall asleep, and wake when hit.

#include <algorithm>
#include <vector>

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

class StabilityTest : public PhysicsFixture, public ::testing::WithParamInterface<float> {
protected:
    // A wall `w` blocks wide and `h` high of 1 m cubes on the ground, neighbours welded (unbreakable).
    std::vector<eng::GameObject*> Wall(int w, int h) {
        std::vector<eng::GameObject*> blocks;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                blocks.push_back(Box("block", {x - w / 2.0f + 0.5f, y + 0.5f, 0.0f}));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                eng::GameObject* b = blocks[y * w + x];
                if (x + 1 < w) Weld(b, blocks[y * w + x + 1]);
                if (y + 1 < h) Weld(b, blocks[(y + 1) * w + x]);
            }
        return blocks;
    }
};

TEST_P(StabilityTest, TwentyHighWeldedWallStandsForAMinute) {
    const float speed = GetParam();
    SetGameSpeed(speed);
    Ground();
    const int w = 5, h = 20;
    std::vector<eng::GameObject*> wall = Wall(w, h);
    eng::GameObject* top = wall[(h - 1) * w + w / 2];
    const Vec3 start = top->transform().position();
    float worstSag = 0.0f, worstDrift = 0.0f;
    // Settling under gravity takes a fraction of a second; from then on the wall must hold.
    RunFor(1.0);
    const int steps = static_cast<int>(59.0 / step());
    for (int i = 0; i < steps; ++i) {
        Steps(1);
        const Vec3 p = top->transform().position();
        worstSag = std::max(worstSag, start.y - p.y);
        worstDrift = std::max(worstDrift, glm::length(Vec3(p.x - start.x, 0.0f, p.z - start.z)));
    }
    EXPECT_LT(worstSag, 0.03f) << "speed " << speed;
    EXPECT_LT(worstDrift, 0.03f) << "speed " << speed;
    EXPECT_EQ(physics->awakeBodyCount(), 0) << "a still wall sleeps";
    EXPECT_EQ(physics->jointCount(), (w - 1) * h + w * (h - 1));
}

INSTANTIATE_TEST_SUITE_P(GameSpeeds, StabilityTest, ::testing::Values(0.05f, 0.3f, 1.0f));

TEST_F(StabilityTest, SleepingWallWakesWhenHit) {
    Ground();
    std::vector<eng::GameObject*> wall = Wall(4, 6);
    RunFor(4.0);
    ASSERT_EQ(physics->awakeBodyCount(), 0);
    eng::GameObject* ball = Ball("ball", {-0.5f, 3.0f, -3.0f}, 0.3f, 5.0f);
    Body(ball)->SetVelocity({0.0f, 0.0f, 15.0f});
    Steps(20);
    EXPECT_FALSE(Body(wall[14])->IsSleeping());
    EXPECT_GT(physics->awakeBodyCount(), 1);
}

}  // namespace
}  // namespace physics_test
