// The game's executable: parses the command line and runs the game.
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "GameApp.h"

int main(int argc, char** argv) {
    // Standard output belongs to the automation console and the benchmark; the log goes to stderr.
    spdlog::set_default_logger(spdlog::stderr_color_mt("engine"));
    GameOptions o;
    CLI::App cli{"Rubble: a physics destruction sandbox"};
    std::string size;
    unsigned long long seed = 0;
    cli.add_flag("--headless", o.headless, "run without a window, renderer or audio device");
    cli.add_flag("--fullscreen", o.fullscreen, "start in fullscreen");
    cli.add_option("--size", size, "window size, WxH (default 1280x720)");
    cli.add_flag("--automation", o.automation, "read JSON commands on standard input (see README)");
    cli.add_option("--screenshot", o.screenshot, "write a PNG after --frames frames and quit");
    cli.add_option("--frames", o.frames, "frames to render before the screenshot")->check(CLI::PositiveNumber);
    cli.add_option("--data-dir", o.dataDir, "folder for settings and saved builds");
    auto* seedOpt = cli.add_option("--seed", seed, "seed of the random generator");
    cli.add_flag("--bench", o.bench, "run the standard demolition benchmark headless and print figures");
    cli.add_option("--scene", o.startScene, "build index of the first scene")->check(CLI::NonNegativeNumber);
    CLI11_PARSE(cli, argc, argv);
    if (!size.empty()) {
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 160 || h < 120 || w > 16384 || h > 16384) {
            std::fprintf(stderr, "--size: expected WxH, for example 1280x720\n");
            return 2;
        }
        o.width = w;
        o.height = h;
    }
    if (*seedOpt) o.seed = seed;
    if (o.bench) {
        // The standard demolition: the game scene with a fixed seed.
        o.headless = true;
        o.startScene = 2;
        if (!o.seed) o.seed = 1;
    }
    GameApp app(o);
    if (!app.Init()) return 1;
    return app.Run();
}
