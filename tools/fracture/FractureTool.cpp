// rubble-fracture: writes the debris variants of every destructible block shape as JSON content.
//
//   rubble-fracture --out <dir>
//
// writes <dir>/debris/<shape>_v<variant>_<k>.json and, last, <dir>/debris/index.json. The output depends
// only on the tables below, so every build writes the same bytes.

#include "fracture/Fracture.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Shape {
    const char* name;
    glm::vec3 size; // metres, block-local x, y, z
};

// The block shapes that get debris. The pane is the glass one.
constexpr Shape kShapes[] = {
    {"block", {1.0f, 1.0f, 1.0f}},
    {"brick", {1.0f, 0.5f, 0.5f}},
    {"plank", {2.0f, 0.25f, 0.5f}},
    {"slab", {2.0f, 0.5f, 2.0f}},
    {"pillar", {0.5f, 2.0f, 0.5f}},
    {"pane", {1.0f, 1.0f, 0.1f}},
    {"cube", {2.0f, 2.0f, 2.0f}},
};

struct Variant {
    int minPieces;
    int maxPieces;
};

// Variants in order of growing amount of debris; the richer debris levels pick the later ones.
constexpr Variant kVariants[] = {{3, 4}, {6, 8}, {12, 16}, {20, 24}};

// Alternative fractures per variant; a breaking block picks one of them at random.
constexpr int kSeedsPerVariant = 3;

using Json = nlohmann::ordered_json;

// FNV-1a, so that a file's seed follows from its name alone and stays put when the tables grow.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Fixed decimals (six: a micrometre on a metre block) keep the files small, exact enough for tiling and
// identical on every run; trailing zeros are cut.
std::string Num(double v, int decimals = 6) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr;
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string Vec(glm::dvec3 v, int decimals = 6) {
    return "[" + Num(v.x, decimals) + "," + Num(v.y, decimals) + "," + Num(v.z, decimals) + "]";
}

// One piece as a JSON object on one line; points relative to the centroid, so the piece's object sits
// at the centroid in block-local space.
std::string PieceText(const eng::FracturePiece& piece) {
    const glm::dvec3 centroid(piece.centroid);
    std::string text = "{\"centroid\":" + Vec(centroid) + ",\"volume\":" + Num(piece.volume, 9) +
                       ",\"massFraction\":" + Num(piece.massFraction, 7) + ",\"points\":[";
    for (size_t i = 0; i < piece.points.size(); ++i) {
        text += (i ? "," : "") + Vec(glm::dvec3(piece.points[i]) - centroid);
    }
    text += "],\"triangles\":[";
    for (size_t i = 0; i < piece.triangles.size(); ++i) {
        const glm::uvec3& t = piece.triangles[i];
        text += (i ? ",[" : "[") + std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.z) + "]";
    }
    text += "],\"normals\":[";
    for (size_t i = 0; i < piece.normals.size(); ++i) text += (i ? "," : "") + Vec(glm::dvec3(piece.normals[i]), 5);
    return text + "]}";
}

// Writes beside the target and renames, so an interrupted run never leaves a half-written file behind.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        out.close();
        if (!out) {
            spdlog::error("cannot write {}", temp.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        spdlog::error("cannot move {} into place: {}", path.string(), ec.message());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the debris variants of the destructible block shapes"};
    std::string outDir;
    app.add_option("-o,--out", outDir, "output folder; files go to <out>/debris/")->required();
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path debrisDir = std::filesystem::path(outDir) / "debris";
    std::error_code ec;
    std::filesystem::create_directories(debrisDir, ec);
    if (ec) {
        spdlog::error("cannot create {}: {}", debrisDir.string(), ec.message());
        return 1;
    }

    Json index;
    index["version"] = 1;
    Json& shapes = index["shapes"];
    shapes = Json::object();
    std::set<std::string> written;
    size_t totalBytes = 0;
    int totalPieces = 0;
    for (const Shape& shape : kShapes) {
        Json& entry = shapes[shape.name];
        entry["size"] = Json::parse(Vec(glm::dvec3(shape.size)));
        entry["variants"] = Json::array();
        for (int v = 0; v < static_cast<int>(std::size(kVariants)); ++v) {
            Json files = Json::array(), counts = Json::array();
            for (int k = 0; k < kSeedsPerVariant; ++k) {
                const std::string name = std::string(shape.name) + "_v" + std::to_string(v) + "_" + std::to_string(k);
                // Spread the alternatives over the variant's range: 3, 4, 4 / 6, 7, 8 / 12, 14, 16 / ...
                const Variant& range = kVariants[v];
                const int pieces = kSeedsPerVariant > 1
                                       ? range.minPieces + (k * (range.maxPieces - range.minPieces) +
                                                            (kSeedsPerVariant - 1) / 2) /
                                                               (kSeedsPerVariant - 1)
                                       : range.minPieces;
                const uint32_t seed = NameSeed(name);
                const eng::FractureResult result = eng::Fracture(shape.size, pieces, seed);
                if (!result.Ok()) {
                    spdlog::error("{}: fracture refused: {}", name, result.error);
                    return 1;
                }
                std::string text = "{\"shape\":\"" + std::string(shape.name) + "\",\"size\":" +
                                   Vec(glm::dvec3(shape.size)) + ",\"variant\":" + std::to_string(v) +
                                   ",\"seed\":" + std::to_string(seed) + ",\"pieces\":[\n";
                for (size_t i = 0; i < result.pieces.size(); ++i) {
                    text += PieceText(result.pieces[i]) + (i + 1 < result.pieces.size() ? ",\n" : "\n");
                }
                text += "]}";
                const std::string file = name + ".json";
                if (!WriteFile(debrisDir / file, text)) return 1;
                written.insert(file);
                files.push_back(file);
                counts.push_back(pieces);
                totalBytes += text.size() + 1;
                totalPieces += pieces;
            }
            Json variant;
            variant["variant"] = v;
            variant["pieces"] = std::move(counts);
            variant["files"] = std::move(files);
            entry["variants"].push_back(std::move(variant));
        }
    }

    // Files of shapes or variants that are no longer in the tables would otherwise linger and ship.
    const std::regex ours(R"([a-z0-9]+_v[0-9]+_[0-9]+\.json)");
    for (const auto& item : std::filesystem::directory_iterator(debrisDir, ec)) {
        const std::string file = item.path().filename().string();
        if (item.is_regular_file() && std::regex_match(file, ours) && !written.count(file)) {
            spdlog::info("removing stale {}", file);
            std::filesystem::remove(item.path(), ec);
        }
    }

    const std::string indexText = index.dump(2);
    if (!WriteFile(debrisDir / "index.json", indexText)) return 1;
    spdlog::info("wrote {} debris files, {} pieces, {} bytes to {}", written.size(), totalPieces,
                 totalBytes + indexText.size() + 1, debrisDir.string());
    return 0;
}
