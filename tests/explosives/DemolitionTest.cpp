// The weapons against real structures: the destruction test scene (a welded stone tower and a brick
// wall), the game's weapon templates, the launcher aiming as the player would.
#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "destruction/DebrieSet.h"
#include "destruction/DebrisSetLoader.h"
#include "destruction/Destructer.h"
#include "explosives/Charge.h"
#include "platform/physics/FixedJoint.h"

namespace {

// Tries the weapon templates on welded structures and measures the damage as a drop in the number
// of Destructer components. Each test loads the scene, which also records the block count after
// settling, then sets up a launcher with a weapon, uses it and lets game time run before counting
// again. Placed charges wait for Boom(), while fired weapons and the earthquake need no further
// call. The loops reload the scene for each weapon, so that no weapon profits from the damage of
// the one before.
class DemolitionTest : public ExplosivesTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the content and preferences used below belong
        // to the fixture.
        ExplosivesTest::SetUp();
        content.AddRoot(RUBBLE_BINARY_DIR "/generated");
        std::string error;
        // LoadIndex has to report more than zero, so an index that yields no debris sets fails
        // here and not later as missing debris.
        ASSERT_GT(DebrisSetLoader::LoadIndex(content, "debris/index.json", error), 0) << error;
        prefs.SetInt("type", 0);  // a returning player: contact damage on
    }
    /// Loads the test scene and lets its structures weld and settle.
    void LoadScene() {
        std::string error;
        // The world can call this loader after LoadScene has returned, so it uses only the fixture
        // and its own parameters, not the local error. The scene number is ignored: any number
        // loads the test scene.
        world.SetSceneLoader([&](eng::World&, eng::Scene& s, int, std::string& e) {
            return content.LoadSceneFile(s, "scenes/destruction-test.json", e);
        });
        ASSERT_TRUE(world.LoadSceneNow(1, &error)) << error;
        Run(1.0);
        // Counted after the settling second, so later differences show only what happened once the
        // weapon came into play.
        blocksBefore = Blocks();
    }
    void Run(double gameSeconds) { world.RunGameSeconds(gameSeconds, 1.0f / 60.0f); }
    int Blocks() { return static_cast<int>(scene().FindObjectsOfType<Destructer>().size()); }
    /// A launcher at `from` aiming at `at`, holding the weapon template `weapon`.
    SLite* Player(eng::Vec3 from, eng::Vec3 at, const std::string& weapon) {
        eng::GameObject* go = scene().CreateObject("Player");
        go->transform().SetPosition(from);
        // The two points must differ; normalizing a zero vector would give no valid direction.
        go->transform().SetRotation(eng::LookRotation(glm::normalize(at - from)));
        auto* l = go->AddComponent<SLite>();
        l->launchPrefab = ContentTemplate(weapon);
        l->shotAU = {ContentTemplate("effects/shot")};
        return l;
    }
    int blocksBefore = 0;
};

TEST_F(DemolitionTest, ChargesOfGrowingSizeBreakMoreOfTheWall) {
    int broken[3] = {};
    const char* weapons[3] = {"weapons/charge_small", "weapons/charge_medium", "weapons/charge_large"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(weapons[i]);
        LoadScene();
        SLite* l = Player({6, 2.2f, -8}, {6, 2.2f, 0}, weapons[i]);
        l->Place();
        // Stops here if nothing was placed, since Boom() would then have no charge to set off. The
        // count falls back to zero once it has.
        ASSERT_EQ(l->bmbsc, 1);
        Run(0.2);
        l->Boom();
        EXPECT_EQ(l->bmbsc, 0);
        Run(3.0);
        broken[i] = blocksBefore - Blocks();
        EXPECT_GT(broken[i], 0) << "the charge breaks blocks";
        EXPECT_LE(static_cast<int>(scene().FindObjectsOfType<DebrieSet>().size()), scenesettings::SS->maxDebris)
            << "debris stays within the budget";
        EXPECT_EQ(scene().CountWithTag("Rocket"), 0);
    }
    // Only the smallest and the largest charge must differ strictly. Small and medium may break
    // equally many blocks, and medium is not compared with large.
    EXPECT_LT(broken[0], broken[2]);
    EXPECT_LE(broken[0], broken[1]);
}

TEST_F(DemolitionTest, FiredWeaponsHitTheWallAndBreakIt) {
    for (const char* weapon : {"weapons/shell", "weapons/rocket", "weapons/swarm_rocket", "weapons/heavy_ball"}) {
        SCOPED_TRACE(weapon);
        LoadScene();
        // Fired level from 15 m in front of the wall, so the weapon has to fly there and go off on
        // its own.
        SLite* l = Player({6, 1.0f, -15}, {6, 1.0f, 0}, weapon);
        l->scat = 0.0f;
        l->MShoot();
        Run(4.0);
        EXPECT_GT(blocksBefore - Blocks(), 0);
        EXPECT_EQ(scene().CountWithTag("Rocket"), 0) << "it went off on impact";
        EXPECT_EQ(l->bmbsc, 0);
    }
}

TEST_F(DemolitionTest, StickyChargeWeldsItselfToTheBlockItIsPlacedOn) {
    LoadScene();
    SLite* l = Player({-6, 3.0f, -8}, {-6, 3.0f, 0}, "weapons/sticky_charge");
    l->Place();
    ASSERT_EQ(l->bmbsc, 1);
    Run(0.3);
    eng::GameObject* sticky = scene().FindWithTag("Rocket");
    ASSERT_NE(sticky, nullptr);
    // The list is checked for being empty and the joint for having a connected body before either
    // is used, as each failure would otherwise end in a bad access.
    const auto joints = sticky->GetComponents<eng::FixedJoint>();
    ASSERT_FALSE(joints.empty()) << "welded while it was sticky";
    ASSERT_TRUE(joints[0]->connectedBody);
    EXPECT_TRUE(joints[0]->connectedBody->gameObject().GetComponent<Destructer>()) << "to a block of the tower";
    l->Boom();
    Run(2.0);
    EXPECT_GT(blocksBefore - Blocks(), 0);
}

TEST_F(DemolitionTest, EarthquakeShakesTheWallApart) {
    LoadScene();
    // Aims down from 5 m at a point on the ground 1 m in front of the wall, so that the source
    // lands close to the bricks.
    SLite* l = Player({6, 5.0f, -10}, {6, 0.0f, -1.0f}, "weapons/earthquake");
    l->PlaceEarthQuake();
    Run(5.0);
    EXPECT_GT(blocksBefore - Blocks(), 0);
    EXPECT_EQ(scene().CountWithTag("Explosion"), 0) << "the source is gone after its quake";
}

}  // namespace
