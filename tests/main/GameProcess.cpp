/*
 * Starts the game as a child process with two pipes on its standard input and output, then trades
 * one line of JSON for one line back. Send writes a request and reads until a full line has
 * arrived, keeping surplus bytes in m_buffer for the next call. Close must come last, since it
 * gives up both pipes and the process id, after which Send answers with an error.
 */
#include "GameProcess.h"

#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

GameProcess::GameProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs, bool windowed) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    std::vector<std::string> args = {RUBBLE_GAME_EXE, "--automation", "--data-dir", dataDir};
    if (!windowed) args.push_back("--headless");
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&fa, toChild[1]);
    posix_spawn_file_actions_addclose(&fa, fromChild[0]);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&fa);
    // The child has its own copies of these ends. If ours stayed open, read would never report the
    // end of output when the game exits.
    close(toChild[0]);
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    // Writing to a game that has exited now makes write fail, which Send reports, instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
}

GameProcess::~GameProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        Close();
    }
}

nlohmann::json GameProcess::Send(const nlohmann::json& request) {
    const std::string line = request.dump() + "\n";
    if (m_pid <= 0 || write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return {{"ok", false}, {"error", "game not running"}};
    for (;;) {
        const auto nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            std::string answer = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            // With false as the last argument a bad line gives a discarded value, not an
            // exception.
            auto j = nlohmann::json::parse(answer, nullptr, false);
            if (j.is_discarded()) return {{"ok", false}, {"error", "unreadable answer: " + answer}};
            return j;
        }
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0) return {{"ok", false}, {"error", "no answer within 120 s"}};
        char buf[4096];
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n <= 0) return {{"ok", false}, {"error", "game closed its output"}};
        m_buffer.append(buf, static_cast<std::size_t>(n));
    }
}

int GameProcess::Close() {
    // End of input lets the console finish, so it has to come before the wait.
    if (m_in >= 0) close(m_in);
    m_in = -1;
    int status = -1;
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (m_out >= 0) close(m_out);
    m_out = -1;
    return status;
}
