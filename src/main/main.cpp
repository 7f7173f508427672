// The game's executable: parses the command line and runs the game.
#include <csignal>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "BuildInfo.h"
#include "ExitCode.h"
#include "GameApp.h"

int main(int argc, char** argv) {
    // Standard output belongs to the automation console and the benchmark; the log goes to stderr.
    spdlog::set_default_logger(spdlog::stderr_color_mt("engine"));
    GameOptions o;
    CLI::App cli{"Rubble: a physics destruction sandbox"};
    std::string size;
    unsigned long long seed = 0;
    const std::string version = std::string("rubble ") + build_info::kVersion + " (commit " + build_info::kCommit + ")";
    cli.set_version_flag("--version", version, "print the version and the commit it was built from");
    cli.add_flag("--headless", o.headless, "run without a window, renderer or audio device");
    cli.add_flag("--fullscreen", o.fullscreen, "start in fullscreen");
    cli.add_option("--size", size, "window size, WxH (default 1280x720)");
    cli.add_flag("--automation", o.automation, "read JSON commands on standard input (see README)");
    cli.add_option("--screenshot", o.screenshot, "write a PNG after --frames frames and quit");
    cli.add_option("--frames", o.frames, "frames to render before the screenshot")->check(CLI::PositiveNumber);
    auto* dataDirOpt = cli.add_option("--data-dir", o.dataDir, "folder for settings and saved builds");
    auto* seedOpt = cli.add_option("--seed", seed, "seed of the random generator");
    cli.add_flag("--bench", o.bench, "run the standard demolition benchmark headless and print figures");
    cli.add_option("--soak", o.soakMinutes, "play headless by itself for MINUTES and report memory and world figures")
        ->check(CLI::Range(0.01, 100000.0));
    cli.add_option("--replay", o.replay, "play a demolition recording (headless: print its end hash)");
    cli.add_option("--scene", o.startScene, "build index of the first scene")->check(CLI::NonNegativeNumber);
    cli.add_option("--remote-settings", o.remoteSettingsUrl, "address of the remote-settings document (https)");
    cli.add_option("--analytics", o.analyticsUrl, "address that receives analytics batches (https)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every real parse error is a usage error.
        return cli.exit(e) == 0 ? ToInt(ExitCode::Ok) : ToInt(ExitCode::Usage);
    }
    auto usage = [](const char* message) {
        std::fprintf(stderr, "%s\n", message);
        return ToInt(ExitCode::Usage);
    };
    if (*dataDirOpt && o.dataDir.empty()) return usage("--data-dir: the folder must not be empty");
    // A reader that closes standard output (the automation console's, the benchmark's) makes writes
    // fail with EPIPE, which the console notices and ends on, instead of killing the game unannounced.
    std::signal(SIGPIPE, SIG_IGN);
    if (!size.empty()) {
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 160 || h < 120 || w > 16384 || h > 16384)
            return usage("--size: expected WxH, for example 1280x720");
        o.width = w;
        o.height = h;
    }
    // A screenshot needs the renderer; without a display the game renders offscreen, so --headless
    // is never needed for one.
    if (!o.screenshot.empty() && (o.headless || o.bench || o.automation))
        return usage("--screenshot needs the renderer: it cannot be combined with --headless, --bench or "
                     "--automation (without a display the game renders offscreen)");
    if (!o.replay.empty() && (o.bench || o.automation))
        return usage("--replay plays a recording by itself: it cannot be combined with --bench or --automation");
    if (*seedOpt) o.seed = seed;
    if (o.bench) {
        // The standard demolition: the game scene with a fixed seed.
        o.headless = true;
        o.startScene = 2;
        if (!o.seed) o.seed = 1;
    }
    if (o.soakMinutes > 0) {
        // Seeded, headless, in the game scene.
        o.headless = true;
        o.startScene = 2;
        if (!o.seed) o.seed = 1;
    }
    spdlog::info("{}", version);
    try {
        GameApp app(o);
        if (!app.Init()) return ToInt(app.failure());
        return app.Run();
    } catch (const std::exception& e) {
        // Nothing the game expects throws; say what did instead of ending without a word.
        spdlog::critical("unexpected error: {}", e.what());
        return ToInt(ExitCode::Failure);
    }
}
