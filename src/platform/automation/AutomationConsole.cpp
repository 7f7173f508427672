#include "platform/automation/AutomationConsole.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "platform/core/LocalClock.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PrefStore.h"

namespace eng {

using nlohmann::json;

namespace {

json Fail(const std::string& why) { return json{{"ok", false}, {"error", why}}; }

// Field writes from the console resolve references by object name in the running scene.
class ConsoleContext : public LoadContext {
public:
    explicit ConsoleContext(World& w) : m_world(w) {}
    GameObject* ResolveLocal(const std::string& id) override {
        GameObject* go = m_world.scene().Find(id);
        if (!go) Error("no active object named \"" + id + "\"");
        return go;
    }
    GameObject* ResolveTemplate(const std::string& name) override {
        for (GameObject* r : m_world.templates().roots())
            if (r->name == name) return r;
        Error("no template named \"" + name + "\"");
        return nullptr;
    }
    MaterialPtr ResolveMaterial(const std::string& name) override {
        Error("materials cannot be set from the console (" + name + ")");
        return nullptr;
    }
    void Error(const std::string& message) override {
        if (error.empty()) error = message;
    }
    std::string error;

private:
    World& m_world;
};

json Vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

}  // namespace

Component* AutomationConsole::FindTarget(const json& req, std::string& error) {
    const std::string type = req.value("component", std::string());
    if (req.contains("single")) {
        if (!req["single"].is_string()) return error = "\"single\" must be a name", nullptr;
        auto it = m_singletons.find(req["single"].get<std::string>());
        if (it == m_singletons.end()) return error = "no published instance \"" + req["single"].get<std::string>() + "\"", nullptr;
        Component* c = it->second();
        if (!c) error = "instance \"" + it->first + "\" is not published right now";
        return c;
    }
    GameObject* go = nullptr;
    if (req.contains("object") && req["object"].is_string()) {
        go = m_world.scene().Find(req["object"].get<std::string>());
        if (!go) return error = "no active object named \"" + req["object"].get<std::string>() + "\"", nullptr;
    } else if (req.contains("tag") && req["tag"].is_string()) {
        go = m_world.scene().FindWithTag(req["tag"].get<std::string>());
        if (!go) return error = "no active object tagged \"" + req["tag"].get<std::string>() + "\"", nullptr;
    } else {
        return error = "name the target with \"single\", \"object\" or \"tag\"", nullptr;
    }
    if (type.empty()) return error = "name the \"component\" type", nullptr;
    const TypeInfo* info = TypeRegistry::Instance().Find(type);
    if (!info) return error = "unknown component type \"" + type + "\"", nullptr;
    for (const auto& c : go->components())
        if (c->type() == info) return c.get();
    error = "object \"" + go->name + "\" has no " + type;
    return nullptr;
}

json AutomationConsole::AccessField(const FieldInfo& fi, Component* record, const std::string& what, bool get,
                                    const json& req) {
    if (get) return json{{"ok", true}, {"value", fi.save(record)}};
    if (!req.contains("value")) return Fail("\"set\" needs a \"value\"");
    ConsoleContext ctx(m_world);
    if (!fi.load(record, req["value"], ctx)) return Fail(what + ": " + (ctx.error.empty() ? "bad value" : ctx.error));
    return json{{"ok", true}};
}

json AutomationConsole::Handle(const json& req) {
    if (!req.is_object() || !req.contains("cmd") || !req["cmd"].is_string())
        return Fail("expected {\"cmd\": \"...\", ...}");
    const std::string cmd = req["cmd"].get<std::string>();
    World& w = m_world;

    if (cmd == "step") {
        const int frames = req.value("frames", 1);
        const double dt = req.value("dt", 1.0 / 60.0);
        if (frames < 0 || frames > 1000000 || !std::isfinite(dt) || dt < 0 || dt > 10)
            return Fail("frames must be 0..1000000 and dt 0..10 seconds");
        w.RunFrames(frames, static_cast<float>(dt));
        return json{{"ok", true},        {"frame", w.time.frameCount}, {"time", w.time.time},
                    {"real", w.time.realtimeSinceStartup}, {"timeScale", w.time.timeScale},
                    {"fixedDeltaTime", w.time.fixedDeltaTime}};
    }
    if (cmd == "time") {
        return json{{"ok", true},        {"frame", w.time.frameCount}, {"time", w.time.time},
                    {"real", w.time.realtimeSinceStartup}, {"timeScale", w.time.timeScale},
                    {"fixedDeltaTime", w.time.fixedDeltaTime}};
    }
    if ((cmd == "get" || cmd == "set") && req.contains("class")) {
        // Class-wide settings ("scenesettings.rate", "PauseMenu.gams"): no instance needed.
        if (!req["class"].is_string()) return Fail("\"class\" must be a component type name");
        const std::string type = req["class"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Instance().Find(type);
        if (!info) return Fail("unknown component type \"" + type + "\"");
        const std::string field = req.value("field", std::string());
        const FieldInfo* fi = info->FindStaticField(field);
        if (!fi) return Fail(type + " has no class-wide field \"" + field + "\"");
        return AccessField(*fi, nullptr, type + "." + field, cmd == "get", req);
    }
    if (cmd == "call" || cmd == "get" || cmd == "set") {
        std::string error;
        Component* c = FindTarget(req, error);
        if (!c) return Fail(error);
        const TypeInfo* info = c->type();
        if (!info) return Fail("the component is not registered");
        if (cmd == "call") {
            const std::string op = req.value("op", std::string());
            const OpInfo* oi = info->FindOp(op);
            if (!oi) return Fail(info->name + " has no operation \"" + op + "\"");
            OpArg arg = req.contains("arg") ? ArgFromJson(req["arg"]) : OpArg{};
            if (!info->Call(*c, op, arg)) return Fail("argument does not fit " + info->name + "." + op);
            return json{{"ok", true}};
        }
        const std::string field = req.value("field", std::string());
        // An instance's own fields first, then its class's class-wide ones.
        const FieldInfo* fi = info->FindField(field);
        if (!fi) fi = info->FindStaticField(field);
        if (!fi) return Fail(info->name + " has no field \"" + field + "\"");
        return AccessField(*fi, c, info->name + "." + field, cmd == "get", req);
    }
    if (cmd == "find") {
        json list = json::array();
        std::vector<GameObject*> objs;
        if (req.contains("tag") && req["tag"].is_string())
            objs = w.scene().FindGameObjectsWithTag(req["tag"].get<std::string>());
        else if (req.contains("name") && req["name"].is_string()) {
            if (GameObject* go = w.scene().Find(req["name"].get<std::string>())) objs.push_back(go);
        } else
            return Fail("\"find\" needs a \"tag\" or a \"name\"");
        for (GameObject* go : objs)
            list.push_back(json{{"name", go->name}, {"tag", go->tag()}, {"layer", go->layer()},
                                {"position", Vec(go->transform().position())}, {"rotation", Vec(go->transform().eulerAngles())}});
        return json{{"ok", true}, {"count", list.size()}, {"objects", list}};
    }
    if (cmd == "count") {
        if (!req.contains("tag") || !req["tag"].is_string()) return Fail("\"count\" needs a \"tag\"");
        return json{{"ok", true}, {"count", w.scene().CountWithTag(req["tag"].get<std::string>())}};
    }
    if (cmd == "load") {
        if (!req.contains("index") || !req["index"].is_number_integer()) return Fail("\"load\" needs an \"index\"");
        std::string error;
        if (!w.LoadSceneNow(req["index"].get<int>(), &error)) return Fail(error);
        return json{{"ok", true}, {"scene", w.activeSceneIndex()}};
    }
    if (cmd.rfind("pref.", 0) == 0) {
        PrefStore* prefs = w.Service<PrefStore>();
        if (!prefs) return Fail("no preference store");
        const std::string key = req.value("key", std::string());
        if (cmd == "pref.keys") return json{{"ok", true}, {"keys", prefs->Keys()}};
        if (!req.contains("key") || !req["key"].is_string()) return Fail("\"" + cmd + "\" needs a \"key\"");
        if (cmd == "pref.has") return json{{"ok", true}, {"value", prefs->HasKey(key)}};
        if (cmd == "pref.delete") {
            prefs->DeleteKey(key);
            return json{{"ok", true}};
        }
        const std::string kind = req.value("kind", std::string());
        if (cmd == "pref.get") {
            if (kind == "int") return json{{"ok", true}, {"value", prefs->GetInt(key, req.value("default", 0))}};
            if (kind == "float") return json{{"ok", true}, {"value", prefs->GetFloat(key, req.value("default", 0.0f))}};
            if (kind == "string")
                return json{{"ok", true}, {"value", prefs->GetString(key, req.value("default", std::string()))}};
            // Without a kind: whatever the key holds.
            switch (prefs->KindOf(key)) {
                case PrefKind::Int: return json{{"ok", true}, {"kind", "int"}, {"value", prefs->GetInt(key)}};
                case PrefKind::Float: return json{{"ok", true}, {"kind", "float"}, {"value", prefs->GetFloat(key)}};
                case PrefKind::String: return json{{"ok", true}, {"kind", "string"}, {"value", prefs->GetString(key)}};
                default: return json{{"ok", true}, {"kind", nullptr}, {"value", nullptr}};
            }
        }
        if (cmd == "pref.set") {
            if (!req.contains("value")) return Fail("\"pref.set\" needs a \"value\"");
            const json& v = req["value"];
            bool ok = false;
            if (kind == "int" && v.is_number_integer()) ok = prefs->SetInt(key, v.get<int>());
            else if (kind == "float" && v.is_number()) ok = prefs->SetFloat(key, v.get<float>());
            else if (kind == "string" && v.is_string()) ok = prefs->SetString(key, v.get<std::string>());
            else return Fail("\"kind\" must be int, float or string and match the value");
            return ok ? json{{"ok", true}} : Fail("the store refused the write");
        }
    }
    if (cmd == "clock") {
        // {"cmd":"clock"} reads the local date-time; "set":[y,m,d,h,min,s] fixes it, "set":null frees it.
        LocalClock* clock = w.Service<LocalClock>();
        if (!clock) return Fail("no local clock");
        if (req.contains("set")) {
            const json& v = req["set"];
            if (v.is_null()) {
                clock->ClearFixed();
            } else {
                if (!v.is_array() || v.size() != 6) return Fail("\"set\" must be [year,month,day,hour,minute,second]");
                int f[6];
                for (size_t i = 0; i < 6; ++i) {
                    if (!v[i].is_number_integer()) return Fail("\"set\" entries must be integers");
                    const auto n = v[i].get<long long>();
                    if (n < -100000 || n > 100000) return Fail("\"set\" entry out of range");
                    f[i] = static_cast<int>(n);
                }
                const LocalDateTime t{f[0], f[1], f[2], f[3], f[4], f[5]};
                if (!LocalClock::IsValid(t)) return Fail("\"set\" is not a calendar date and time");
                clock->SetFixed(t);
            }
        }
        const LocalDateTime t = clock->Now();
        return json{{"ok", true}, {"now", {t.year, t.month, t.day, t.hour, t.minute, t.second}}, {"fixed", clock->IsFixed()}};
    }
    if (cmd == "quit") {
        m_quit = true;
        return json{{"ok", true}};
    }
    if (auto it = m_commands.find(cmd); it != m_commands.end()) {
        json out = it->second(req);
        if (!out.is_object()) out = json{{"value", out}};
        if (!out.contains("ok")) out["ok"] = true;
        return out;
    }
    return Fail("unknown command \"" + cmd + "\"");
}

std::string AutomationConsole::HandleLine(const std::string& line) {
    json req = json::parse(line, nullptr, false);
    json out;
    if (req.is_discarded()) {
        out = Fail("not valid JSON");
    } else {
        out = Handle(req);
        if (req.is_object() && req.contains("id")) out["id"] = req["id"];
    }
    return out.dump();
}

void AutomationConsole::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!m_quit && !m_world.quitRequested && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << HandleLine(line) << '\n' << std::flush;
    }
}

}  // namespace eng
