#pragma once

// Runs the game's executable to its end with standard input closed and returns what it printed.

#include <string>
#include <utility>
#include <vector>

struct GameRun {
    int exitCode = -1;  ///< the exit status, or -1 when the game did not exit normally (killed, timed out)
    std::string out;    ///< standard output
    std::string err;    ///< standard error (the log)
};

/// Runs `exe` with `args`; `env` entries ("NAME=value", or "NAME" to remove) change the inherited
/// environment. The game is killed after `timeoutSeconds`.
GameRun RunGame(const std::string& exe, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}, int timeoutSeconds = 120);
