// Synthesises the game's sound set into <out>/sounds/*.wav with an index.json listing every sound.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include <spdlog/spdlog.h>

#include "sfx/SoundSet.h"
#include "sfx/WavWriter.h"

// Exit codes are 0 when done, 2 for a missing --out or an unknown sound name, and 1 when a folder
// or file cannot be written. CLI11_PARSE returns from main by itself for --help and for arguments
// it cannot parse.
int main(int argc, char** argv) {
    CLI::App app{"Synthesises the game's sounds"};
    std::string out;
    std::vector<std::string> only;
    bool list = false;
    app.add_option("--out", out, "Folder that receives sounds/");
    app.add_option("--only", only, "Make only these sounds (no index is written)");
    app.add_flag("--list", list, "Print the names of the sounds and exit");
    CLI11_PARSE(app, argc, argv);

    const std::vector<sfx::SoundRecipe> set = sfx::SoundSet();
    // Handled ahead of the --out check, so listing needs no folder.
    if (list) {
        for (const auto& s : set) std::cout << s.name << (s.loop ? " (loop)" : "") << "\n";
        return 0;
    }
    if (out.empty()) {
        spdlog::error("rubble-sfx: --out is required");
        return 2;
    }
    // The set drops repeated names. Each name is checked before the folder is created, so a typo
    // writes nothing.
    std::set<std::string> wanted(only.begin(), only.end());
    for (const std::string& name : wanted)
        if (std::none_of(set.begin(), set.end(), [&](const auto& s) { return s.name == name; })) {
            spdlog::error("rubble-sfx: unknown sound '{}'", name);
            return 2;
        }

    const std::filesystem::path dir = std::filesystem::path(out) / "sounds";
    // With an error_code the failure is reported here instead of thrown; a folder that already
    // exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        spdlog::error("rubble-sfx: cannot create {}: {}", dir.string(), ec.message());
        return 1;
    }
    nlohmann::json index = nlohmann::json::array();
    for (const auto& sound : set) {
        // An empty set of wanted names means the whole set.
        if (!wanted.empty() && !wanted.count(sound.name)) continue;
        const sfx::Signal signal = sound.make();
        std::string error;
        // Stops at the first failure: files already written stay, but the index is not written.
        if (!sfx::WavWriter::Write(signal, (dir / (sound.name + ".wav")).string(), error)) {
            spdlog::error("rubble-sfx: {}", error);
            return 1;
        }
        index.push_back({{"name", sound.name},
                         {"file", sound.name + ".wav"},
                         {"seconds", signal.seconds()},
                         {"channels", signal.channels()},
                         {"rate", signal.rate()},
                         {"loop", sound.loop}});
    }
    // A partial run would produce an index missing the other sounds, so an index already in the
    // folder is left as it is.
    if (wanted.empty()) {
        std::ofstream f(dir / "index.json", std::ios::trunc);
        f << index.dump(2) << "\n";
        if (!f) {
            spdlog::error("rubble-sfx: cannot write {}", (dir / "index.json").string());
            return 1;
        }
    }
    return 0;
}
