/*
 * Answers typed lookups from a sorted map of variants, which the setters and ReplaceAll fill. A
 * lookup never throws for a missing key or a value of another type but returns the caller's
 * default.
 */
#include "platform/app/MemoryRemoteSettings.h"

namespace eng {

// No conversion from float takes place: a stored 2.0f gives def here, while GetFloat turns a
// stored integer 2 into 2.0f.
int MemoryRemoteSettings::GetInt(const std::string& key, int def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float MemoryRemoteSettings::GetFloat(const std::string& key, float def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    if (const float* f = std::get_if<float>(&it->second)) return *f;
    // A remote document writes 2 and 2.0 alike; both are numbers to a float lookup.
    if (const int* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return def;
}

std::string MemoryRemoteSettings::GetString(const std::string& key, const std::string& def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

// Looks at the key alone, so it can be true while a getter of another type still returns its
// default.
bool MemoryRemoteSettings::HasKey(const std::string& key) const { return m_values.count(key) != 0; }

std::vector<std::string> MemoryRemoteSettings::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_values.size());
    for (const auto& [key, value] : m_values) keys.push_back(key);
    return keys;
}

// The setters overwrite an existing value together with its type: after SetString on an integer
// key, GetInt returns its default.
void MemoryRemoteSettings::SetInt(const std::string& key, int value) { m_values[key] = value; }
void MemoryRemoteSettings::SetFloat(const std::string& key, float value) { m_values[key] = value; }
void MemoryRemoteSettings::SetString(const std::string& key, const std::string& value) { m_values[key] = value; }
void MemoryRemoteSettings::Remove(const std::string& key) { m_values.erase(key); }
void MemoryRemoteSettings::ReplaceAll(Values values) { m_values = std::move(values); }
void MemoryRemoteSettings::Clear() { m_values.clear(); }

}  // namespace eng
