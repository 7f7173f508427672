// Demolition recordings through the game's console, headless: a recording replays to the same state
// hash at every step in fresh processes, survives pauses and speed changes, refuses damaged, cut and
// foreign files, and a detonation one step later gives a different end state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kGameScene = 2;
constexpr double kFrame = 1.0 / 30;

struct Replays : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("rubble-replay-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<GameProcess> Start() {
        auto g = std::make_unique<GameProcess>(dir.string(), std::vector<std::string>{"--seed", "7"});
        EXPECT_TRUE(g->running());
        EXPECT_TRUE(g->Send({{"cmd", "load"}, {"index", kGameScene}})["ok"]);
        return g;
    }
    static void Close(GameProcess& g) {
        g.Send({{"cmd", "quit"}});
        EXPECT_EQ(g.Close(), 0);
    }
    static void Ok(GameProcess& g, const json& req) {
        const json r = g.Send(req);
        ASSERT_TRUE(r["ok"]) << req.dump() << " -> " << r.dump();
    }
    static void Frames(GameProcess& g, int n) { Ok(g, {{"cmd", "step"}, {"frames", n}, {"dt", kFrame}}); }
    static int Steps(GameProcess& g) { return g.Send({{"cmd", "hash"}})["step"].get<int>(); }
    static void FramesUntilStep(GameProcess& g, int steps) {
        for (int i = 0; i < 5000 && Steps(g) < steps; ++i) Frames(g, 1);
    }
    static void Call(GameProcess& g, const char* single, const char* op) {
        Ok(g, {{"cmd", "call"}, {"single", single}, {"op", op}});
    }

    /// Records the standard demolition: the structure settles, a large charge goes on its base and is
    /// set off `boomDelay` frames later, and play goes on to 600 steps. Returns record.stop's answer.
    json RecordDemolition(const fs::path& file, int boomDelay) {
        auto g = Start();
        Ok(*g, {{"cmd", "record.start"}, {"seed", 42}});
        Frames(*g, 10);
        Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "launchPrefab"}, {"value", {{"template", "Charge Large"}}}});
        Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "useType"}, {"value", 1}});
        Call(*g, "SLite.SL", "Place");
        Frames(*g, boomDelay);
        Call(*g, "SLite.SL", "Boom");
        FramesUntilStep(*g, 600);
        const json r = g->Send({{"cmd", "record.stop"}, {"path", file.string()}, {"hashes", true}});
        EXPECT_TRUE(r["ok"]) << r.dump();
        Close(*g);
        return r;
    }
    json ReplayInFreshProcess(const fs::path& file) {
        auto g = Start();
        json r = g->Send({{"cmd", "replay"}, {"path", file.string()}, {"hashes", true}});
        Close(*g);
        return r;
    }
};

TEST_F(Replays, DemolitionReplaysToTheSameHashAtEveryStepInFreshProcesses) {
    const fs::path file = dir / "demolition.rdemo";
    const json rec = RecordDemolition(file, 1);
    ASSERT_GE(rec["steps"].get<int>(), 600);
    EXPECT_LT(rec["bytes"].get<int>(), 2000) << "a recording of a few actions is small";
    const json a = ReplayInFreshProcess(file);
    const json b = ReplayInFreshProcess(file);
    ASSERT_TRUE(a["ok"]) << a.dump();
    ASSERT_TRUE(b["ok"]) << b.dump();
    ASSERT_EQ(a["hashes"].size(), rec["hashes"].size());
    for (std::size_t i = 0; i < a["hashes"].size(); ++i) {
        ASSERT_EQ(a["hashes"][i], b["hashes"][i]) << "the replays part at step " << i + 1;
        ASSERT_EQ(a["hashes"][i], rec["hashes"][i]) << "the replay leaves the recording at step " << i + 1;
    }
    EXPECT_TRUE(a["matches"]);
    // The demolition really moved things: the hash changed along the way.
    EXPECT_NE(a["hashes"][10], a["hashes"][a["hashes"].size() - 1]);

    // A detonation one frame (one fixed step at this speed) later ends elsewhere.
    const json later = RecordDemolition(dir / "later.rdemo", 2);
    EXPECT_NE(later["hash"], rec["hash"]);
}

