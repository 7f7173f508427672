// A write the store has reported as done must survive the process being killed right afterwards.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "platform/prefs/PrefStore.h"
#include "platform/prefs/TempDir.h"

namespace eng {
namespace {

enum class WriteMode { EachCall, FrameBatch };

struct DurabilityCase {
    const char* name;
    WriteMode mode;
    const char* vfs;  // "" for the default (WAL); a VFS without shared memory forces the rollback journal
};

void PrintTo(const DurabilityCase& c, std::ostream* os) { *os << c.name; }

// Child: writes key r<round>_<i> = i forever, reporting i on the pipe as soon as it is durable.
[[noreturn]] void WriteUntilKilled(const std::string& path, const DurabilityCase& c, int round, int fd) {
    PrefStoreOptions options;
    options.vfs = c.vfs;
    PrefStore store(path, options);
    const std::string prefix = "r" + std::to_string(round) + "_";
    for (int i = 0; i < 1000000; ++i) {
        bool ok;
        if (c.mode == WriteMode::FrameBatch) {
            ok = store.BeginFrameBatch() && store.SetInt(prefix + std::to_string(i), i) &&
                 store.SetString(prefix + "s" + std::to_string(i), "") && store.CommitFrameBatch();
        } else {
            ok = store.SetInt(prefix + std::to_string(i), i);
        }
        if (!ok || write(fd, &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
}

// Kills the child whatever happens in the parent.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

class PrefDurability : public ::testing::TestWithParam<DurabilityCase> {};

TEST_P(PrefDurability, ReportedWritesSurviveSigkill) {
    const DurabilityCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.File("prefs.sqlite3");
    std::mt19937 rng(12345);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            WriteUntilKilled(path, c, round, fds[1]);
        }
        close(fds[1]);
        int last = -1;
        {
            ChildGuard guard{pid};
            // Let a varying number of writes complete, then kill the child in the middle of the next ones.
            const int before = std::uniform_int_distribution<int>(1, 60)(rng);
            for (int n = 0; n < before; ++n) {
                int i;
                ASSERT_EQ(read(fds[0], &i, sizeof i), static_cast<ssize_t>(sizeof i)) << "child stopped early";
                last = i;
            }
        }
        // Reports that arrived before the kill count too.
        int i;
        while (read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) last = i;
        close(fds[0]);

        PrefStoreOptions options;
        options.vfs = c.vfs;
        PrefStore store(path, options);
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.QuarantinedPath().empty()) << "a killed writer must not leave a damaged file";
        const std::string prefix = "r" + std::to_string(round) + "_";
        for (int k = 0; k <= last; ++k) {
            ASSERT_EQ(store.GetInt(prefix + std::to_string(k), -1), k) << "reported write " << k << " lost";
            if (c.mode == WriteMode::FrameBatch) {
                ASSERT_TRUE(store.HasKey(prefix + "s" + std::to_string(k))) << "half a batch survived";
            }
        }
        // A batch is all or nothing: the next one is either complete or absent.
        if (c.mode == WriteMode::FrameBatch) {
            EXPECT_EQ(store.HasKey(prefix + std::to_string(last + 1)),
                      store.HasKey(prefix + "s" + std::to_string(last + 1)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PrefDurability,
                         ::testing::Values(DurabilityCase{"WalEachCall", WriteMode::EachCall, ""},
                                           DurabilityCase{"WalFrameBatch", WriteMode::FrameBatch, ""},
                                           DurabilityCase{"RollbackEachCall", WriteMode::EachCall,
                                                          "unix-none"}),
                         [](const ::testing::TestParamInfo<DurabilityCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace eng
