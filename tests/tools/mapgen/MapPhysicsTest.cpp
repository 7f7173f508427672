// The maps of pack 1 on real physics with the game's blocks, on the game scene's ground: each stands
// still until hit, and a large charge at its base brings a good part of it down.
#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "destruction/DebrieSet.h"
#include "destruction/DebrisSetLoader.h"
#include "destruction/Destructer.h"
#include "explosives/ExplosivesFixture.h"
#include "mapgen/Pack1.h"
#include "platform/physics/FixedJoint.h"

namespace {

std::vector<std::string> MapIds() {
    std::vector<std::string> ids;
    for (const mapgen::MapDef& d : mapgen::Pack1()) ids.push_back(d.id);
    return ids;
}

class MapPhysics : public ExplosivesTest {
protected:
    void SetUp() override {
        ExplosivesTest::SetUp();
        content.AddRoot(RUBBLE_BINARY_DIR "/generated");
        std::string error;
        ASSERT_GT(DebrisSetLoader::LoadIndex(content, "debris/index.json", error), 0) << error;
        prefs.SetInt("type", 0);  // a returning player: contact damage on, the first debris level
    }

    /// Loads a scene of the game scene's settings and ground with map `id`, as the game places it.
    void LoadMap(const std::string& id, float speed) {
        prefs.SetFloat("GameSpeed", speed);
        nlohmann::json game;
        std::string readError;
        ASSERT_TRUE(content.ReadJson("scenes/game.json", game, readError)) << readError;
        nlohmann::json objects = nlohmann::json::array();
        bool ground = false;
        for (const nlohmann::json& o : game["objects"]) {
            // The settings and the terrain shown at start (the first ground, the others start hidden).
            const bool shownGround = o.value("tag", "") == "Finish" && o.value("active", true) && !ground;
            if (o.value("name", "") == "Settings" || shownGround) objects.push_back(o);
            ground = ground || shownGround;
        }
        ASSERT_EQ(objects.size(), 2u) << "the game scene has its settings and a ground tagged Finish";
        objects.push_back({{"instance", "maps/pack1/" + id}});
        const nlohmann::json doc = {{"name", "map-test"}, {"objects", objects}};
        std::string error;
        world.SetSceneLoader([&](eng::World&, eng::Scene& s, int, std::string& e) {
            return content.BuildScene(s, doc, "map-test", e);
        });
        ASSERT_TRUE(world.LoadSceneNow(1, &error)) << error;
        blocks = scene().FindObjectsOfType<Destructer>();
        for (Destructer* d : blocks) {
            refs.emplace_back(&d->gameObject());
            names.push_back(d->gameObject().name);
            placed.push_back(d->transform().position());
        }
    }
    void Run(double gameSeconds) { world.RunGameSeconds(gameSeconds, 1.0f / 60.0f, 1000000); }
    /// Blocks still whole, and the largest distance one of them moved from where it was placed.
    int Whole(float* worst = nullptr, int* movedFar = nullptr) const {
        int whole = 0;
        if (worst) *worst = 0.0f;
        if (movedFar) *movedFar = 0;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            if (!refs[i]) {
                if (movedFar) ++*movedFar;
                continue;
            }
            ++whole;
            const float moved = glm::length(refs[i]->transform().position() - placed[i]);
            if (worst) *worst = std::max(*worst, moved);
            if (movedFar && moved > 0.5f) ++*movedFar;
        }
        return whole;
    }

    /// The blocks that broke and the ones that moved most, for the failure message.
    std::string Report() const {
        std::string out;
        std::vector<std::pair<float, std::size_t>> moved;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const float d = refs[i] ? glm::length(refs[i]->transform().position() - placed[i]) : 1e9f;
            moved.push_back({d, i});
        }
        std::sort(moved.rbegin(), moved.rend());
        for (std::size_t k = 0; k < moved.size() && k < 8 && moved[k].first > 0.005f; ++k) {
            const std::size_t i = moved[k].second;
            char line[160];
            std::snprintf(line, sizeof line, "  %s at (%.2f, %.2f, %.2f): %s\n", names[i].c_str(), placed[i].x, placed[i].y,
                          placed[i].z, refs[i] ? (std::to_string(moved[k].first) + " m").c_str() : "broke");
            out += line;
        }
        return out;
    }

    std::vector<Destructer*> blocks;
    std::vector<std::string> names;
    std::vector<eng::Ref<eng::GameObject>> refs;
    std::vector<eng::Vec3> placed;
};

class MapStands : public MapPhysics, public ::testing::WithParamInterface<std::tuple<std::string, float>> {};

TEST_P(MapStands, StillForTwentySecondsUntilHit) {
    const auto& [id, speed] = GetParam();
    LoadMap(id, speed);
    ASSERT_GT(blocks.size(), 100u);
    Run(0.5);  // past the joining phase
    const std::size_t welds = scene().FindObjectsOfType<eng::FixedJoint>().size();
    EXPECT_GT(welds, blocks.size()) << "the blocks weld to their neighbours and the ground";
    Run(20.0);
    float worst = 0.0f;
    EXPECT_EQ(Whole(&worst), static_cast<int>(blocks.size())) << "no block broke";
    EXPECT_LT(worst, 0.02f) << "largest move in metres";
    EXPECT_EQ(scene().FindObjectsOfType<eng::FixedJoint>().size(), welds) << "no weld broke";
    EXPECT_TRUE(scene().FindObjectsOfType<DebrieSet>().empty());
    if (HasFailure()) std::printf("%s", Report().c_str());
}

INSTANTIATE_TEST_SUITE_P(Pack1, MapStands, ::testing::Combine(::testing::ValuesIn(MapIds()), ::testing::Values(0.3f, 1.0f)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) == 1.0f ? "_Speed1" : "_Speed03");
                         });

class MapFalls : public MapPhysics, public ::testing::WithParamInterface<std::string> {};

TEST_P(MapFalls, ALargeChargeAtItsBaseBringsMuchOfItDown) {
    LoadMap(GetParam(), 1.0f);
    Run(1.0);
    // A launcher in front of the map aiming at its base, a little off the middle (doors are there).
    eng::GameObject* player = scene().CreateObject("Player");
    player->transform().SetPosition({0.75f, 0.6f, -20.0f});
    player->transform().SetRotation(eng::LookRotation({0.0f, 0.0f, 1.0f}));
    auto* l = player->AddComponent<SLite>();
    l->launchPrefab = ContentTemplate("weapons/charge_large");
    l->Place();
    ASSERT_EQ(l->bmbsc, 1) << "the charge sticks to the map";
    Run(0.2);
    l->Boom();
    Run(4.0);
    int movedFar = 0;
    const int whole = Whole(nullptr, &movedFar);
    const int broken = static_cast<int>(blocks.size()) - whole;
    EXPECT_GE(broken, 8) << "blocks broke up";
    EXPECT_GE(movedFar, 25) << "blocks broke or fell";
    EXPECT_LE(static_cast<int>(scene().FindObjectsOfType<DebrieSet>().size()), scenesettings::SS->maxDebris);
    std::printf("%s: %d of %zu blocks broke, %d broke or moved over 0.5 m\n", GetParam().c_str(), broken, blocks.size(),
                movedFar);
}

INSTANTIATE_TEST_SUITE_P(Pack1, MapFalls, ::testing::ValuesIn(MapIds()), [](const auto& info) { return info.param; });

}  // namespace
