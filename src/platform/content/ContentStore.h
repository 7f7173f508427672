#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/MaterialCatalog.h"
#include "platform/core/World.h"

namespace eng {

/// Text content of the game: templates and scenes as JSON, the material catalogue, and the build list.
///
/// An object description:
///   {"id": "tower", "name": "Tower", "tag": "Finish", "layer": 0, "active": true,
///    "position": [x,y,z], "rotation": [ex,ey,ez] (Euler degrees), "scale": [x,y,z],
///    "components": [{"type": "Rigidbody", "mass": 2}, ...], "children": [ ...objects... ]}
/// or an instance of a template: {"instance": "blocks/stone", "name": ..., "position": ..., "rotation": ...,
///    "scale": ..., "active": ..., "tag": ..., "layer": ..., "fields": {"Destructer": {"hp": 5}}}.
/// Field values may reference objects of the same file ({"ref": "<id>"}), templates
/// ({"template": "<name>"}) and materials (by name). A template file holds one object description; a
/// scene file holds {"name": "...", "objects": [...]}. In a component description "type" names the
/// component class, so no component may declare a field named "type".
class ContentStore {
public:
    explicit ContentStore(World& world) : m_world(world) {}

    /// Folders searched, in order, for "<name>.json" (templates) and scene files.
    void AddRoot(const std::string& dir) { m_roots.push_back(dir); }
    const std::vector<std::string>& roots() const { return m_roots; }

    MaterialCatalog& materials() { return m_materials; }

    /// The root of template `name` (loaded on first use from "<root>/<name>.json"), or null with the
    /// reason in lastError().
    GameObject* Template(const std::string& name);
    /// Builds a template from a JSON object description under `name` (replacing none: an existing
    /// name is refused).
    GameObject* AddTemplate(const std::string& name, const nlohmann::json& description, std::string& error);
    /// True when `name` is loaded.
    bool HasTemplate(const std::string& name) const { return m_templates.count(name) > 0; }

    /// Fills `target` from a scene file's JSON. On error returns false with `error` naming the file,
    /// the place in it and the reason; objects already made stay in `target`, which must not run.
    bool BuildScene(Scene& target, const nlohmann::json& doc, const std::string& file, std::string& error);
    /// Loads the scene file at `path` (relative to the roots) into `target`.
    bool LoadSceneFile(Scene& target, const std::string& path, std::string& error);

    /// The build list: scene files by build index.
    void SetBuildList(std::vector<std::string> scenes) { m_buildList = std::move(scenes); }
    /// Reads {"scenes": ["scenes/boot.json", ...]}.
    bool LoadBuildList(const std::string& path, std::string& error);
    const std::vector<std::string>& buildList() const { return m_buildList; }
    /// Installs a scene loader on the world that builds scenes from the build list.
    void InstallSceneLoader();

    /// Finds `relative` under the roots; empty when missing.
    std::string Resolve(const std::string& relative) const;
    /// Parses a JSON file found under the roots; false with a reason.
    bool ReadJson(const std::string& relative, nlohmann::json& out, std::string& error) const;

    const std::string& lastError() const { return m_lastError; }

private:
    friend class ContentLoader;
    World& m_world;
    std::vector<std::string> m_roots;
    MaterialCatalog m_materials;
    std::unordered_map<std::string, Ref<GameObject>> m_templates;
    std::vector<std::string> m_loading;  // template names being loaded (cycle check)
    std::vector<std::string> m_buildList;
    std::string m_lastError;
};

}  // namespace eng
