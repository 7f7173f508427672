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
    otherVersion[8] = 2;  // the version field follows the 8-byte magic
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {{write("flipped.rdemo", flipped), "damaged"},
                 {write("cut.rdemo", bytes.substr(0, bytes.size() - 5)), "truncated"},
                 {write("header.rdemo", bytes.substr(0, 10)), "truncated"},
                 {write("v2.rdemo", otherVersion), "version 2"},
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
