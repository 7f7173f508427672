/*
 * Drives a running World through JSON requests, one per line, and answers each non-blank line with
 * one line of JSON. Run reads the lines, HandleLine parses and guards a single request, and Handle
 * picks the action by its "cmd". Component fields and operations are reached through the type
 * registry: FindTarget finds the component, AccessField reads or writes the field. Names that
 * Handle does not answer itself go to the handlers in m_commands. A request is finished before the
 * next is read, so later requests see the effects of earlier ones.
 */
#include "platform/automation/AutomationConsole.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <istream>
#include <ostream>

#include <spdlog/spdlog.h>

#include "platform/core/LocalClock.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PrefStore.h"

namespace eng {

using nlohmann::json;

namespace {

// Shape of the refusals built here: "ok" is false and "error" holds a readable reason. A refusal
// does not end the session.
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
    // Searches the template roots alone, not their children; among roots of the same name the
    // first one wins.
    GameObject* ResolveTemplate(const std::string& name) override {
        for (GameObject* r : m_world.templates().roots())
            if (r->name == name) return r;
        Error("no template named \"" + name + "\"");
        return nullptr;
    }
    // Reports an error whatever the name is, so a write that needs a material gets a reason
    // instead of a lookup.
    MaterialPtr ResolveMaterial(const std::string& name) override {
        Error("materials cannot be set from the console (" + name + ")");
        return nullptr;
    }
    // Keeps the first message of a load; later ones do not overwrite it. AccessField quotes it in
    // its refusal.
    void Error(const std::string& message) override {
        if (error.empty()) error = message;
    }
    std::string error;

private:
    World& m_world;
};

json Vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

// Typed access to request fields: a field of the wrong type or out of range is a refusal with a
// reason, never an exception or a wrapped value.
struct Fields {
    // Held by reference, so the request must outlive this object.
    const json& req;
    std::string error;

