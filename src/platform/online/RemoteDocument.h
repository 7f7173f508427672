#pragma once

#include <string>
#include <string_view>

#include "platform/app/MemoryRemoteSettings.h"

namespace eng {

/// The remote-settings document: one flat JSON object of key → value, where a value is an integer (32-bit),
/// a number (finite, within float range) or a string. Anything else makes the whole document unusable, so a
/// damaged or partial document never changes a single setting.
class RemoteDocument {
public:
    /// Largest document accepted, in bytes.
    static constexpr size_t kMaxBytes = 256 * 1024;
    /// Most keys accepted.
    static constexpr size_t kMaxKeys = 1024;
    /// Longest key, in bytes.
    static constexpr size_t kMaxKeyBytes = 128;
    /// Longest string value, in bytes.
    static constexpr size_t kMaxStringBytes = 16 * 1024;

    /// Parses `text` into `out` (replacing its contents); false with `reason` when the document is refused,
    /// and then `out` is left empty. Never throws.
    static bool Parse(std::string_view text, MemoryRemoteSettings::Values& out, std::string& reason);
};

}  // namespace eng
