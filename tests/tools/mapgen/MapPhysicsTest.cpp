// The maps of every pack on real physics with the game's blocks, on the game scene's ground: each
// stands still until hit, and a large charge at its base brings a good part of it down.
#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "destruction/DebrieSet.h"
#include "destruction/DebrisSetLoader.h"
#include "destruction/Destructer.h"
#include "explosives/ExplosivesFixture.h"
#include "mapgen/Packs.h"
#include "platform/physics/FixedJoint.h"

namespace {

/// "<pack folder>/<map id>" of every map.
std::vector<std::string> MapIds() {
    std::vector<std::string> ids;
    for (const mapgen::PackDef& p : mapgen::Packs())
        for (const mapgen::MapDef& d : *p.maps) ids.push_back(p.folder + "/" + d.id);
    return ids;
}

std::string TestName(std::string id) {
    std::replace(id.begin(), id.end(), '/', '_');
    return id;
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
        objects.push_back({{"instance", "maps/" + id}});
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
    std::vector<std::size_t> jointsAt;
};

class MapStands : public MapPhysics, public ::testing::WithParamInterface<std::tuple<std::string, float>> {};

TEST_P(MapStands, StillForTwentySecondsUntilHit) {
    const auto& [id, speed] = GetParam();
    LoadMap(id, speed);
    ASSERT_GE(blocks.size(), 200u);
    Run(0.5);  // past the joining phase
    const std::size_t welds = scene().FindObjectsOfType<eng::FixedJoint>().size();
    EXPECT_GT(welds, blocks.size()) << "the blocks weld to their neighbours and the ground";
    for (const auto& r : refs) jointsAt.push_back(r ? r->GetComponents<eng::FixedJoint>().size() : 0);
    // At the slowest speed the steps are so small that two seconds take as many as a minute at speed 1.
    Run(speed < 0.1f ? 2.0 : 20.0);
    float worst = 0.0f;
    EXPECT_EQ(Whole(&worst), static_cast<int>(blocks.size())) << "no block broke";
    EXPECT_LT(worst, 0.02f) << "largest move in metres";
    EXPECT_EQ(scene().FindObjectsOfType<eng::FixedJoint>().size(), welds) << "no weld broke";
    if (getenv("RUBBLE_WELD_REPORT"))
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (refs[i] && refs[i]->GetComponents<eng::FixedJoint>().size() != jointsAt[i])
                std::printf("  welds lost: %s at (%.2f, %.2f, %.2f)\n", names[i].c_str(), placed[i].x, placed[i].y, placed[i].z);
    EXPECT_TRUE(scene().FindObjectsOfType<DebrieSet>().empty());
    if (HasFailure()) std::printf("%s", Report().c_str());
}

INSTANTIATE_TEST_SUITE_P(Packs, MapStands,
                         ::testing::Combine(::testing::ValuesIn(MapIds()), ::testing::Values(0.05f, 0.3f, 1.0f)),
                         [](const auto& info) {
                             const float s = std::get<1>(info.param);
                             return TestName(std::get<0>(info.param)) + (s == 1.0f ? "_Speed1" : s > 0.1f ? "_Speed03" : "_Speed005");
                         });

class MapFalls : public MapPhysics, public ::testing::WithParamInterface<std::string> {};

TEST_P(MapFalls, ALargeChargeAtItsBaseBringsMuchOfItDown) {
    LoadMap(GetParam(), 1.0f);
    Run(1.0);
    // A launcher in front of the map aiming at its base, a little off the middle (doors are there);
    // where the line of aim passes through an opening (a gate, an arch, between legs), a little
    // further to the side.
    eng::GameObject* player = scene().CreateObject("Player");
    player->transform().SetRotation(eng::LookRotation({0.0f, 0.0f, 1.0f}));
    auto* l = player->AddComponent<SLite>();
    l->launchPrefab = ContentTemplate("weapons/charge_large");
    for (float x : {0.75f, 1.75f, -1.25f, 2.75f, -2.25f, 3.75f, -3.25f, 4.75f, -4.25f, 5.75f, -5.25f}) {
        player->transform().SetPosition({x, 0.6f, -20.0f});
        l->Place();
        if (l->bmbsc > 0) break;
    }
    ASSERT_EQ(l->bmbsc, 1) << "the charge sticks to the map";
    Run(0.2);
    l->Boom();
    Run(4.0);
    int movedFar = 0;
    const int whole = Whole(nullptr, &movedFar);
    const int broken = static_cast<int>(blocks.size()) - whole;
    EXPECT_GE(broken, 8) << "blocks broke up";
    EXPECT_GE(movedFar * 5, static_cast<int>(blocks.size())) << "a fifth of the map broke or fell";
    EXPECT_LE(static_cast<int>(scene().FindObjectsOfType<DebrieSet>().size()), scenesettings::SS->maxDebris);
    std::printf("%s: %d of %zu blocks broke, %d broke or moved over 0.5 m\n", GetParam().c_str(), broken, blocks.size(),
                movedFar);
}

INSTANTIATE_TEST_SUITE_P(Packs, MapFalls, ::testing::ValuesIn(MapIds()), [](const auto& info) { return TestName(info.param); });

}  // namespace
