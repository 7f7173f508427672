/*
 * Starts a program with a changed copy of this process's environment and collects its two output
 * streams through separate pipes. One poll loop drains both, since reading one to its end first
 * could block a child that has filled the other. The loop stops when both streams have ended or
 * the time is up, and only then is the child reaped, so an exit status is reported only for a run
 * whose output is complete.
 */
#include "RunGame.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

GameRun RunGame(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& env,
                int timeoutSeconds) {
    GameRun run;
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Only names are compared, and a change without "=" is its own name. Given "DISPLAY", the
        // inherited "DISPLAY=:0" is dropped here and the loop below adds nothing back, which
        // removes the variable.
        for (const std::string& change : env) replaced |= change.substr(0, change.find('=')) == name;
        if (!replaced) envStrings.push_back(entry);
    }
    for (const std::string& change : env)
        if (change.find('=') != std::string::npos) envStrings.push_back(change);
    std::vector<std::string> argStrings = {exe};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&fa, outPipe[0]);
    posix_spawn_file_actions_addclose(&fa, errPipe[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // While this process held a write end, the matching read would never report the end of the
    // stream.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        run.err = std::string("cannot start ") + exe + ": " + std::strerror(spawned);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // The short wait lets the loop look at the deadline again even when the game prints
        // nothing.
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A finished stream has descriptor -1, which poll skips. A hangup also leads to a
            // read, since output may still be waiting in the pipe; the end is known by a read of
            // 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // A stream still open here means the deadline passed. The kill makes sure the wait below
    // returns.
    if (open > 0) kill(pid, SIGKILL);
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (open == 0 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}
