/*
 * Turns debris files named by an index into object templates in the content store. LoadIndex walks
 * shapes, variants and files, and Describe checks each file's geometry and builds the template
 * description that the store then receives. A fault in the index as a whole fails the call, while
 * a fault in one file costs only that file. Descriptions are built in full before they are handed
 * over, so a rejected file adds no template.
 */
#include "destruction/DebrisSetLoader.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <filesystem>

#include "platform/content/ContentStore.h"

namespace {

using Json = nlohmann::json;

// Pieces are parts of blocks a few metres across at most; anything far larger is a damaged file.
constexpr double kMaxCoordinate = 100.0;
constexpr std::size_t kMaxPoints = 1024;

// Rebuilds the vector as three doubles, so integers in the file come out as floating point; on
// failure `out` is left untouched.
bool ReadVec3(const Json& j, Json& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const Json& c : j)
        if (!c.is_number() || !std::isfinite(c.get<double>()) || std::abs(c.get<double>()) > kMaxCoordinate)
            return false;
    out = Json::array({j[0].get<double>(), j[1].get<double>(), j[2].get<double>()});
    return true;
}

}  // namespace

// `out` is assigned only after every piece has passed; a failed call sets `error` alone, with the
// index of the offending piece where there is one.
bool DebrisSetLoader::Describe(const Json& file, const std::string& name, Json& out, std::string& error) {
    // The order of the tests matters: reading a key that is absent from a const JSON object is
    // undefined, so contains() has to come before each lookup.
    if (!file.is_object() || !file.contains("pieces") || !file["pieces"].is_array() ||
        file["pieces"].empty()) {
        error = "expected {\"pieces\": [...]} with at least one piece";
        return false;
    }
    Json children = Json::array();
    const Json& pieces = file["pieces"];
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Json& p = pieces[i];
        const std::string where = "pieces[" + std::to_string(i) + "]";
        Json centroid;
        if (!p.is_object() || !p.contains("centroid") || !ReadVec3(p["centroid"], centroid)) {
            error = where + ": expected a finite centroid [x, y, z]";
            return false;
        }
        // Four points are the fewest that can enclose a volume, which the hull and the convex
        // collider below are built from.
        if (!p.contains("points") || !p["points"].is_array() || p["points"].size() < 4 ||
            p["points"].size() > kMaxPoints) {
            error = where + ": expected 4 to " + std::to_string(kMaxPoints) + " points";
            return false;
        }
        Json points = Json::array();
        for (const Json& q : p["points"]) {
            Json v;
            if (!ReadVec3(q, v)) {
                error = where + ": a point is not three finite numbers of sane size";
                return false;
            }
            points.push_back(v);
        }
        Json triangles = Json::array();
        // Triangles are optional: without them the mesh component gets an empty list and the piece
        // is still accepted.
        if (p.contains("triangles")) {
            if (!p["triangles"].is_array()) {
                error = where + ": triangles must be an array";
                return false;
            }
            for (const Json& t : p["triangles"]) {
                if (!t.is_array() || t.size() != 3) {
                    error = where + ": a triangle needs three indices";
                    return false;
                }
                for (const Json& k : t) {
                    // The range is checked in the wide type before the narrowing to int below;
                    // with at most 1024 points, whatever passes fits. For 8 points the valid
                    // indices are 0 to 7.
                    if (!k.is_number_integer() || k.get<long long>() < 0 ||
                        k.get<long long>() >= static_cast<long long>(points.size())) {
                        error = where + ": a triangle index is out of range";
                        return false;
                    }
                    // Triples are flattened into one list: [[0,1,2],[0,2,3]] becomes
                    // [0,1,2,0,2,3].
                    triangles.push_back(k.get<int>());
                }
            }
        }
        // The piece sits at its centroid, and the same point list serves both the visible hull and
        // the collider, so the two shapes agree. Pieces are named after the file stem and their
        // index, such as wall_0 and wall_1.
        Json piece = {{"name", name + "_" + std::to_string(i)},
                      {"tag", "Debries"},
                      {"position", centroid},
                      {"components", Json::array({Json{{"type", "MeshFilter"},
                                                       {"shape", "hull"},
                                                       {"points", points},
                                                       {"triangles", triangles}},
                                                  Json{{"type", "MeshRenderer"}},
                                                  Json{{"type", "ConvexCollider"}, {"points", points}}})}};
        children.push_back(std::move(piece));
    }
    out = Json{{"name", name}, {"children", std::move(children)}};
    return true;
}

// Returns -1 with `error` set when the index itself is unusable; otherwise the number of file
// entries available as templates, which may be 0. Skipped files are logged and do not touch
// `error`.
int DebrisSetLoader::LoadIndex(eng::ContentStore& store, const std::string& indexPath, std::string& error) {
    Json index;
    if (!store.ReadJson(indexPath, index, error)) return -1;
    if (!index.is_object() || !index.contains("shapes") || !index["shapes"].is_object()) {
        error = indexPath + ": expected {\"shapes\": {...}}";
        return -1;
    }
    const std::string folder = std::filesystem::path(indexPath).parent_path().string();
    int loaded = 0;
    for (auto shape = index["shapes"].begin(); shape != index["shapes"].end(); ++shape) {
        const Json& entry = shape.value();
        if (!entry.is_object() || !entry.contains("variants") || !entry["variants"].is_array()) {
            spdlog::warn("debris sets: {}: shape {} has no variants; skipped", indexPath, shape.key());
            continue;
        }
        for (const Json& variant : entry["variants"]) {
            // Malformed variants and entries that are not strings are passed over without a log
            // line, unlike whole shapes and named files.
            if (!variant.is_object() || !variant.contains("files") || !variant["files"].is_array()) continue;
            for (const Json& f : variant["files"]) {
                if (!f.is_string()) continue;
                const std::string file = f.get<std::string>();
                const std::string stem = std::filesystem::path(file).stem().string();
                // The name becomes a template path: keep it to plain file names.
                if (stem.empty() || file.find('/') != std::string::npos ||
                    file.find("..") != std::string::npos) {
                    spdlog::warn("debris sets: {}: bad file name \"{}\"; skipped", indexPath, file);
                    continue;
                }
                const std::string name = std::string(kPrefix) + stem;
                // A name that already has a template is counted without reading its file, so
                // repeated loads return the same tally, and a file listed twice counts twice while
                // being read once.
                if (store.HasTemplate(name)) {
                    ++loaded;
                    continue;
                }
                Json doc, desc;
                std::string why;
                // File names are relative to the index's folder: sets/index.json with wall.json
                // gives sets/wall.json. An empty folder is handled apart so that no leading slash
                // appears.
                const std::string rel = folder.empty() ? file : folder + "/" + file;
                // The steps stop at the first failure, so `why` holds that step's reason when the
                // warning is written.
                if (!store.ReadJson(rel, doc, why) || !Describe(doc, stem, desc, why) ||
                    !store.AddTemplate(name, desc, why)) {
                    spdlog::warn("debris sets: {}: {}; skipped", rel, why);
                    continue;
                }
                ++loaded;
            }
        }
    }
    return loaded;
}
