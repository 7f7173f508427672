#pragma once

#include <string>
#include <vector>

namespace eng {

/// Read access to the remotely configured settings. A key the service does not hold yields the default.
class RemoteSettings {
public:
    virtual ~RemoteSettings() = default;

    /// Integer under `key`, or `def` when absent or not an integer.
    virtual int GetInt(const std::string& key, int def = 0) const = 0;
    /// Number under `key` (integers included), or `def` when absent or not a number.
    virtual float GetFloat(const std::string& key, float def = 0.0f) const = 0;
    /// String under `key`, or `def` when absent or not a string.
    virtual std::string GetString(const std::string& key, const std::string& def = "") const = 0;
    /// True when the service holds `key`.
    virtual bool HasKey(const std::string& key) const = 0;
    /// Every key held, sorted.
    virtual std::vector<std::string> Keys() const = 0;
};

}  // namespace eng