// A process that has played before (a demolition, debris, a scene restart) replays a recording made
// in a fresh one exactly, twice in a row; and what it records itself replays in a fresh process.
TEST_F(Replays, ReplaysInAProcessThatHasPlayedMatchAtEveryStepBackToBack) {
    const fs::path file = dir / "fresh.rdemo";
    const json rec = RecordDemolition(file, 1);
    ASSERT_TRUE(rec["ok"]);
    auto g = Start();
    // Play first: two charges, debris flying, then a restart of the scene and more play.
    Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "launchPrefab"}, {"value", {{"template", "Charge Large"}}}});
    Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "useType"}, {"value", 1}});
    Call(*g, "SLite.SL", "Place");
    Frames(*g, 5);
    Call(*g, "SLite.SL", "Boom");
    Frames(*g, 150);
    Ok(*g, {{"cmd", "load"}, {"index", kGameScene}});
    Frames(*g, 3);
    Call(*g, "SLite.SL", "Place");
    Call(*g, "SLite.SL", "Boom");
    Frames(*g, 60);
    for (int round = 0; round < 2; ++round) {
        const json r = g->Send({{"cmd", "replay"}, {"path", file.string()}, {"hashes", true}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        ASSERT_EQ(r["hashes"].size(), rec["hashes"].size());
        for (std::size_t i = 0; i < r["hashes"].size(); ++i)
            ASSERT_EQ(r["hashes"][i], rec["hashes"][i]) << "replay " << round + 1 << " leaves the recording at step " << i + 1;
        EXPECT_TRUE(r["matches"]);
    }
    // Recorded after all that play, replayed in a fresh process.
    Ok(*g, {{"cmd", "record.start"}, {"seed", 9}});
    Frames(*g, 4);
    Call(*g, "SLite.SL", "Place");
    Frames(*g, 2);
    Call(*g, "SLite.SL", "Boom");
    Frames(*g, 120);
    const fs::path played = dir / "played.rdemo";
    const json rec2 = g->Send({{"cmd", "record.stop"}, {"path", played.string()}, {"hashes", true}});
    ASSERT_TRUE(rec2["ok"]) << rec2.dump();
    Close(*g);
    const json fresh = ReplayInFreshProcess(played);
    ASSERT_TRUE(fresh["ok"]) << fresh.dump();
    ASSERT_EQ(fresh["hashes"].size(), rec2["hashes"].size());
    for (std::size_t i = 0; i < fresh["hashes"].size(); ++i)
        ASSERT_EQ(fresh["hashes"][i], rec2["hashes"][i]) << "the fresh replay leaves the recording at step " << i + 1;
}

TEST_F(Replays, PauseAndSpeedChangesAtSlowSpeedReplayToTheSameEndHash) {
    const fs::path file = dir / "slow.rdemo";
    json rec;
    {
        auto g = Start();
        Ok(*g, {{"cmd", "record.start"}, {"seed", 5}});
        Frames(*g, 2);  // the pause menu is published on the first frames
        Ok(*g, {{"cmd", "set"}, {"single", "PauseMenu.PM"}, {"field", "gams"}, {"value", 0.3}});
        Call(*g, "PauseMenu.PM", "Pause");
        Call(*g, "PauseMenu.PM", "Contine");
        Frames(*g, 12);
        Call(*g, "SLite.SL", "Place");
        Frames(*g, 3);
        Call(*g, "SLite.SL", "Boom");
        Frames(*g, 20);
        Call(*g, "PauseMenu.PM", "Pause");
        Frames(*g, 10);  // paused: no steps
        Ok(*g, {{"cmd", "set"}, {"single", "PauseMenu.PM"}, {"field", "gams"}, {"value", 0.8}});
        Call(*g, "PauseMenu.PM", "Contine");
        Frames(*g, 40);
        rec = g->Send({{"cmd", "record.stop"}, {"path", file.string()}});
        ASSERT_TRUE(rec["ok"]) << rec.dump();
        Close(*g);
    }
    EXPECT_GE(rec["events"].get<int>(), 5) << rec.dump();
    const json r = ReplayInFreshProcess(file);
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_EQ(r["steps"], rec["steps"]);
    EXPECT_EQ(r["hash"], rec["hash"]);
    EXPECT_TRUE(r["matches"]);
}

// Switches that change the simulation (contact damage, gravity, clearing debris) and the map browser
// (another map, another terrain) during a recording replay at their step, in a process whose own
// settings start elsewhere; interface presses (the HUD's PLACE and BOOM) replay in their frame too.
TEST_F(Replays, SwitchesMapChangesAndInterfacePressesReplayAtTheirStep) {
    const fs::path file = dir / "switches.rdemo";
    auto recordWith = [&](bool damageOffAtStart, const fs::path& path) {
        auto g = Start();
        Ok(*g, {{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
        Ok(*g, {{"cmd", "record.start"}, {"seed", 11}});
        Frames(*g, 3);
        Ok(*g, {{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "ToggleCollisionDamage"}, {"arg", !damageOffAtStart}});
        Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "launchPrefab"}, {"value", {{"template", "Charge Large"}}}});
        Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "useType"}, {"value", 1}});
        // PLACE and BOOM pressed on the HUD: the press acts inside a frame, before its steps.
        auto click = [&](const json& at) {
            Ok(*g, {{"cmd", "input"}, {"what", "mouse"}, {"button", 0}, {"down", true}, {"position", at}});
            Frames(*g, 1);
            Ok(*g, {{"cmd", "input"}, {"what", "mouse"}, {"button", 0}, {"down", false}, {"position", at}});
            Frames(*g, 1);
        };
        click(json::array({1190, 550}));
        click(json::array({1190, 390}));
        Frames(*g, 40);
        Ok(*g, {{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "ToggleCollisionDamage"}, {"arg", true}});
        Ok(*g, {{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "SliderGravity"}, {"arg", 2.0}});
        Frames(*g, 30);
        Ok(*g, {{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "ClearDebr"}, {"arg", false}});
        Frames(*g, 5);
        // Another map and another terrain from the browser, then a blast on it.
        Call(*g, "Mapper.M", "MapViewer");
        Frames(*g, 10);
        Ok(*g, {{"cmd", "call"}, {"single", "Mapper.M"}, {"op", "MapSwitch"}, {"arg", true}});
        Frames(*g, 5);
        Ok(*g, {{"cmd", "call"}, {"single", "Mapper.M"}, {"op", "SetTerrainTo"}, {"arg", 2}});
        Frames(*g, 5);
        Call(*g, "Mapper.M", "Play");
        Frames(*g, 10);
        Call(*g, "SLite.SL", "Place");
        Frames(*g, 1);
        Call(*g, "SLite.SL", "Boom");
        Frames(*g, 60);
        const json r = g->Send({{"cmd", "record.stop"}, {"path", path.string()}, {"hashes", true}});
        EXPECT_TRUE(r["ok"]) << r.dump();
        Close(*g);
        return r;
    };
    const json rec = recordWith(true, file);
    ASSERT_TRUE(rec["ok"]);
    EXPECT_GE(rec["events"].get<int>(), 12) << rec.dump();
    // Contact damage matters to this demolition: with it on from the start it ends elsewhere.
    const json other = recordWith(false, dir / "other.rdemo");
    EXPECT_NE(other["hash"], rec["hash"]);

    // A process whose player keeps contact damage off, other gravity and a smaller debris budget.
    auto g = Start();
    Ok(*g, {{"cmd", "pref.set"}, {"key", "NoColDamage"}, {"kind", "string"}, {"value", ""}});
    Ok(*g, {{"cmd", "pref.set"}, {"key", "debrisLimit"}, {"kind", "int"}, {"value", 40}});
    Ok(*g, {{"cmd", "load"}, {"index", kGameScene}});
    Frames(*g, 2);
    Ok(*g, {{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "SliderGravity"}, {"arg", 1.0}});
    const json r = g->Send({{"cmd", "replay"}, {"path", file.string()}, {"hashes", true}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    ASSERT_EQ(r["hashes"].size(), rec["hashes"].size());
    for (std::size_t i = 0; i < r["hashes"].size(); ++i)
        ASSERT_EQ(r["hashes"][i], rec["hashes"][i]) << "the replay leaves the recording at step " << i + 1;
    EXPECT_TRUE(r["matches"]);
    // The player's own settings are theirs again after the replay.
    EXPECT_EQ(g->Send({{"cmd", "pref.get"}, {"key", "debrisLimit"}})["value"], 40);
    Close(*g);
}

// The pause menu's entry plays the demolition in play again from the map's start in the viewer: the
// recording made by itself from the map's start, paced slower, paused (the free camera still flies,
// nothing moves), resumed, to the same hash at every step; the last one is kept in the data folder,
// and leaving goes back to play, recording again.
TEST_F(Replays, PauseMenuEntryPlaysTheLastDemolitionInTheViewer) {
    auto g = Start();
    Ok(*g, {{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
    Ok(*g, {{"cmd", "load"}, {"index", kGameScene}});
    json h = g->Send({{"cmd", "hash"}});
    ASSERT_TRUE(h["recording"]) << "every map start is recorded: " << h.dump();
    ASSERT_TRUE(h["automatic"]);
    Frames(*g, 4);
    Ok(*g, {{"cmd", "set"}, {"single", "SLite.SL"}, {"field", "useType"}, {"value", 1}});
    Call(*g, "SLite.SL", "Place");
    Frames(*g, 3);
    Call(*g, "SLite.SL", "Boom");
    Frames(*g, 60);
    const json played = g->Send({{"cmd", "replay.state"}, {"hashes", true}});
    ASSERT_TRUE(played["recording"]);
    ASSERT_GT(played["hashes"].size(), 50u);
    Ok(*g, {{"cmd", "call"}, {"object", "Pause Button"}, {"component", "Pausepress"}, {"op", "Paus"}});
    Frames(*g, 2);
    Call(*g, "PauseMenu.PM", "Replay");
    Frames(*g, 3);
    json st = g->Send({{"cmd", "replay.state"}});
    ASSERT_TRUE(st["presenting"]) << st.dump();
    EXPECT_TRUE(fs::exists(dir / "last.rdemo")) << "the last demolition is kept in the data folder";
    auto viewer = [&](const char* field) { return g->Send({{"cmd", "get"}, {"single", "ReplayViewer.V"}, {"field", field}})["value"]; };
    EXPECT_TRUE(viewer("active"));
    EXPECT_GT(viewer("hidden").get<int>(), 0) << "the play interface and controls are off";

    // A quarter of the speed: one recorded frame every fourth shown frame.
    Ok(*g, {{"cmd", "call"}, {"single", "ReplayViewer.V"}, {"op", "SetPace"}, {"arg", 0.25}});
    const int before = Steps(*g);
    Frames(*g, 40);
    const int slow = Steps(*g) - before;
    EXPECT_GT(slow, 0);
    Ok(*g, {{"cmd", "call"}, {"single", "ReplayViewer.V"}, {"op", "SetPace"}, {"arg", 1.0}});
    const int mid = Steps(*g);
    Frames(*g, 40);
    EXPECT_GT(Steps(*g) - mid, 3 * slow) << "pace 1 plays about four times as many steps";

    // Paused: the free camera flies in held frames, the simulation stands.
    Ok(*g, {{"cmd", "call"}, {"single", "ReplayViewer.V"}, {"op", "TogglePause"}});
    const json pose = g->Send({{"cmd", "find"}, {"name", "Player"}})["objects"][0]["position"];
    const json hashPaused = g->Send({{"cmd", "hash"}})["hash"];
    const int stepsPaused = Steps(*g);
    Ok(*g, {{"cmd", "input"}, {"what", "key"}, {"key", "w"}, {"down", true}});
    Frames(*g, 20);
    Ok(*g, {{"cmd", "input"}, {"what", "key"}, {"key", "w"}, {"down", false}});
    Frames(*g, 1);
    EXPECT_EQ(Steps(*g), stepsPaused);
    EXPECT_EQ(g->Send({{"cmd", "hash"}})["hash"], hashPaused);
    EXPECT_NE(g->Send({{"cmd", "find"}, {"name", "Player"}})["objects"][0]["position"], pose) << "the camera flies";
    Ok(*g, {{"cmd", "call"}, {"single", "ReplayViewer.V"}, {"op", "TogglePause"}});
    for (int i = 0; i < 200 && !viewer("finished").get<bool>(); ++i) Frames(*g, 10);
    ASSERT_TRUE(viewer("finished"));
    st = g->Send({{"cmd", "replay.state"}, {"hashes", true}});
    EXPECT_TRUE(st["presenting"]) << "the viewer stays up at the end";
    ASSERT_GE(st["hashes"].size(), played["hashes"].size());
    for (std::size_t i = 0; i < played["hashes"].size(); ++i)
        ASSERT_EQ(st["hashes"][i], played["hashes"][i]) << "the playback leaves the play at step " << i + 1;
    EXPECT_EQ(st["hash"], st["lastHash"]);

    // The kept file plays the same in a fresh process.
    const fs::path kept = dir / "kept.rdemo";
    fs::copy_file(dir / "last.rdemo", kept);
    Call(*g, "ReplayViewer.V", "Leave");
    Frames(*g, 2);
    st = g->Send({{"cmd", "replay.state"}});
    EXPECT_FALSE(st["presenting"]);
    EXPECT_TRUE(st["recording"]) << "back to play, recording from the map's start";
    EXPECT_FALSE(viewer("active"));
    EXPECT_EQ(viewer("hidden"), 0);
    Close(*g);
    const json fresh = ReplayInFreshProcess(kept);
    ASSERT_TRUE(fresh["ok"]) << fresh.dump();
    EXPECT_TRUE(fresh["matches"]);
}

TEST_F(Replays, DamagedTruncatedAndForeignFilesAreRefused) {
    const fs::path good = dir / "good.rdemo";
    {
        auto g = Start();
        Ok(*g, {{"cmd", "record.start"}, {"seed", 1}});
        Frames(*g, 5);
        Call(*g, "SLite.SL", "Place");
        Frames(*g, 5);
        Ok(*g, {{"cmd", "record.stop"}, {"path", good.string()}});
        Close(*g);
    }
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 40u);
    auto write = [&](const char* name, std::string b) {
        std::ofstream(dir / name, std::ios::binary) << b;
        return (dir / name).string();
    };
    std::string flipped = bytes;
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x01);
    std::string otherVersion = bytes;
    otherVersion[8] = 3;  // the version field follows the 8-byte magic
    std::string olderVersion = bytes;
    olderVersion[8] = 1;
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {{write("flipped.rdemo", flipped), "damaged"},
                 {write("cut.rdemo", bytes.substr(0, bytes.size() - 5)), "truncated"},
                 {write("header.rdemo", bytes.substr(0, 10)), "truncated"},
                 {write("v3.rdemo", otherVersion), "version 3"},
                 {write("v1.rdemo", olderVersion), "version 1"},
                 {write("foreign.rdemo", "PNG not a recording at all"), "not a demolition recording"},
                 {(dir / "missing.rdemo").string(), "cannot open"}};
    auto g = Start();
    for (const Case& c : cases) {
        const json r = g->Send({{"cmd", "replay"}, {"path", c.path}});
        EXPECT_FALSE(r["ok"]) << c.path;
        EXPECT_NE(r.value("error", std::string()).find(c.message), std::string::npos) << c.path << ": " << r.dump();
    }
    EXPECT_TRUE(g->Send({{"cmd", "replay"}, {"path", good.string()}})["matches"]);
    Close(*g);
}

}  // namespace
