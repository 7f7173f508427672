/*
 * Looks up registered component classes and their fields and operations by name, and converts
 * loosely typed values to what those expect. An operation's argument goes from JSON through
 * ArgFromJson into an OpArg, then TypeInfo::Call finds the operation and CoerceArg fits the
 * argument to its kind before it runs. The codec at the end saves and loads object references,
 * leaving name resolution to the LoadContext. Failures come back as null or false rather than as
 * exceptions.
 */
#include "platform/core/Reflect.h"

#include <charconv>

namespace eng {

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

// Null for an unknown name. The entry is held by unique_ptr, so adding more classes does not move
// it.
const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

// The order is that of a hash map, so callers must not rely on it.
std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : m_byName) out.push_back(t.get());
    return out;
}

// Takes the first match, whereas FindField takes the last.
const FieldInfo* TypeInfo::FindStaticField(const std::string& n) const {
    for (const FieldInfo& f : staticFields)
        if (f.name == n) return &f;
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    // Later declarations win, so a derived class can shadow an inherited field.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (it->name == n) return &*it;
    return nullptr;
}

// Searches from the back, so an operation declared after Inherit hides the base's one of the same
// name.
const OpInfo* TypeInfo::FindOp(const std::string& n) const {
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
        if (it->name == n) return &*it;
    return nullptr;
}

// Converting first matters: the wrappers made by TypeBuilder::Op read the argument with std::get,
// which throws on another alternative. When this returns false, nothing has run.
bool TypeInfo::Call(Component& c, const std::string& op, const OpArg& arg) const {
    const OpInfo* info = FindOp(op);
    if (!info) return false;
    OpArg converted;
    if (!CoerceArg(arg, info->arg, converted)) return false;
    info->call(c, converted);
    return true;
}

bool CoerceArg(const OpArg& in, ArgKind kind, OpArg& out) {
    switch (kind) {
        case ArgKind::None: out = std::monostate{}; return true;
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&in)) return out = *b, true;
            if (auto* i = std::get_if<int>(&in)) return out = (*i != 0), true;
            if (auto* f = std::get_if<float>(&in)) return out = (*f != 0.0f), true;
            if (auto* s = std::get_if<std::string>(&in)) {
                // Only these exact spellings count; "True" or "yes" is refused.
                if (*s == "true" || *s == "1") return out = true, true;
                if (*s == "false" || *s == "0") return out = false, true;
            }
            return false;
        case ArgKind::Int:
            if (auto* i = std::get_if<int>(&in)) return out = *i, true;
            if (auto* b = std::get_if<bool>(&in)) return out = (*b ? 1 : 0), true;
            // The lower bound is the next float below -2^31, so -2147483648.0f itself still
            // passes; -2.9 gives -2.
            if (auto* f = std::get_if<float>(&in)) {
                // Truncates toward zero; values outside int are refused (the cast would be undefined).
                if (!std::isfinite(*f) || *f <= -2147483904.0f || *f >= 2147483648.0f) return false;
                return out = static_cast<int>(*f), true;
            }
            if (auto* s = std::get_if<std::string>(&in)) {
                int v = 0;
                auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
                // The whole text must be a number: "12" passes, while "", " 12", "12px" and "2.5"
                // are refused.
                if (ec != std::errc() || p != s->data() + s->size()) return false;
                return out = v, true;
            }
            return false;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&in)) return out = *f, true;
            // Above 2^24 this may round: 16777217 becomes 16777216.
            if (auto* i = std::get_if<int>(&in)) return out = static_cast<float>(*i), true;
            if (auto* b = std::get_if<bool>(&in)) return out = (*b ? 1.0f : 0.0f), true;
            if (auto* s = std::get_if<std::string>(&in)) {
                float v = 0;
                auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
                // from_chars also parses "inf" and "nan", hence the finite check.
                if (ec != std::errc() || p != s->data() + s->size() || !std::isfinite(v)) return false;
                return out = v, true;
            }
            return false;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&in)) return out = *s, true;
            if (auto* i = std::get_if<int>(&in)) return out = std::to_string(*i), true;
            // to_string writes six decimals, so 0.5 becomes "0.500000".
            if (auto* f = std::get_if<float>(&in)) return out = std::to_string(*f), true;
            if (auto* b = std::get_if<bool>(&in)) return out = std::string(*b ? "true" : "false"), true;
            // Only the empty argument gets here, so conversion to a string never fails.
            return out = std::string(), true;
    }
    return false;
}

bool ArgFromJson(const Json& j, OpArg& out, std::string& error) {
    if (j.is_null()) return out = std::monostate{}, true;
    if (j.is_boolean()) return out = j.get<bool>(), true;
    // Must come before is_number, which is also true for integers: 3 becomes an int, 3.0 a float.
    if (j.is_number_integer()) {
        int i = 0;
        if (!IntegerFromJson(j, i)) return error = "integer argument outside -2147483648..2147483647", false;
        return out = i, true;
    }
    if (j.is_number()) {
        float f = 0;
        if (!FiniteFromJson(j, f)) return error = "number argument not finite or outside float range", false;
        return out = f, true;
    }
    if (j.is_string()) return out = j.get<std::string>(), true;
    return error = "argument must be null, a boolean, a number or a string", false;
}

// Drops the error text, so a refused value looks the same as JSON null.
OpArg ArgFromJson(const Json& j) {
    OpArg out;
    std::string error;
    return ArgFromJson(j, out, error) ? out : OpArg{};
}

// An empty reference and one whose target is gone both save as null.
Json FieldCodec<Ref<GameObject>>::Save(const Ref<GameObject>& r) {
    GameObject* go = r.Get();
    if (!go) return nullptr;
    return Json{{"object", go->name}};
}

bool FieldCodec<Ref<GameObject>>::Load(Ref<GameObject>& r, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        r = nullptr;
        return true;
    }
    // A reference that does not resolve leaves the field as it was.
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
        GameObject* go = ctx.ResolveLocal(j["ref"].get<std::string>());
        if (go) r = go;
        return go != nullptr;
    }
    if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
        GameObject* go = ctx.ResolveTemplate(j["template"].get<std::string>());
        if (go) r = go;
        return go != nullptr;
    }
    // Also reached by an object with extra keys, such as both "ref" and "template".
    ctx.Error(R"(expected null, {"ref": "<id>"} or {"template": "<name>"})");
    return false;
}

}  // namespace eng
