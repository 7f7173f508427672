#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Reflect.h"

namespace eng {

/// A fixed argument given with a binding; when absent the control's own value is passed.
struct BoundArgument {
    OpArg value;
    bool set = false;
};

/// Scalars (null, bool, number, string) become the fixed argument.
template <>
struct FieldCodec<BoundArgument> {
    static Json Save(const BoundArgument& a);
    static bool Load(BoundArgument& a, const Json& j, LoadContext& ctx);
};

/// One operation bound to a control's event: a component operation named through the type registry,
/// called on the component of type `component` on `target` (the first component that has the
/// operation when `component` is empty). The pseudo component "GameObject" offers "SetActive".
///
///   {"target": {"ref": "menu"}, "component": "PauseMenu", "op": "Quality", "arg": 2}
struct UiBinding {
    Ref<GameObject> target;
    std::string component;
    std::string op;
    BoundArgument arg;

    static void Reflect(StructBuilder<UiBinding>& t) {
        t.Field("target", &UiBinding::target)
            .Field("component", &UiBinding::component)
            .Field("op", &UiBinding::op)
            .Field("arg", &UiBinding::arg);
    }
};

/// A control's event: the operations bound to it in content, then the listeners code added. Copying
/// an event (a template instance) copies the bindings, not the listeners.
class UiEvent {
public:
    using Listener = std::function<void(const OpArg&)>;

    UiEvent() = default;
    UiEvent(const UiEvent& other) : bindings(other.bindings) {}
    UiEvent& operator=(const UiEvent& other) {
        bindings = other.bindings;
        return *this;
    }

    std::vector<UiBinding> bindings;

    /// Adds a code listener; returns an id for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { m_listeners.clear(); }
    std::size_t listenerCount() const { return m_listeners.size(); }

    /// Calls every bound operation with its fixed argument or with `value`, then every listener.
    /// A binding whose target is gone, whose component or operation is unknown or whose argument does
    /// not convert is skipped, with the reason logged the first time (a dragged slider fires often).
    void Invoke(const OpArg& value = {}) const;

    /// Logs the bindings that cannot be resolved now (unknown component or operation); `where` names the
    /// control. Returns the number of bad bindings.
    int Validate(const std::string& where) const;

private:
    struct Entry {
        int id;
        Listener fn;
    };
    void Warn(const std::string& message) const;

    std::vector<Entry> m_listeners;
    int m_nextId = 1;
    mutable std::unordered_set<std::string> m_warned;
};

template <>
struct FieldCodec<UiEvent> {
    static Json Save(const UiEvent& e) { return FieldCodec<std::vector<UiBinding>>::Save(e.bindings); }
    static bool Load(UiEvent& e, const Json& j, LoadContext& ctx) {
        return FieldCodec<std::vector<UiBinding>>::Load(e.bindings, j, ctx);
    }
    static void Remap(UiEvent& e, const RemapTable& t) { FieldCodec<std::vector<UiBinding>>::Remap(e.bindings, t); }
};

}  // namespace eng
