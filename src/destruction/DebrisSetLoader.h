#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace eng {
class ContentStore;
}

/// Turns the generated fracture files (one file per block shape, variant and seed, listed in an index)
/// into debris-set templates named "debris-sets/<file stem>": a root whose children are the pieces, each
/// tagged "Debries", placed at its centroid, with a convex collider and a hull mesh of its points.
class DebrisSetLoader {
public:
    /// Template name prefix of the debris sets.
    static constexpr const char* kPrefix = "debris-sets/";

    /// Registers the debris sets listed in `indexPath` (found under the store's roots, for example
    /// "debris/index.json"). Files that fail the checks are skipped with a logged reason; returns the
    /// number of templates registered, or -1 with `error` set when the index itself is unusable.
    static int LoadIndex(eng::ContentStore& store, const std::string& indexPath, std::string& error);

    /// Builds the template description of one generated fracture file; false with `error` for bad data.
    static bool Describe(const nlohmann::json& file, const std::string& name, nlohmann::json& out,
                         std::string& error);
};
