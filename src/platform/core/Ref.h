#pragma once

#include <cassert>
#include <functional>

#include "platform/core/Object.h"

namespace eng {

/// A generation-checked handle to a scene object or component. It reads as empty once its target has
/// been removed (removal takes effect at the end of the frame), which is the test for "still exists".
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_handle(target ? static_cast<const Object*>(target)->handle() : Handle{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The target, or null when it no longer exists.
    T* Get() const { return static_cast<T*>(Object::Resolve(m_handle)); }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* t = Get();
        assert(t && "dereferenced a Ref whose target no longer exists");
        return t;
    }
    T& operator*() const { return *operator->(); }

    Handle handle() const { return m_handle; }
    void Reset() { m_handle = Handle{}; }
    bool operator==(const Ref& other) const { return m_handle == other.m_handle; }
    bool operator==(const T* other) const { return Get() == other; }

private:
    Handle m_handle;
};

}  // namespace eng
