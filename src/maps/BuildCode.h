#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "maps/SavedMap.h"

/// Build codes: a build's box positions and materials as one line of text that survives a chat
/// message, so players can share builds. A code is "RBLD" + version digit + "-" + URL-safe base64
/// (no padding) of: the box count, each box's move from the previous box (one byte for a move of at
/// most 2 on every axis, else a marker byte and three zigzag varints), the materials as runs (length,
/// index), and a CRC-32 of the version tag and all of that. Blanks anywhere in a pasted code are
/// ignored; anything else that is off refuses the code.
namespace BuildCode {

/// The tag that starts every code of the current version.
inline constexpr std::string_view kPrefix = "RBLD1-";
/// Longer pasted text is refused before it is decoded.
inline constexpr std::size_t kMaxTextLength = 400000;

/// The code of `boxes`; every box must hold coordinates within ±SavedMap::kMaxCoord and a material
/// index of 0 or more.
std::string Encode(const std::vector<SavedMap::Box>& boxes);

enum class Error {
    None,
    Empty,      ///< nothing but blanks
    Foreign,    ///< not a build code at all
    Version,    ///< a build code of another version
    Damaged,    ///< bad characters, truncated, or the checksum does not match
    TooLarge,   ///< more boxes or larger coordinates than a slot may hold
    Materials,  ///< a material index outside the catalogue
};

struct DecodeResult {
    Error error = Error::None;
    /// A sentence for the player (empty on success): the string table's base text, with "{0}", "{1}"
    /// marks for `args`.
    std::string message;
    std::vector<std::string> args;
    std::vector<SavedMap::Box> boxes;
    bool ok() const { return error == Error::None; }
    /// The message in English with the values filled in.
    std::string Sentence() const;
};

/// Decodes a pasted code against a catalogue of `materialCount` materials. Nothing is returned in
/// `boxes` unless the whole code checks out.
DecodeResult Decode(std::string_view text, int materialCount);

/// CRC-32 (the common reflected 0xEDB88320 polynomial).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace BuildCode
