#include "platform/prefs/DataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

// Sets or clears environment variables for one test and puts the old values back afterwards.
class EnvGuard {
public:
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(DefaultDataDir, FollowsOverrideThenXdgThenHomeAndCreatesTheFolder) {
    test::TempDir tmp;
    const std::string home = tmp.File("home"), xdg = tmp.File("xdg"), over = tmp.File("over/ride");
    struct Case {
        const char* name;
        std::optional<std::string> overrideDir, xdgHome;
        std::string expected;
    } const cases[] = {
        {"override wins", over, xdg, over},
        {"empty override is ignored", std::string(), xdg, xdg + "/Quarry Works/Rubble Sandbox"},
        {"xdg", std::nullopt, xdg, xdg + "/Quarry Works/Rubble Sandbox"},
        {"relative xdg is ignored", std::nullopt, std::string("rel/dir"),
         home + "/.local/share/Quarry Works/Rubble Sandbox"},
        {"home", std::nullopt, std::nullopt, home + "/.local/share/Quarry Works/Rubble Sandbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard env;
        env.Set("HOME", home);
        env.Set("RUBBLE_DATA_DIR", c.overrideDir);
        env.Set("XDG_DATA_HOME", c.xdgHome);
        EXPECT_EQ(DefaultDataDir("Quarry Works", "Rubble Sandbox"), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    EXPECT_FALSE(fs::exists(tmp.Path() / "rel"));
}

TEST(DefaultDataDir, NamesCannotLeaveTheDataFolder) {
    test::TempDir tmp;
    EnvGuard env;
    env.Set("RUBBLE_DATA_DIR", std::nullopt);
    env.Set("XDG_DATA_HOME", tmp.File("xdg"));
    EXPECT_EQ(DefaultDataDir("..", "a/../../b"), tmp.File("xdg") + "/_../a_.._.._b");
}

TEST(DefaultDataDir, UncreatableFolderGivesAnEmptyPath) {
    test::TempDir tmp;
    test::WriteAll(tmp.File("file"), "x");
    EnvGuard env;
    env.Set("RUBBLE_DATA_DIR", tmp.File("file") + "/sub");
    EXPECT_EQ(DefaultDataDir("o", "a"), "");
}

}  // namespace
}  // namespace eng
