#pragma once

#include <string>

#include "sfx/Signal.h"

namespace sfx {

/// Writes signals as 16-bit PCM RIFF/WAVE files.
class WavWriter {
public:
    /// Rounds to 16 bits (values beyond ±1 are clamped) and writes `path`; false with `error` set on failure.
    static bool Write(const Signal& signal, const std::string& path, std::string& error);
};

}  // namespace sfx