    // An absent optional field returns true and leaves out untouched, so callers use req.contains
    // to tell absent from given. An explicit null counts as present and is refused as not a
    // string.
    bool String(const char* name, std::string& out, bool required) {
        auto it = req.find(name);
        if (it == req.end()) {
            if (required) error = std::string("needs a \"") + name + "\"";
            return !required;
        }
        // The comma expression stores the reason and then returns false; the other refusals in
        // this struct use the same form.
        if (!it->is_string()) return error = std::string("\"") + name + "\" must be a string", false;
        out = it->get<std::string>();
        return true;
    }
    // An absent field succeeds and keeps the default the caller put in out. Both bounds are
    // inclusive, and out is written only after the value has passed, so a refusal leaves the
    // default in place too.
    template <class T>
    bool Integer(const char* name, T& out, T lo, T hi) {
        auto it = req.find(name);
        if (it == req.end()) return true;
        T v{};
        if (!it->is_number() || !IntegerFromJson(*it, v) || v < lo || v > hi)
            return error = std::string("\"") + name + "\" must be a whole number from " + std::to_string(lo) +
                           " to " + std::to_string(hi),
                   false;
        out = v;
        return true;
    }
    // Works like Integer, for finite real numbers: absent keeps the default, and the bounds are
    // inclusive.
    bool Number(const char* name, double& out, double lo, double hi) {
        auto it = req.find(name);
        if (it == req.end()) return true;
        double v = 0;
        if (!FiniteFromJson(*it, v) || v < lo || v > hi)
            return error = std::string("\"") + name + "\" must be a number from " + std::to_string(lo) + " to " +
                           std::to_string(hi),
                   false;
        out = v;
        return true;
    }
};

// Shared by "time" and "step", so a client reads the clock after stepping in the same form as when
// it asks for it.
json TimeAnswer(const World& w) {
    return json{{"ok", true},        {"frame", w.time.frameCount}, {"time", w.time.time},
                {"real", w.time.realtimeSinceStartup}, {"timeScale", w.time.timeScale},
                {"fixedDeltaTime", w.time.fixedDeltaTime}};
}

// Nesting depth of a JSON text, counted on brackets outside strings; stops counting past `limit`.
int NestingDepth(const std::string& text, int limit) {
    // Mismatched brackets are not reported, as the parser rejects them later; a stray closing one
    // just cannot take depth below zero. The text {"a":[1,"]"]} gives 2, because the bracket
    // inside the string is skipped.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is consumed unseen, so \" does not end the string,
            // while in \\" the backslashes pair up and the quote does.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // Depth grows by one at a time, so the early result is limit + 1, which is enough for
            // the caller's comparison.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

}  // namespace

// Picks the component a request means, or returns null with error set. When several selectors are
// given, "single" wins over "object", and "object" over "tag". All four fields are type-checked
// first, even those that end up unused.
Component* AutomationConsole::FindTarget(const json& req, std::string& error) {
    Fields f{req};
    std::string type, single, object, tag;
    if (!f.String("component", type, false) || !f.String("single", single, false) ||
        !f.String("object", object, false) || !f.String("tag", tag, false))
        return error = f.error, nullptr;
    if (req.contains("single")) {
        auto it = m_singletons.find(single);
        if (it == m_singletons.end()) return error = "no published instance \"" + single + "\"", nullptr;
        // The entry is a function called afresh for each request, so the answer follows the
        // instance published at that moment and may be null. "component" plays no part in this
        // path.
        Component* c = it->second();
        if (!c) error = "instance \"" + it->first + "\" is not published right now";
        return c;
    }
    GameObject* go = nullptr;
    if (req.contains("object")) {
        go = m_world.scene().Find(object);
        if (!go) return error = "no active object named \"" + object + "\"", nullptr;
    } else if (req.contains("tag")) {
        go = m_world.scene().FindWithTag(tag);
        if (!go) return error = "no active object tagged \"" + tag + "\"", nullptr;
    } else {
        return error = "name the target with \"single\", \"object\" or \"tag\"", nullptr;
    }
    if (type.empty()) return error = "name the \"component\" type", nullptr;
    const TypeInfo* info = TypeRegistry::Instance().Find(type);
    if (!info) return error = "unknown component type \"" + type + "\"", nullptr;
    // Types are compared by their registry entry, not by name. When the object has several
    // components of the type, the first in its list is taken.
    for (const auto& c : go->components())
        if (c->type() == info) return c.get();
    error = "object \"" + go->name + "\" has no " + type;
    return nullptr;
}

// Common end of "get" and "set". A null record stands for a class-wide field, which needs no
// instance; what serves only to label the error. A successful "set" does not send the value back,
// so a client that wants it must issue a "get".
json AutomationConsole::AccessField(const FieldInfo& fi, Component* record, const std::string& what, bool get,
                                    const json& req) {
    if (get) return json{{"ok", true}, {"value", fi.save(record)}};
    if (!req.contains("value")) return Fail("\"set\" needs a \"value\"");
    ConsoleContext ctx(m_world);
    if (!fi.load(record, req["value"], ctx)) return Fail(what + ": " + (ctx.error.empty() ? "bad value" : ctx.error));
    return json{{"ok", true}};
}

json AutomationConsole::Handle(const json& req) {
    // The tests run in this order because indexing a const json by a key is defined only when it
    // is an object that holds the key.
    if (!req.is_object() || !req.contains("cmd") || !req["cmd"].is_string())
        return Fail("expected {\"cmd\": \"...\", ...}");
    const std::string cmd = req["cmd"].get<std::string>();
    World& w = m_world;
    Fields f{req};

    if (cmd == "step") {
        // Without fields, a step is one frame of 1/60 second. Zero frames is accepted and returns
        // the current time.
        int frames = 1;
        double dt = 1.0 / 60.0;
        if (!f.Integer("frames", frames, 0, std::numeric_limits<int>::max()) || !f.Number("dt", dt, 0.0, 10.0))
            return Fail(f.error);
        // One request runs a bounded amount of work so the console stays responsive.
        const int run = std::min(frames, m_stepFrameCap);
        w.RunFrames(run, static_cast<float>(dt));
        json out = TimeAnswer(w);
        // A capped step is still a success, so the client must look for "capped". If the cap were
        // 100, a request for 250 would run 100 and report "stepped" as 100, leaving the client to
        // ask for the other 150.
        if (run < frames) {
            out["stepped"] = run;
            out["capped"] = "at most " + std::to_string(m_stepFrameCap) + " frames per request; ran " +
                            std::to_string(run) + " of " + std::to_string(frames);
        }
        return out;
    }
    if (cmd == "time") return TimeAnswer(w);
    if ((cmd == "get" || cmd == "set") && req.contains("class")) {
        // Class-wide settings ("scenesettings.rate", "PauseMenu.gams"): no instance needed.
        if (!req["class"].is_string()) return Fail("\"class\" must be a component type name");
        const std::string type = req["class"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Instance().Find(type);
        if (!info) return Fail("unknown component type \"" + type + "\"");
        std::string field;
        if (!f.String("field", field, true)) return Fail(f.error);
        const FieldInfo* fi = info->FindStaticField(field);
        if (!fi) return Fail(type + " has no class-wide field \"" + field + "\"");
        // The null record marks a class-wide field. This branch must stay ahead of the general
        // "get" and "set" below, which would demand a target object.
        return AccessField(*fi, nullptr, type + "." + field, cmd == "get", req);
    }
    if (cmd == "call" || cmd == "get" || cmd == "set") {
        std::string error;
        Component* c = FindTarget(req, error);
        if (!c) return Fail(error);
        const TypeInfo* info = c->type();
        if (!info) return Fail("the component is not registered");
        if (cmd == "call") {
            std::string op;
            if (!f.String("op", op, true)) return Fail(f.error);
            const OpInfo* oi = info->FindOp(op);
            if (!oi) return Fail(info->name + " has no operation \"" + op + "\"");
            // Stays default-constructed when the request has no "arg"; Call then decides whether
            // the operation accepts that.
            OpArg arg;
            if (req.contains("arg") && !ArgFromJson(req["arg"], arg, error)) return Fail(error);
            if (!info->Call(*c, op, arg)) return Fail("argument does not fit " + info->name + "." + op);
            return json{{"ok", true}};
        }
        std::string field;
        if (!f.String("field", field, true)) return Fail(f.error);
        // An instance's own fields first, then its class's class-wide ones.
        const FieldInfo* fi = info->FindField(field);
        if (!fi) fi = info->FindStaticField(field);
        if (!fi) return Fail(info->name + " has no field \"" + field + "\"");
        return AccessField(*fi, c, info->name + "." + field, cmd == "get", req);
    }
    if (cmd == "find") {
        json list = json::array();
        std::vector<GameObject*> objs;
        std::string tag, name;
        if (!f.String("tag", tag, false) || !f.String("name", name, false)) return Fail(f.error);
        // "tag" wins when both are given. A tag can list many objects, a name at most one. Finding
        // nothing is a success with a count of 0, not a refusal.
        if (req.contains("tag"))
            objs = w.scene().FindGameObjectsWithTag(tag);
        else if (req.contains("name")) {
            if (GameObject* go = w.scene().Find(name)) objs.push_back(go);
        } else
            return Fail("\"find\" needs a \"tag\" or a \"name\"");
        for (GameObject* go : objs)
            list.push_back(json{{"name", go->name}, {"tag", go->tag()}, {"layer", go->layer()},
                                {"position", Vec(go->transform().position())}, {"rotation", Vec(go->transform().eulerAngles())}});
        return json{{"ok", true}, {"count", list.size()}, {"objects", list}};
    }
    if (cmd == "count") {
        std::string tag;
        if (!f.String("tag", tag, true)) return Fail("\"count\" " + f.error);
        return json{{"ok", true}, {"count", w.scene().CountWithTag(tag)}};
    }
    if (cmd == "load") {
        int index = -1;
        // Checked here because Integer treats an absent field as success, which would let the
        // starting -1 through to the load.
        if (!req.contains("index")) return Fail("\"load\" needs an \"index\"");
        if (!f.Integer("index", index, 0, std::numeric_limits<int>::max())) return Fail(f.error);
        std::string error;
        if (!w.LoadSceneNow(index, &error)) return Fail(error);
        return json{{"ok", true}, {"scene", w.activeSceneIndex()}};
    }
    // Searching from position 0 backwards makes this a prefix test: it matches "pref.get" but not
    // a name with "pref." further in.
    if (cmd.rfind("pref.", 0) == 0) {
        PrefStore* prefs = w.Service<PrefStore>();
        if (!prefs) return Fail("no preference store");
        // Answered before the key is read, since it is the one preference command here that needs
        // none.
        if (cmd == "pref.keys") return json{{"ok", true}, {"keys", prefs->Keys()}};
        std::string key, kind;
        if (!f.String("key", key, true) || !f.String("kind", kind, false)) return Fail("\"" + cmd + "\" " + f.error);
        // Writes to a store that lives in memory only succeed but end with the game: say so.
        auto written = [prefs](bool ok) {
            if (!ok) return Fail("the store refused the write");
            json out{{"ok", true}, {"persisted", prefs->IsPersistent()}};
            if (!prefs->IsPersistent()) out["warning"] = "preferences are not kept: " + prefs->NotKeptReason();
            return out;
        };
        if (cmd == "pref.has") return json{{"ok", true}, {"value", prefs->HasKey(key)}};
        if (cmd == "pref.delete") return written(prefs->DeleteKey(key));
        if (cmd == "pref.get") {
            if (kind == "int") {
                int def = 0;
                // The default must fit the requested kind, so a string default with kind "int" is
                // refused even when the key exists.
                if (!f.Integer("default", def, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
                    return Fail(f.error);
                return json{{"ok", true}, {"value", prefs->GetInt(key, def)}};
            }
            if (kind == "float") {
                double def = 0;
                // Limits the default to what a float can hold, because converting a larger double
                // to float is undefined.
                const double big = std::numeric_limits<float>::max();
                if (!f.Number("default", def, -big, big)) return Fail(f.error);
                return json{{"ok", true}, {"value", prefs->GetFloat(key, static_cast<float>(def))}};
            }
            if (kind == "string") {
                std::string def;
                if (!f.String("default", def, false)) return Fail(f.error);
                return json{{"ok", true}, {"value", prefs->GetString(key, def)}};
            }
            // The three known kinds have returned by now, so any text left is an unknown kind; an
            // empty one goes on to the lookup below.
            if (!kind.empty()) return Fail("\"kind\" must be int, float or string");
            // Without a kind: whatever the key holds.
            switch (prefs->KindOf(key)) {
                case PrefKind::Int: return json{{"ok", true}, {"kind", "int"}, {"value", prefs->GetInt(key)}};
                case PrefKind::Float: return json{{"ok", true}, {"kind", "float"}, {"value", prefs->GetFloat(key)}};
                case PrefKind::String: return json{{"ok", true}, {"kind", "string"}, {"value", prefs->GetString(key)}};
                // A key whose kind is none of the three is answered with nulls and "ok" true, so
                // the client should test "kind" rather than "ok".
                default: return json{{"ok", true}, {"kind", nullptr}, {"value", nullptr}};
            }
        }
        if (cmd == "pref.set") {
            if (!req.contains("value")) return Fail("\"pref.set\" needs a \"value\"");
            // The kind is never inferred from the JSON value: 1 could be meant as an int or a
            // float, so a missing "kind" is refused at the end of this block like an unknown one.
            const json& v = req["value"];
            if (kind == "int") {
                int i = 0;
                if (!v.is_number() || !IntegerFromJson(v, i))
                    return Fail("an int value must be a whole number from -2147483648 to 2147483647");
                return written(prefs->SetInt(key, i));
            }
            if (kind == "float") {
                float x = 0;
                if (!FiniteFromJson(v, x)) return Fail("a float value must be a finite number within float range");
                return written(prefs->SetFloat(key, x));
            }
            if (kind == "string") {
                if (!v.is_string()) return Fail("a string value must be a string");
                return written(prefs->SetString(key, v.get<std::string>()));
            }
            return Fail("\"kind\" must be int, float or string");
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
                // Inside this block the name f means the six date parts and hides the request's
                // Fields object.
                int f[6];
                for (size_t i = 0; i < 6; ++i) {
                    long long n = 0;
                    if (!v[i].is_number_integer() || !IntegerFromJson(v[i], n)) return Fail("\"set\" entries must be integers");
                    // Bounds the 64-bit value before it is narrowed, so the cast to int cannot
                    // change it. Whether the parts form a real date is left to IsValid: a day of
                    // 30 in month 2 passes here.
                    if (n < -100000 || n > 100000) return Fail("\"set\" entry out of range");
                    f[i] = static_cast<int>(n);
                }
                const LocalDateTime t{f[0], f[1], f[2], f[3], f[4], f[5]};
                if (!LocalClock::IsValid(t)) return Fail("\"set\" is not a calendar date and time");
                // Reached only once all six entries have passed, so a bad request leaves the
                // clock's setting as it was.
                clock->SetFixed(t);
            }
        }
        // Read after any change, so the answer to a "set" already shows its effect.
        const LocalDateTime t = clock->Now();
        return json{{"ok", true}, {"now", {t.year, t.month, t.day, t.hour, t.minute, t.second}}, {"fixed", clock->IsFixed()}};
    }
    if (cmd == "quit") {
        // Only raises the flag. The answer to this request is still written, and Run stops before
        // reading another line.
        m_quit = true;
        return json{{"ok", true}};
    }
    // Looked up last, so a registered command cannot replace a built-in one such as "step" or
    // "quit".
    if (auto it = m_commands.find(cmd); it != m_commands.end()) {
        json out = it->second(req);
        // A handler may return a bare value: 5 becomes {"value": 5, "ok": true}. An "ok" that the
        // handler set itself is kept, which is how it reports its own failure.
        if (!out.is_object()) out = json{{"value", out}};
        if (!out.contains("ok")) out["ok"] = true;
        return out;
    }
    return Fail("unknown command \"" + cmd + "\"");
}

std::string AutomationConsole::HandleLine(const std::string& line) {
    json out;
    // Measured on the text before parsing, so no deeper value is ever built. That bounds the work
    // that recurses once per level, such as writing an echoed "id" back out.
    if (NestingDepth(line, kMaxDepth) > kMaxDepth) {
        out = Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    } else if (json req = json::parse(line, nullptr, false); req.is_discarded()) {
        // With exceptions turned off, parse marks bad text as discarded instead of throwing.
        out = Fail("not valid JSON");
    } else {
        // The handlers check what they read; this is the last guard so that no request ends the
        // console (a command added later, or an extension, may read a field unchecked).
        try {
            out = Handle(req);
        } catch (const std::exception& e) {
            out = Fail(std::string("request not understood: ") + e.what());
        }
        // Copied back whatever its type, on refusals as well, so a client can match answers to
        // requests. It replaces an "id" set by the handler. Text that did not parse has none to
        // return.
        if (req.is_object() && req.contains("id")) out["id"] = req["id"];
    }
    // Strings read from the request are echoed; invalid UTF-8 in them is replaced, not thrown on.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Serves requests until the input ends, the output fails or a quit is requested, by command or by
// the world itself during a step. Both flags are tested before getline, so the loop does not wait
// for another line after a quit.
void AutomationConsole::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!m_quit && !m_world.quitRequested && std::getline(in, line)) {
        // Blank lines get no answer, so a client must not count them. The \r covers empty lines
        // ending in CRLF.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Flushed after each answer, because a client may wait for it before sending its next
        // request.
        out << HandleLine(line) << '\n' << std::flush;
        // Tested after the flush, when a failed write shows in the stream state. The separate flag
        // distinguishes this ending from a requested quit.
        if (!out) {
            spdlog::warn("automation: standard output was closed; ending the session");
            m_outputLost = true;
            break;
        }
    }
}

}  // namespace eng
