/*
 * Turns JSON descriptions into object trees, both for templates kept in the world's template scene
 * and for scenes filled on request. A file is found under the root folders, parsed and handed to a
 * ContentLoader, which creates objects and components first and loads the queued field values
 * afterwards. Instances and field values can call back into the store for a template, so building
 * one template may load others halfway through. Errors travel upward as text, each level putting
 * its own file and place in front. A template is entered under its name only once its whole build
 * has succeeded.
 */
#include "platform/content/ContentStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <spdlog/spdlog.h>

#include "platform/core/Reflect.h"

namespace eng {

namespace fs = std::filesystem;

/// Builds object trees from descriptions, in two passes: objects and components first, then field
/// values (so references may point at objects described later in the file).
class ContentLoader : public LoadContext {
public:
    // The file name serves only as a prefix for error messages; nothing is opened through it. Ids
    // and queued fields belong to one loader, so an id is visible only within the description that
    // loader builds.
    ContentLoader(ContentStore& store, Scene& target, std::string file)
        : m_store(store), m_target(target), m_file(std::move(file)) {}

    // Create only queues field values; the loop here loads them once the whole tree exists, so the
    // first object may refer to the id of the last. A null result can leave partly built objects
    // in the target scene for the caller to deal with.
    GameObject* Build(const Json& desc, Transform* parent, const std::string& where) {
        GameObject* go = Create(desc, parent, where);
        if (!go || failed()) return nullptr;
        for (auto& p : m_pending) {
            // Create leaves m_where at the last place it set, so each field restores its own place
            // before loading; otherwise its errors would name the wrong spot.
            m_where = p.where;
            if (!p.field->load(static_cast<Component*>(p.component), *p.value, *this)) {
                // A loader that gave its own reason through Error keeps it; this general text
                // covers one that merely returned false.
                if (m_error.empty()) Error("bad value");
                return nullptr;
            }
        }
        return go;
    }

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Ids are entered while objects are being created, so lookups are complete only in the field
    // pass. The second test catches an id whose Ref no longer holds an object.
    GameObject* ResolveLocal(const std::string& id) override {
        auto it = m_ids.find(id);
        if (it == m_ids.end() || !it->second) {
            Error("no object with id \"" + id + "\" in this file");
            return nullptr;
        }
        return it->second.Get();
    }
    // The store's reason is nested into this file's. If the root of a.json is an instance of b and
    // b.json is missing, the text becomes: a.json: root.instance: template "b": b.json: not found
    // in the content folders.
    GameObject* ResolveTemplate(const std::string& name) override {
        GameObject* t = m_store.Template(name);
        if (!t) Error("template \"" + name + "\": " + m_store.lastError());
        return t;
    }
    MaterialPtr ResolveMaterial(const std::string& name) override {
        MaterialPtr m = m_store.materials().Find(name);
        if (!m) Error("no material named \"" + name + "\"");
        return m;
    }
    // The first error wins, because later ones tend to be consequences of it. The place comes from
    // m_where, which must therefore be set before anything that can report an error is called.
    void Error(const std::string& message) override {
        if (m_error.empty()) m_error = m_file + ": " + m_where + ": " + message;
    }

private:
    // All pointers are borrowed. The value points into the caller's JSON, so that document must
    // stay alive and unchanged until Build returns.
    struct PendingField {
        Component* component;
        const FieldInfo* field;
        const Json* value;
        std::string where;
    };

    bool Fail(const std::string& where, const std::string& message) {
        m_where = where;
        Error(message);
        return false;
    }

    // A missing key counts as success and leaves the output untouched, so callers must fill it
    // beforehand with the value to keep.
    bool ReadVec3(const Json& desc, const char* key, Vec3& out, const std::string& where) {
        if (!desc.contains(key)) return true;
        m_where = where + "." + key;
        return FieldCodec<Vec3>::Load(out, desc[key], *this);
    }

