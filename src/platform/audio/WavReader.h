#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace eng {

/// Reads RIFF/WAVE files holding 16-bit PCM, mono or stereo (plain PCM or the extensible header with
/// a PCM sub-format). Anything else is refused with a reason; unknown chunks are skipped.
class WavReader {
public:
    /// Largest file accepted, in bytes (about 25 minutes of stereo at 48 kHz).
    static constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;

    /// Decodes `bytes` into `out` (name untouched). False with `error` set on bad data; `out` is then
    /// left unchanged.
    static bool Decode(std::span<const std::uint8_t> bytes, AudioClip& out, std::string& error);
    /// Reads and decodes the file at `path`; the clip's name becomes the file's stem.
    static bool Load(const std::string& path, AudioClip& out, std::string& error);
};

}  // namespace eng
