#pragma once

#include <utility>

namespace eng {

/// Run-time state kept inside a component that copying must not carry over: a copy (a template
/// instance) starts from a default value. Everything else behaves like a plain T.
template <class T>
class Transient {
public:
    Transient() = default;
    Transient(const Transient&) {}
    Transient& operator=(const Transient&) { return *this; }
    T& operator*() { return m_value; }
    const T& operator*() const { return m_value; }
    T* operator->() { return &m_value; }
    const T* operator->() const { return &m_value; }

private:
    T m_value{};
};

}  // namespace eng
