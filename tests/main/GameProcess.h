#pragma once

// Runs the game's executable with the automation console and talks to it through pipes.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class GameProcess {
public:
    /// Starts `rubble --automation --headless --data-dir <dataDir>` plus `extraArgs` (without
    /// --headless when `windowed`: it then needs a display).
    GameProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs = {}, bool windowed = false);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool running() const { return m_pid > 0; }
    /// The game's process id (-1 when not running).
    int pid() const { return m_pid; }
    /// Sends one request and waits for its answer (an object with "ok": false when the game is gone).
    nlohmann::json Send(const nlohmann::json& request);
    /// Closes the console and waits for the process; returns its exit status.
    int Close();

private:
    int m_pid = -1;
    int m_in = -1;   // our end of the game's standard input
    int m_out = -1;  // our end of the game's standard output
    std::string m_buffer;
};
