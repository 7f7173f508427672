#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/app/RemoteSettings.h"

namespace eng {

/// Remote settings held in memory: empty until an online layer (or a test) fills it.
class MemoryRemoteSettings : public RemoteSettings {
public:
    /// One remote value.
    using Value = std::variant<int, float, std::string>;
    /// A complete set of remote values.
    using Values = std::map<std::string, Value>;

    int GetInt(const std::string& key, int def = 0) const override;
    float GetFloat(const std::string& key, float def = 0.0f) const override;
    std::string GetString(const std::string& key, const std::string& def = "") const override;
    bool HasKey(const std::string& key) const override;
    std::vector<std::string> Keys() const override;

    /// Sets one integer value.
    void SetInt(const std::string& key, int value);
    /// Sets one float value.
    void SetFloat(const std::string& key, float value);
    /// Sets one string value.
    void SetString(const std::string& key, const std::string& value);
    /// Removes one key.
    void Remove(const std::string& key);
    /// Replaces every value at once (a fetched document is applied all or nothing).
    void ReplaceAll(Values values);
    /// Removes every value.
    void Clear();

private:
    Values m_values;
};

}  // namespace eng