    // Serves new objects and template clones alike: keys that are absent change nothing, so a
    // clone keeps what its template gave it.
    bool ApplyCommon(GameObject& go, const Json& desc, const std::string& where) {
        if (desc.contains("name")) {
            if (!desc["name"].is_string()) return Fail(where + ".name", "expected a string");
            go.name = desc["name"].get<std::string>();
        }
        if (desc.contains("tag")) {
            if (!desc["tag"].is_string()) return Fail(where + ".tag", "expected a string");
            go.SetTag(desc["tag"].get<std::string>());
        }
        if (desc.contains("layer")) {
            if (!desc["layer"].is_number_integer() || desc["layer"].get<int>() < 0 || desc["layer"].get<int>() > 31)
                return Fail(where + ".layer", "expected an integer from 0 to 31");
            go.SetLayer(desc["layer"].get<int>());
        }
        if (desc.contains("active")) {
            if (!desc["active"].is_boolean()) return Fail(where + ".active", "expected true or false");
            go.SetActive(desc["active"].get<bool>());
        }
        // Starting from the current values lets an instance that gives only "position" keep its
        // scale. Both vectors are read before either is set, so a bad "scale" leaves the position
        // unchanged as well.
        Vec3 p = go.transform().localPosition(), s = go.transform().localScale();
        if (!ReadVec3(desc, "position", p, where) || !ReadVec3(desc, "scale", s, where)) return false;
        go.transform().SetLocalPosition(p);
        go.transform().SetLocalScale(s);
        if (desc.contains("rotation")) {
            Quat q;
            m_where = where + ".rotation";
            if (!FieldCodec<Quat>::Load(q, desc["rotation"], *this)) return false;
            go.transform().SetLocalRotation(q);
        }
        return true;
    }

    GameObject* Create(const Json& desc, Transform* parent, const std::string& where) {
        static const char* kObjectKeys[] = {"id", "name", "tag", "layer", "active", "position",
                                            "rotation", "scale", "components", "children"};
        static const char* kInstanceKeys[] = {"id", "instance", "name", "tag", "layer", "active",
                                              "position", "rotation", "scale", "fields"};
        if (!desc.is_object()) {
            Fail(where, "expected an object description");
            return nullptr;
        }
        // The presence of "instance" selects the list of accepted keys. "components" or "children"
        // beside it are refused as unknown, and so is "fields" without it, which also turns
        // misspelt keys into errors instead of ignoring them.
        const bool instance = desc.contains("instance");
        for (auto it = desc.begin(); it != desc.end(); ++it) {
            bool known = false;
            if (instance) {
                for (const char* k : kInstanceKeys) known |= it.key() == k;
            } else {
                for (const char* k : kObjectKeys) known |= it.key() == k;
            }
            if (!known) {
                Fail(where, "unknown key \"" + it.key() + "\"");
                return nullptr;
            }
        }
        GameObject* go = nullptr;
        if (instance) {
            if (!desc["instance"].is_string()) {
                Fail(where + ".instance", "expected a template name");
                return nullptr;
            }
            m_where = where + ".instance";
            // This may load the template's file through a nested loader, which runs both of its
            // passes before returning. The clone below is thus taken from a finished template,
            // field values included.
            GameObject* tmpl = ResolveTemplate(desc["instance"].get<std::string>());
            if (!tmpl) return nullptr;
            go = m_target.world().CloneInto(m_target, *tmpl, parent);
            if (!ApplyCommon(*go, desc, where)) return nullptr;
            if (desc.contains("fields") && !Override(*go, desc["fields"], where + ".fields")) return nullptr;
        } else {
            go = m_target.CreateObject("GameObject", parent);
            if (!ApplyCommon(*go, desc, where)) return nullptr;
            if (desc.contains("components")) {
                const Json& comps = desc["components"];
                if (!comps.is_array()) {
                    Fail(where + ".components", "expected an array");
                    return nullptr;
                }
                for (std::size_t i = 0; i < comps.size(); ++i)
                    if (!AddComponent(*go, comps[i], where + ".components[" + std::to_string(i) + "]")) return nullptr;
            }
        }
        if (desc.contains("id")) {
            if (!desc["id"].is_string()) {
                Fail(where + ".id", "expected a string");
                return nullptr;
            }
            const std::string id = desc["id"].get<std::string>();
            // Without this check a second object would take over the id, and references meant for
            // the first would silently reach the wrong one.
            if (m_ids.count(id)) {
                Fail(where + ".id", "id \"" + id + "\" is used twice");
                return nullptr;
            }
            m_ids[id] = go;
        }
        if (!instance && desc.contains("children")) {
            // The name "objects" marks the holder made by BuildScene, so its third child is
            // reported as objects[2], matching the scene file. Deeper levels spell out the key, as
            // in objects[2].children[0].
            const Json& ch = desc["children"];
            if (!ch.is_array()) {
                Fail(where + ".children", "expected an array");
                return nullptr;
            }
            for (std::size_t i = 0; i < ch.size(); ++i)
                if (!Create(ch[i], &go->transform(),
                            (where == "objects" ? where : where + ".children") + "[" + std::to_string(i) + "]"))
                    return nullptr;
        }
        return go;
    }

