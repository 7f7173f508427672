/*
 * Runs what is attached to a control's event: first the bindings, which name a target object, a
 * component and an operation, then the listeners added in code. Invoke looks up each binding anew
 * on every call, and one that cannot be carried out is warned about and skipped without stopping
 * the rest. Validate makes similar lookups without calling anything. The codec at the top converts
 * a binding's fixed argument to and from JSON.
 */
#include "platform/ui/UiEvent.h"

#include <spdlog/spdlog.h>

namespace eng {

Json FieldCodec<BoundArgument>::Save(const BoundArgument& a) {
    if (!a.set) return nullptr;
    return std::visit(
        [](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return nullptr;
            else
                return v;
        },
        a.value);
}

bool FieldCodec<BoundArgument>::Load(BoundArgument& a, const Json& j, LoadContext& ctx) {
    // Both checks come before the first write, so a refused value leaves the argument as it was.
    if (j.is_object() || j.is_array()) {
        ctx.Error("expected a bool, number, string or null as the bound argument");
        return false;
    }
    if (j.is_number_float() && !std::isfinite(j.get<double>())) {
        ctx.Error("expected a finite number as the bound argument");
        return false;
    }
    a.value = ArgFromJson(j);
    a.set = true;
    return true;
}

namespace {

// Finds the component a binding names on `go`, or null.
Component* FindBoundComponent(GameObject& go, const UiBinding& b) {
    // Takes the first match in component order. With no component name, that is the first one
    // offering the operation; with a name, the operation itself is not checked here. Components
    // without type information are passed over, so callers can use type() on the result.
    for (const auto& c : go.components()) {
        if (c->removed()) continue;
        const TypeInfo* t = c->type();
        if (!t) continue;
        if (b.component.empty() ? t->FindOp(b.op) != nullptr : t->name == b.component) return c.get();
    }
    return nullptr;
}

bool IsGameObjectOp(const UiBinding& b) { return b.component == "GameObject"; }

std::string Describe(const UiBinding& b) {
    return (b.component.empty() ? std::string("?") : b.component) + "." + b.op;
}

}  // namespace

int UiEvent::AddListener(Listener listener) {
    // Ids count up and are not handed out again after a removal, so an old id does not hit a newer
    // listener.
    const int id = m_nextId++;
    m_listeners.push_back(Entry{id, std::move(listener)});
    return id;
}

void UiEvent::RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

void UiEvent::Warn(const std::string& message) const {
    // The insert succeeds only for a new message, so an event that fires often logs each problem
    // once.
    if (m_warned.insert(message).second) spdlog::warn("{}", message);
}

void UiEvent::Invoke(const OpArg& value) const {
    // Handlers may change this event (or the control that owns it): work on copies.
    const std::vector<UiBinding> bound = bindings;
    for (const UiBinding& b : bound) {
        // A fixed argument replaces the event's value: a binding set to false passes false even
        // when a toggle reports true.
        const OpArg& arg = b.arg.set ? b.arg.value : value;
        // Resolved inside the loop because an earlier binding may have destroyed this target.
        GameObject* go = b.target.Get();
        if (!go) {
            Warn("ui: binding " + Describe(b) + " skipped: its target object no longer exists");
            continue;
        }
        // The object itself is not in its component list, so it is handled before the search.
        if (IsGameObjectOp(b)) {
            OpArg on;
            if (b.op == "SetActive" && CoerceArg(arg, ArgKind::Bool, on))
                go->SetActive(std::get<bool>(on));
            else
                Warn("ui: binding GameObject." + b.op + " on '" + go->name + "' refused (only SetActive with a bool)");
            continue;
        }
        Component* c = FindBoundComponent(*go, b);
        if (!c) {
            Warn("ui: binding " + Describe(b) + " skipped: '" + go->name + "' has no such component");
            continue;
        }
        if (!c->type()->Call(*c, b.op, arg))
            Warn("ui: binding " + Describe(b) + " on '" + go->name + "' refused: unknown operation or unconvertible argument");
    }
    // Copied after the bindings have run, so listeners they add or remove count already. A change
    // made by a listener takes effect at the next Invoke.
    const std::vector<Entry> listeners = m_listeners;
    for (const Entry& e : listeners) e.fn(value);
}

// Returns the number of faulty bindings, each counted once. Arguments are not checked, and unlike
// Warn it logs again on every call.
int UiEvent::Validate(const std::string& where) const {
    int bad = 0;
    for (const UiBinding& b : bindings) {
        GameObject* go = b.target.Get();
        if (!go) {
            spdlog::warn("ui: {}: binding {} has no target", where, Describe(b));
            ++bad;
            continue;
        }
        if (IsGameObjectOp(b)) {
            if (b.op != "SetActive") {
                spdlog::warn("ui: {}: GameObject has no operation '{}'", where, b.op);
                ++bad;
            }
            continue;
        }
        Component* c = FindBoundComponent(*go, b);
        if (!c) {
            spdlog::warn("ui: {}: '{}' has no component for binding {}", where, go->name, Describe(b));
            ++bad;
        } else if (!c->type()->FindOp(b.op)) {
            spdlog::warn("ui: {}: {} has no operation '{}'", where, c->type()->name, b.op);
            ++bad;
        }
    }
    return bad;
}

}  // namespace eng
