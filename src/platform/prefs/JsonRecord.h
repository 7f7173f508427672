#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// A JSON record; members keep the order in which they were added (or read).
using JsonValue = nlohmann::ordered_json;

/// Writer and reader of plain JSON records (objects of numbers, strings, booleans and arrays), as
/// stored in the preference store. Nothing here throws.
class JsonRecord {
public:
    /// Longest text Read accepts, in bytes.
    static constexpr size_t kMaxTextBytes = 1 << 20;
    /// Deepest nesting of arrays and objects Read accepts.
    static constexpr int kMaxDepth = 64;

    /// Compact text without spaces, e.g. {"date":[2024,3,10,9,5,41]}; invalid UTF-8 in strings becomes U+FFFD.
    static std::string Write(const JsonValue& record);

    /// Parses `text` as one JSON object; on refusal returns nothing and sets `reason` when given.
    static std::optional<JsonValue> Read(std::string_view text, std::string* reason = nullptr);

    /// Member `name` as an int when it is an integer in range.
    static std::optional<int> GetInt(const JsonValue& record, const std::string& name);
    /// Member `name` as a 64-bit integer when it is an integer in range.
    static std::optional<std::int64_t> GetInt64(const JsonValue& record, const std::string& name);
    /// Member `name` as a finite float when it is a number.
    static std::optional<float> GetFloat(const JsonValue& record, const std::string& name);
    /// Member `name` when it is a boolean.
    static std::optional<bool> GetBool(const JsonValue& record, const std::string& name);
    /// Member `name` when it is a string.
    static std::optional<std::string> GetString(const JsonValue& record, const std::string& name);
    /// Member `name` when it is an array of integers in int range.
    static std::optional<std::vector<int>> GetIntArray(const JsonValue& record, const std::string& name);
    /// Member `name` when it is an array of numbers that fit a finite float.
    static std::optional<std::vector<float>> GetFloatArray(const JsonValue& record, const std::string& name);
    /// Member `name` when it is an array of strings.
    static std::optional<std::vector<std::string>> GetStringArray(const JsonValue& record,
                                                                  const std::string& name);
};

}  // namespace eng