    // Field names are checked at once, but their values are only queued. "type" and "enabled" are
    // handled here and are not looked up as fields, so a field with either name cannot be set from
    // a description.
    bool AddComponent(GameObject& go, const Json& desc, const std::string& where) {
        if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
            return Fail(where, "a component needs a \"type\"");
        const std::string type = desc["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Instance().Find(type);
        // A registered type without a create function is reported just like an unregistered one.
        if (!info || !info->create) return Fail(where + ".type", "unknown component type \"" + type + "\"");
        Component* c = go.AddComponent(info->create());
        for (auto it = desc.begin(); it != desc.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                if (!it.value().is_boolean()) return Fail(where + ".enabled", "expected true or false");
                c->SetEnabled(it.value().get<bool>());
                continue;
            }
            const FieldInfo* f = info->FindField(it.key());
            if (!f) return Fail(where, type + " has no field \"" + it.key() + "\"");
            m_pending.push_back({c, f, &it.value(), where + "." + it.key()});
        }
        return true;
    }

    // Queues values for components the clone already has; it adds none, and it looks only at the
    // instance's root object, not at its children.
    bool Override(GameObject& go, const Json& fields, const std::string& where) {
        if (!fields.is_object()) return Fail(where, "expected {\"<component type>\": {\"<field>\": value}}");
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const TypeInfo* info = TypeRegistry::Instance().Find(it.key());
            // Types are compared by identity, so naming a base type does not match a derived
            // component. The loop runs to the end: if two components share the type, the last one
            // receives the values.
            Component* target = nullptr;
            if (info)
                for (const auto& c : go.components())
                    if (c->type() == info) target = c.get();
            if (!target) return Fail(where, "the instance has no component \"" + it.key() + "\"");
            if (!it.value().is_object()) return Fail(where + "." + it.key(), "expected an object of field values");
            for (auto f = it.value().begin(); f != it.value().end(); ++f) {
                const FieldInfo* fi = info->FindField(f.key());
                if (!fi) return Fail(where + "." + it.key(), it.key() + " has no field \"" + f.key() + "\"");
                m_pending.push_back({target, fi, &f.value(), where + "." + it.key() + "." + f.key()});
            }
        }
        return true;
    }

    ContentStore& m_store;
    Scene& m_target;
    std::string m_file;
    std::string m_where;
    std::string m_error;
    std::unordered_map<std::string, Ref<GameObject>> m_ids;
    std::vector<PendingField> m_pending;
};

