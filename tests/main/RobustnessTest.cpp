// The game executable under hostile conditions: an unusable data directory, an empty --data-dir, a
// reader that closes the console's output, a template field aimed at a scene object.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "GameProcess.h"

// Passed as it stands to posix_spawn, so a variable set with setenv just before a run reaches the
// game.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The process id in the name keeps test processes running at the same time out of each other's
// folders. A leftover from an earlier process with the same id is removed first, so the folder
// starts empty; the caller deletes it when done.
fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("rubble-robust-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// A file that cannot be opened gives an empty string, not an error, so a missing log shows up as a
// failed search in the caller.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The status is the raw value from waitpid, to be read with WIFEXITED, WIFSIGNALED and their kin.
// It stays -1 when a pipe or the spawn failed, and then the test's check for a normal exit fails.
struct FedRun {
    int status = -1;
    std::string out;  // standard output (unless closed)
    std::string log;  // standard error
};

// Runs the game with `args`, feeding `input` on standard input; standard output goes to a pipe that is
// closed at once when `closeOutput`, else to a file. SIGPIPE has its default action in the game.
FedRun FeedGame(const std::vector<std::string>& args, const std::string& input, bool closeOutput, const fs::path& dir) {
    FedRun result;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return result;
    std::vector<std::string> all = {RUBBLE_GAME_EXE};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of the vector above, which must not change or grow
    // until the spawn is done. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errPath = (dir / "stderr.txt").string();
    const std::string outPath = (dir / "stdout.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The file actions run in the child in the order they are added, before the game starts.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    if (closeOutput) posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    else posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child must drop its own copies of the parent's ends. With the write end of its input
    // still open it would never see the end of input, and with the read end of its output open it
    // would itself count as a reader, so its writes would not fail.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t def;
    sigemptyset(&def);
    // An ignored signal stays ignored across a spawn, and this process ignores SIGPIPE from the
    // first successful call on. Without the reset, later games would inherit that and the closed
    // output test would depend on the order of the tests.
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The child has its own copies by now. Closing the read end here makes the write below fail,
    // not block, if the game ends without reading its input.
    close(in[0]);
    close(out[1]);
    close(out[0]);  // nobody reads the answers
    if (rc == 0) {
        // A game that quits early leaves input unread, and writing to it would then kill the test
        // process. With the signal ignored the write returns an error, which is dropped on
        // purpose.
        signal(SIGPIPE, SIG_IGN);
        (void)!write(in[1], input.data(), input.size());
        // Closing comes before the wait: a game that reads until the end of its input would
        // otherwise never finish, and neither would waitpid.
        close(in[1]);
        waitpid(pid, &result.status, 0);
    } else {
        close(in[1]);
    }
    // Read after the game has ended, so the files hold all it wrote.
    result.log = ReadFile(errPath);
    if (!closeOutput) result.out = ReadFile(outPath);
    return result;
}

// The default data directory (here set through RUBBLE_DATA_DIR) cannot be made: the game starts and
// keeps its settings in memory, and says so. (A folder named with --data-dir must be usable.)
TEST(Robustness, AnUncreatableDefaultDataDirectoryLeavesSettingsInMemory) {
    const fs::path dir = TempDir("datadir");
    std::ofstream(dir / "file") << "in the way";
    const std::string input =
        "{\"cmd\":\"pref.set\",\"key\":\"GameSpeed\",\"kind\":\"float\",\"value\":0.5}\n"
        "{\"cmd\":\"pref.get\",\"key\":\"GameSpeed\"}\n{\"cmd\":\"quit\"}\n";
    // Two ways to fail: the folder's name is taken by a plain file, or its parent is one. Neither
    // depends on permissions, so both also fail for root.
    for (const fs::path& dataDir : {dir / "file", dir / "file" / "below"}) {
        SCOPED_TRACE(dataDir.string());
        // Set only around the run and removed after it, so later tests in this process do not
        // inherit the broken folder.
        setenv("RUBBLE_DATA_DIR", dataDir.c_str(), 1);
        const FedRun r = FeedGame({"--headless", "--automation"}, input, false, dir);
        unsetenv("RUBBLE_DATA_DIR");
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << r.log;
        EXPECT_NE(r.log.find("kept in memory until the game quits"), std::string::npos) << r.log;
        // The console answers one line per request, in order: the first line belongs to pref.set,
        // the second to pref.get. The answer to quit is not looked at.
        std::istringstream answers(r.out);
        std::string set, get;
        std::getline(answers, set);
        std::getline(answers, get);
        const json setAnswer = json::parse(set, nullptr, false);
        const json getAnswer = json::parse(get, nullptr, false);
        // Each fallback is the opposite of what is expected, so a field absent from the answer
        // fails the check: no "ok" reads as false, no "persisted" as true.
        EXPECT_EQ(setAnswer.value("ok", false), true) << set;
        EXPECT_EQ(setAnswer.value("persisted", true), false) << set;
        EXPECT_EQ(getAnswer.value("value", 0.0), 0.5) << get;
    }
    EXPECT_EQ(ReadFile(dir / "file"), "in the way");
    fs::remove_all(dir);
}

TEST(Robustness, AClosedConsoleOutputEndsTheGameCleanlyWithALogLine) {
    const fs::path dir = TempDir("pipe");
    std::string input;
    // Many requests, so the game goes on answering after the reader is gone; a single short answer
    // could still fit in the pipe before it closes.
    for (int i = 0; i < 50; ++i) input += "{\"cmd\":\"time\"}\n";
    const FedRun r = FeedGame({"--headless", "--automation", "--data-dir", (dir / "data").string()}, input, true, dir);
    // Death by SIGPIPE is the failure looked for here. The signal number is asked for only when
    // there was one, as WTERMSIG means nothing otherwise. The exit code itself is left open.
    EXPECT_FALSE(WIFSIGNALED(r.status)) << "killed by signal " << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0);
    EXPECT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_NE(r.log.find("standard output was closed"), std::string::npos) << r.log;
    fs::remove_all(dir);
}

TEST(Robustness, TheLauncherTakesTemplatesOnly) {
    const fs::path dir = TempDir("template");
    GameProcess game(dir.string(), {"--scene", "2"});
    ASSERT_TRUE(game.running());
    // Builds a request for the same field that the get below reads, so the two values can be
    // compared.
    auto setTo = [](json value) {
        return json{{"cmd", "set"}, {"object", "Launcher"}, {"component", "SLite"}, {"field", "launchPrefab"},
                    {"value", std::move(value)}};
    };
    const json get = {{"cmd", "get"}, {"object", "Launcher"}, {"component", "SLite"}, {"field", "launchPrefab"}};
    const json before = game.Send(get)["value"];
    // The reference names the launcher itself, an object that is surely in the scene, so the
    // refusal is about its kind and not about an unknown name.
    json r = game.Send(setTo({{"ref", "Launcher"}}));
    EXPECT_EQ(r["ok"], false) << r.dump();
    EXPECT_NE(r["error"].get<std::string>().find("templates only"), std::string::npos) << r.dump();
    EXPECT_EQ(game.Send(get)["value"], before) << "the launcher keeps its template";
    game.Send({{"cmd", "quit"}});
    fs::remove_all(dir);
}

TEST(Robustness, AFatalSignalLeavesACrashReportThatTheNextStartTells) {
    const fs::path dir = TempDir("crash");
    const fs::path data = dir / "data";
    {
        GameProcess game(data.string());
        ASSERT_TRUE(game.running());
        // Send waits for the answer, so the value has been accepted before the signal is sent.
        ASSERT_EQ(game.Send({{"cmd", "pref.set"}, {"key", "kept"}, {"kind", "int"}, {"value", 41}})["ok"], true);
        ASSERT_EQ(kill(game.pid(), SIGSEGV), 0);
        const int status = game.Close();
        // The game must still die of the signal after writing its report; a handler that ended
        // with a plain exit code would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    }
    std::vector<fs::path> reports;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind("crash-", 0) == 0) reports.push_back(e.path());
    // Exactly one report, and a fatal check, because the next line reads the first entry.
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ReadFile(reports[0]);
    EXPECT_NE(report.find("version: "), std::string::npos) << report;
    EXPECT_NE(report.find("signal: 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:"), std::string::npos) << report;

    // The first start after the crash has to mention it and still find the value stored before it.
    const FedRun next = FeedGame({"--headless", "--automation", "--data-dir", data.string()},
                                 "{\"cmd\":\"pref.get\",\"key\":\"kept\"}\n{\"cmd\":\"quit\"}\n", false, dir);
    EXPECT_NE(next.log.find("the last run ended in a crash"), std::string::npos) << next.log;
    EXPECT_NE(next.out.find("41"), std::string::npos) << "the store is untouched: " << next.out;
    // No requests at all: this game ends at the end of its input. Its log must lack the notice
    // that the run before it has already given.
    const FedRun third = FeedGame({"--headless", "--automation", "--data-dir", data.string()}, "", false, dir);
    EXPECT_EQ(third.log.find("the last run ended in a crash"), std::string::npos) << "told once";
    fs::remove_all(dir);
}

}  // namespace
