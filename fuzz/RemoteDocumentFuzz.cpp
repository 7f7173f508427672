// Feeds arbitrary text to the remote-settings document reader and every string value it accepts to the
// outreach panels' field rules. An accepted document must hold only values of the three kinds within
// their limits, and a refused one must leave nothing behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "outreach/OutreachRules.h"
#include "platform/online/RemoteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    eng::MemoryRemoteSettings::Values values;
    std::string why;
    if (!eng::RemoteDocument::Parse(in, values, why)) {
        if (!values.empty() || why.empty()) __builtin_trap();
        return 0;
    }
    if (values.size() > eng::RemoteDocument::kMaxKeys) __builtin_trap();
    for (const auto& [key, value] : values) {
        if (key.empty() || key.size() > eng::RemoteDocument::kMaxKeyBytes) __builtin_trap();
        if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) __builtin_trap();
        if (const std::string* s = std::get_if<std::string>(&value)) {
            if (s->size() > eng::RemoteDocument::kMaxStringBytes) __builtin_trap();
            for (char sep : {'/', '|'}) {
                const auto fields = OutreachRules::Split(*s, sep);
                std::size_t joined = fields.size() - 1;
                for (const auto& f : fields) {
                    joined += f.size();
                    (void)OutreachRules::ParseInt(f);
                }
                if (joined != s->size()) __builtin_trap();
            }
        }
    }
    return 0;
}