// The first root that holds the file wins, so a file in an earlier root hides one of the same
// relative path in a later root. An absolute path bypasses the roots, and an empty result means
// not found.
std::string ContentStore::Resolve(const std::string& relative) const {
    if (relative.empty()) return {};
    const fs::path rel(relative);
    if (rel.is_absolute()) return fs::exists(rel) ? relative : std::string();
    for (const auto& r : m_roots) {
        fs::path p = fs::path(r) / rel;
        // With an error code, a path that cannot be examined counts as missing and the search goes
        // on, where the other overload would throw.
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

bool ContentStore::ReadJson(const std::string& relative, nlohmann::json& out, std::string& error) const {
    const std::string path = Resolve(relative);
    if (path.empty()) {
        error = relative + ": not found in the content folders";
        return false;
    }
    std::ifstream in(path);
    // With exceptions turned off, a syntax error yields a discarded value, which the next test
    // turns into an error message.
    out = nlohmann::json::parse(in, nullptr, false);
    if (out.is_discarded()) {
        error = relative + ": not valid JSON";
        return false;
    }
    return true;
}

GameObject* ContentStore::Template(const std::string& name) {
    // An entry whose object is gone does not count as loaded; it falls through and the file is
    // read again.
    if (auto it = m_templates.find(name); it != m_templates.end() && it->second) return it->second.Get();
    // Names are content paths; refuse anything that could leave the content folders.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        m_lastError = "bad template name \"" + name + "\"";
        return nullptr;
    }
    // m_loading holds the chain of templates now being built. If a contains an instance of b and b
    // one of a, the second request for a finds [a, b] and stops. The m_templates lookup cannot
    // catch this, since a is entered there only after its build.
    if (std::find(m_loading.begin(), m_loading.end(), name) != m_loading.end()) {
        m_lastError = "template \"" + name + "\" refers to itself";
        return nullptr;
    }
    nlohmann::json doc;
    std::string error;
    if (!ReadJson(name + ".json", doc, error)) {
        m_lastError = error;
        return nullptr;
    }
    m_loading.push_back(name);
    GameObject* t = AddTemplate(name, doc, error);
    m_loading.pop_back();
    if (!t) m_lastError = error;
    return t;
}

GameObject* ContentStore::AddTemplate(const std::string& name, const nlohmann::json& description, std::string& error) {
    // Counting first keeps the index operator from inserting an empty entry for a name that was
    // never loaded.
    if (m_templates.count(name) && m_templates[name]) {
        error = "template \"" + name + "\" exists already";
        return nullptr;
    }
    Scene& store = m_world.templates();
    std::vector<Ref<GameObject>> before;
    for (GameObject* r : store.roots()) before.emplace_back(r);
    ContentLoader loader(*this, store, name + ".json");
    GameObject* root = loader.Build(description, nullptr, "root");
    if (!root) {
        error = loader.error();
        // Drop whatever this attempt built (templates it loaded on the way stay).
        for (GameObject* r : store.roots()) {
            bool old = false;
            for (auto& b : before) old |= b.Get() == r;
            for (auto& [n, ref] : m_templates) old |= ref.Get() == r;
            if (!old) store.DestroyImmediate(r);
        }
        return nullptr;
    }
    // Registering last means a failed build leaves its name free, so a later request tries again.
    m_templates[name] = root;
    return root;
}

bool ContentStore::BuildScene(Scene& target, const nlohmann::json& doc, const std::string& file, std::string& error) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = file + ": expected {\"name\": ..., \"objects\": [...]}";
        return false;
    }
    // One loader for the whole file, so references may cross between root objects.
    ContentLoader loader(*this, target, file);
    // Wrapping the list in one made-up parent lets a single Build call handle all root objects.
    // The list is copied into this local, which must outlive Build because queued fields point
    // into it.
    nlohmann::json root = {{"name", "__scene_root__"}, {"children", doc["objects"]}};
    GameObject* holder = loader.Build(root, nullptr, "objects");
    if (!holder) {
        error = loader.error();
        return false;
    }
    // Lift the objects out of the holder.
    std::vector<Transform*> kids = holder->transform().children();
    // Objects must leave the holder before it is destroyed. The loop walks a copy of the child
    // list, so re-parenting cannot disturb the iteration.
    for (Transform* k : kids) k->SetParent(nullptr, true);
    target.DestroyImmediate(holder);
    return true;
}

bool ContentStore::LoadSceneFile(Scene& target, const std::string& path, std::string& error) {
    nlohmann::json doc;
    if (!ReadJson(path, doc, error)) return false;
    return BuildScene(target, doc, path, error);
}

bool ContentStore::LoadBuildList(const std::string& path, std::string& error) {
    nlohmann::json doc;
    if (!ReadJson(path, doc, error)) return false;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = path + ": expected {\"scenes\": [...]}";
        return false;
    }
    // Names are gathered apart and moved into place at the end, so a bad entry leaves the previous
    // build list as it was.
    std::vector<std::string> list;
    for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
        if (!doc["scenes"][i].is_string()) {
            error = path + ": scenes[" + std::to_string(i) + "]: expected a file name";
            return false;
        }
        list.push_back(doc["scenes"][i].get<std::string>());
    }
    m_buildList = std::move(list);
    return true;
}

// The loader captures this store, which must therefore outlive the world's use of it. The build
// list is read at each call, so a list set later still takes effect.
void ContentStore::InstallSceneLoader() {
    m_world.SetSceneLoader([this](World&, Scene& target, int index, std::string& error) {
        if (index < 0 || index >= static_cast<int>(m_buildList.size())) {
            error = "no scene with build index " + std::to_string(index);
            return false;
        }
        return LoadSceneFile(target, m_buildList[static_cast<std::size_t>(index)], error);
    });
}

}  // namespace eng
