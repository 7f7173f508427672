#pragma once

#include <array>
#include <string>
#include <utility>

#include "platform/core/Reflect.h"

namespace eng {

/// Field codec for an enum written by name in content ("sphere", "Point"); whole numbers are accepted
/// too. `Names` is a std::array of {name, value} pairs.
template <class E, auto& Names>
struct NamedEnumCodec {
    static Json Save(const E& v) {
        for (const auto& [n, e] : Names)
            if (e == v) return n;
        return static_cast<long long>(v);
    }
    static bool Load(E& v, const Json& j, LoadContext& ctx) {
        if (j.is_number_integer()) {
            const long long i = j.get<long long>();
            for (const auto& [n, e] : Names)
                if (static_cast<long long>(e) == i) return v = e, true;
        } else if (j.is_string()) {
            const std::string s = j.get<std::string>();
            for (const auto& [n, e] : Names)
                if (EqualNoCase(s, n)) return v = e, true;
        }
        std::string list;
        for (const auto& [n, e] : Names) list += (list.empty() ? "" : ", ") + std::string(n);
        ctx.Error("expected one of " + list);
        return false;
    }
    static bool EqualNoCase(const std::string& a, const char* b) {
        std::size_t i = 0;
        for (; i < a.size() && b[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return i == a.size() && !b[i];
    }
};

}  // namespace eng
