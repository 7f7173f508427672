/*
 * Writes JSON records as text and reads them back, treating the input as possibly malformed. Read
 * checks size, then nesting, then syntax, then that the top level is an object, and reports the
 * first failure as a reason. The getters work on the resulting value: Member finds the field and a
 * strict converter checks its type and range. A missing field, a wrong type and an unrepresentable
 * number all come back as nullopt, so callers need just one fallback.
 */
#include "platform/prefs/JsonRecord.h"

#include <cmath>
#include <limits>

namespace eng {

namespace {

// Nesting depth of the text, counted outside strings, so that hostile input is refused before the
// parser builds it.
int NestingDepth(std::string_view text) {
    // The text [{"a":[1]}] gives 3, while brackets inside a string add nothing. Matching of
    // bracket kinds is left to the parser.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The pointer refers into the record, so it must not outlive it or be kept across changes to it.
const JsonValue* Member(const JsonValue& record, const std::string& name) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(name);
    return it == record.end() ? nullptr : &*it;
}

std::optional<std::int64_t> AsInt64(const JsonValue& v) {
    // Must come first, because is_number_integer is also true for unsigned values:
    // 18446744073709551615 would otherwise be converted to -1.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    // A number written as 1.0 is stored as floating point and is refused, not rounded.
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

std::optional<int> AsInt(const JsonValue& v) {
    auto i = AsInt64(v);
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*i);
}

std::optional<float> AsFloat(const JsonValue& v) {
    if (!v.is_number()) return std::nullopt;
    // Integers are accepted too. A value such as 1e39 fits a double but becomes infinite as a
    // float, which the next check refuses.
    const float f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

// One element that does not convert rejects the whole array, so positions never shift. An empty
// array gives an empty vector, which differs from nullopt.
template <typename T, typename F>
std::optional<std::vector<T>> AsArray(const JsonValue* v, F&& convert) {
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(v->size());
    for (const auto& item : *v) {
        auto x = convert(item);
        if (!x) return std::nullopt;
        out.push_back(std::move(*x));
    }
    return out;
}

}  // namespace

std::string JsonRecord::Write(const JsonValue& record) {
    // The -1 gives compact output on one line. Invalid UTF-8 in a string is replaced with U+FFFD,
    // where the default handler would throw.
    return record.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

std::optional<JsonValue> JsonRecord::Read(std::string_view text, std::string* reason) {
    auto refuse = [&](std::string why) -> std::optional<JsonValue> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    // Checked before the nesting scan, which has to walk the whole text.
    if (text.size() > kMaxTextBytes) return refuse("text longer than " + std::to_string(kMaxTextBytes) + " bytes");
    // A depth of exactly kMaxDepth is still accepted.
    if (NestingDepth(text) > kMaxDepth) return refuse("nested deeper than " + std::to_string(kMaxDepth));
    JsonValue value;
    try {
        value = JsonValue::parse(text.begin(), text.end());
    } catch (const JsonValue::exception& e) {
        return refuse(e.what());
    }
    // Arrays, strings and bare numbers are valid JSON but not records.
    if (!value.is_object()) return refuse(std::string("not an object but ") + value.type_name());
    // Clears what an earlier failed call may have left in the caller's string.
    if (reason) reason->clear();
    return value;
}

std::optional<int> JsonRecord::GetInt(const JsonValue& record, const std::string& name) {
    const JsonValue* v = Member(record, name);
    return v ? AsInt(*v) : std::nullopt;
}

std::optional<std::int64_t> JsonRecord::GetInt64(const JsonValue& record, const std::string& name) {
    const JsonValue* v = Member(record, name);
    return v ? AsInt64(*v) : std::nullopt;
}

std::optional<float> JsonRecord::GetFloat(const JsonValue& record, const std::string& name) {
    const JsonValue* v = Member(record, name);
    return v ? AsFloat(*v) : std::nullopt;
}

std::optional<bool> JsonRecord::GetBool(const JsonValue& record, const std::string& name) {
    const JsonValue* v = Member(record, name);
    // Numbers and strings are not taken as booleans: 1 and "true" both give nullopt.
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> JsonRecord::GetString(const JsonValue& record, const std::string& name) {
    const JsonValue* v = Member(record, name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::vector<int>> JsonRecord::GetIntArray(const JsonValue& record, const std::string& name) {
    return AsArray<int>(Member(record, name), AsInt);
}

std::optional<std::vector<float>> JsonRecord::GetFloatArray(const JsonValue& record, const std::string& name) {
    return AsArray<float>(Member(record, name), AsFloat);
}

std::optional<std::vector<std::string>> JsonRecord::GetStringArray(const JsonValue& record,
                                                                   const std::string& name) {
    // Elements are not turned into text, so ["a", 1] gives nullopt.
    return AsArray<std::string>(Member(record, name), [](const JsonValue& v) -> std::optional<std::string> {
        if (!v.is_string()) return std::nullopt;
        return v.get<std::string>();
    });
}

}  // namespace eng
