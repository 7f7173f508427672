// rubble-mapgen: lays out the maps of every pack from the block templates and writes them as content.
//
//   rubble-mapgen --blocks <assets/blocks> --out <assets/maps> [--check]
//
// writes <out>/<pack>/<map>.json (map templates), <out>/<pack>/index.json (each pack's catalogue) and
// <out>/scenery/<map>.json (static copies for backdrops). With --check nothing is written: the tool
// fails when a file differs from what it would write. A map whose blocks overlap or do not reach the
// ground is refused and nothing is written.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mapgen/BlockCatalog.h"
#include "mapgen/MapBuilder.h"
#include "mapgen/Packs.h"

namespace {

using Json = nlohmann::ordered_json;

// In degrees. FrontView treats it as the vertical angle and derives the horizontal one from its
// aspect ratio.
constexpr double kFieldOfView = 60.0;  // the game camera's

// Three decimals, coarser than the block positions in the templates; this serves only the start
// pose and the bounds in the index.
double Round(double v) {
    const double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

Json Vec(glm::dvec3 v) { return Json::array({Round(v.x), Round(v.y), Round(v.z)}); }

struct Output {
    std::string path;
    std::string text;
};

// The three keys must already be present, as main sets them before it calls this. The text is
// built by hand because dump would put either everything or every nested value on its own line.
std::string IndexText(const Json& index) {
    // One map per line, like the map templates.
    std::ostringstream s;
    s << "{\n";
    s << "  \"packName\": " << index["packName"].dump() << ",\n";
    s << "  \"daily\": " << index["daily"].dump() << ",\n";
    s << "  \"maps\": [\n";
    for (std::size_t i = 0; i < index["maps"].size(); ++i)
        s << "    " << index["maps"][i].dump() << (i + 1 < index["maps"].size() ? ",\n" : "\n");
    s << "  ]\n}\n";
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Writes the map templates of the map packs"};
    std::string blocksDir, outDir;
    bool check = false;
    cli.add_option("--blocks", blocksDir, "folder of the block templates")->required();
    cli.add_option("--out", outDir, "maps folder to write into")->required();
    cli.add_flag("--check", check, "compare with the files instead of writing them");
    CLI11_PARSE(cli, argc, argv);

    mapgen::BlockCatalog catalog;
    std::string error;
    if (!catalog.Load(blocksDir, "blocks", error)) {
        spdlog::error("cannot read the block templates: {}", error);
        return 1;
    }

    // All texts are collected in memory first, so a problem in the last map still stops the first
    // one from being written.
    std::vector<Output> outputs;
    bool sound = true;
    for (const mapgen::PackDef& pack : mapgen::Packs()) {
        Json index;
        index["packName"] = pack.name;
        index["daily"] = pack.daily;
        index["maps"] = Json::array();
        for (const mapgen::MapDef& def : *pack.maps) {
            mapgen::MapBuilder map(catalog);
            def.build(map);
            const std::vector<std::string> problems = map.Problems();
            for (const std::string& p : problems) spdlog::error("map {}/{}: {}", pack.folder, def.id, p);
            if (!problems.empty()) {
                sound = false;
                // Going on to the next map lets one run report the problems of every map.
                continue;
            }
            // The name carries no ".json" and starts at "maps/", whatever the output folder is
            // called.
            const std::string templateName = "maps/" + pack.folder + "/" + def.id;
            outputs.push_back({outDir + "/" + pack.folder + "/" + def.id + ".json", mapgen::FormatTemplate(map.Template(def.name))});
            if (def.scenery)
                outputs.push_back({outDir + "/scenery/" + def.id + ".json", mapgen::FormatTemplate(map.Scenery(def.name))});

            const mapgen::Box bounds = map.Bounds();
            // The start pose follows from the bounds, so a changed layout moves the viewer with
            // it.
            const mapgen::ViewPose view = mapgen::FrontView(bounds, kFieldOfView);
            Json entry;
            entry["id"] = def.id;
            entry["name"] = def.name;
            entry["template"] = templateName;
            int total = 0;
            Json counts = Json::object();
            // The counts come from a sorted map, which keeps the index text the same from run to
            // run. The total is their sum.
            for (const auto& [kind, n] : map.Counts()) {
                counts[kind] = n;
                total += n;
            }
            entry["blocks"] = total;
            entry["counts"] = counts;
            entry["start"] = {{"position", Vec(view.position)}, {"rotation", Vec(view.rotation)}};
            entry["bounds"] = {{"min", Vec(bounds.min)}, {"max", Vec(bounds.max)}};
            index["maps"].push_back(entry);
            spdlog::info("map {}/{}: {} blocks", pack.folder, def.id, total);
        }
        // A pack with a refused map still gets an index here, but the check on sound below keeps
        // it off the disk.
        outputs.push_back({outDir + "/" + pack.folder + "/index.json", IndexText(index)});
    }
    if (!sound) {
        spdlog::error("maps with problems; nothing written");
        return 1;
    }

    int stale = 0;
    for (const Output& o : outputs) {
        // Binary mode on both reading and writing keeps line endings untranslated, so the
        // comparison is byte for byte.
        std::ifstream in(o.path, std::ios::binary);
        std::stringstream have;
        if (in) have << in.rdbuf();
        // A matching file is left alone, which preserves its modification time. A file that cannot
        // be opened counts as different.
        if (in && have.str() == o.text) continue;
        if (check) {
            spdlog::error("{} is out of date; run rubble-mapgen", o.path);
            ++stale;
            // Checking goes on through the remaining outputs, so one run names every outdated
            // file.
            continue;
        }
        std::error_code ec;
        // The error code only keeps this call from throwing; a folder that could not be made shows
        // up as a failed stream below.
        std::filesystem::create_directories(std::filesystem::path(o.path).parent_path(), ec);
        std::ofstream out(o.path, std::ios::binary | std::ios::trunc);
        out << o.text;
        if (!out) {
            spdlog::error("cannot write {}", o.path);
            return 1;
        }
        spdlog::info("wrote {}", o.path);
    }
    // Only check mode raises stale, so a completed write run returns 0.
    return stale == 0 ? 0 : 1;
}
