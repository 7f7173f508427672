/*
 * Packs a list of boxes into bytes, spells them as text, and does the reverse for pasted text. The
 * byte layout is written out twice, once in Encode and once in Decode, so a change to one must be
 * made in the other or existing codes stop reading. Decode checks from the outside in: text
 * length, tag, characters, checksum, then the contents, and the first mismatch decides which error
 * comes back.
 */
#include "maps/BuildCode.h"

#include <array>
#include <cstdlib>
#include <cstdint>

namespace BuildCode {
namespace {

// Step bytes 0..124 are a move of -2..2 on each axis; this one is followed by three zigzag varints.
constexpr std::uint8_t kFarStep = 125;

// A character's position is its six-bit value; Sextet holds the same mapping as arithmetic and
// must agree.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Writes seven bits per byte, lowest first, with the high bit set on every byte but the last. 300
// becomes 0xAC 0x02, and 0 still takes one byte.
void PutVarint(std::string& out, std::uint32_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Moves the sign to the lowest bit so that small negative moves stay short as varints: -1 gives 1,
// 1 gives 2, -3 gives 5.
std::uint32_t ZigZag(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
// The bracket is 0 for an even `v` and all ones for an odd one, so 5 gives 2 with its bits
// flipped, which is -3.
std::int32_t UnZigZag(std::uint32_t v) { return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1)); }

// Reads from `in` at `pos`; false when the bytes run out or the value takes more than five bytes.
bool GetVarint(std::string_view in, std::size_t& pos, std::uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= in.size()) return false;
        const auto b = static_cast<std::uint8_t>(in[pos++]);
        // The fifth byte supplies bits 28 to 31, so its upper four bits must be clear. This
        // refuses values beyond 32 bits and a request for a sixth byte.
        if (shift == 28 && (b & 0xF0)) return false;
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

std::string Base64Url(std::string_view bytes) {
    std::string out;
    // The exact length without padding, rounded up: one byte gives 2 characters, two give 3, three
    // give 4.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 | static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // Eight bits fill one character and a third of the next. The low four bits of the second
        // character stay zero, which FromBase64Url insists on.
        const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
    } else if (rest == 2) {
        const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

// Gives -1 for everything outside the alphabet, which includes '=', '+' and '/' of ordinary
// base64.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// Strict: unused low bits of the last character must be zero, so every code has one spelling and a
// changed last character never decodes to the same bytes.
bool FromBase64Url(std::string_view text, std::string& out) {
    // One character over a multiple of four would carry six bits, too few for a byte, so no
    // encoder output has that length.
    if (text.size() % 4 == 1) return false;
    out.clear();
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int s = Sextet(c);
        if (s < 0) return false;
        // Old bits fall off the top of `acc`; that loses nothing, because just the lowest `bits`
        // bits are still unread.
        acc = (acc << 6) | static_cast<std::uint32_t>(s);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // What remains is 4 bits after two odd characters, 2 after three and none after a full group,
    // where the mask is 0 and the test passes.
    return (acc & ((1u << bits) - 1)) == 0;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Starts from a new result, so boxes already decoded before a failure are not handed back.
DecodeResult Fail(Error e, std::string message, std::vector<std::string> args = {}) {
    DecodeResult r;
    r.error = e;
    r.message = std::move(message);
    r.args = std::move(args);
    return r;
}

}  // namespace

std::string DecodeResult::Sentence() const {
    std::string out = message;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Built up in steps: GCC 12 at -O3 takes the one-expression form for an overlapping copy.
        std::string mark = "{";
        mark += std::to_string(i);
        mark += '}';
        // The search resumes behind the inserted text, so an argument that contains its own mark
        // cannot be replaced forever.
        for (std::size_t p = out.find(mark); p != std::string::npos; p = out.find(mark, p + args[i].size()))
            out.replace(p, mark.size(), args[i]);
    }
    return out;
}

// The inversion at entry and exit makes calls chain: passing the checksum of A as `crc` for B
// gives the checksum of A followed by B. Encode and Decode use this to cover the tag without
// copying it.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// An empty list still gives a valid code: one byte for the count and four for the checksum.
std::string Encode(const std::vector<SavedMap::Box>& boxes) {
    std::string payload;
    payload.reserve(boxes.size() * 4 + 16);
    PutVarint(payload, static_cast<std::uint32_t>(boxes.size()));
    // The first box is stored as a move from the origin; Decode must start from the same point.
    int px = 0, py = 0, pz = 0;
    for (const SavedMap::Box& b : boxes) {
        const int dx = b.x - px, dy = b.y - py, dz = b.z - pz;
        // Five choices per axis make the values 0 to 124. No move at all is 2 + 10 + 50 = 62, and
        // a move of 2 along x is 64.
        if (std::abs(dx) <= 2 && std::abs(dy) <= 2 && std::abs(dz) <= 2) {
            // A step to a neighbouring cell, the usual case, takes one byte.
            payload += static_cast<char>((dx + 2) + 5 * (dy + 2) + 25 * (dz + 2));
        } else {
            payload += static_cast<char>(kFarStep);
            PutVarint(payload, ZigZag(dx));
            PutVarint(payload, ZigZag(dy));
            PutVarint(payload, ZigZag(dz));
        }
        px = b.x, py = b.y, pz = b.z;
    }
    // Materials 3, 3, 3, 1 become the pairs (3, 3) and (1, 1). The number of runs is not stored,
    // since their lengths must add up to the box count.
    for (std::size_t i = 0; i < boxes.size();) {
        std::size_t j = i + 1;
        while (j < boxes.size() && boxes[j].mat == boxes[i].mat) ++j;
        PutVarint(payload, static_cast<std::uint32_t>(j - i));
        PutVarint(payload, static_cast<std::uint32_t>(boxes[i].mat));
        i = j;
    }
    const std::uint32_t crc = Crc32(payload, Crc32(kPrefix));
    // Low byte first, the order in which Decode puts the checksum together again.
    for (int k = 0; k < 4; ++k) payload += static_cast<char>((crc >> (8 * k)) & 0xFF);
    return std::string(kPrefix) + Base64Url(payload);
}

DecodeResult Decode(std::string_view text, int materialCount) {
    // Blanks still count towards this limit, because they are removed afterwards.
    if (text.size() > kMaxTextLength)
        return Fail(Error::TooLarge, "The pasted text is too long to be a build code");
    std::string code;
    code.reserve(text.size());
    for (char c : text)
        if (!Blank(c)) code += c;
    if (code.empty()) return Fail(Error::Empty, "There is no build code to import");
    // Testing the family before the full tag tells a code with another version digit apart from
    // unrelated text.
    constexpr std::string_view kFamily = "RBLD";
    if (code.compare(0, kFamily.size(), kFamily) != 0) return Fail(Error::Foreign, "This is not a build code");
    if (code.compare(0, kPrefix.size(), kPrefix) != 0)
        return Fail(Error::Version, "This build code comes from another version of the game");

    std::string bytes;
    // Five bytes is the shortest possible content, a count and a checksum; the test also keeps the
    // subtraction below from wrapping around.
    if (!FromBase64Url(std::string_view(code).substr(kPrefix.size()), bytes) || bytes.size() < 5)
        return Fail(Error::Damaged, "The build code is damaged (incomplete or mistyped)");
    const std::string_view payload = std::string_view(bytes).substr(0, bytes.size() - 4);
    std::uint32_t stored = 0;
    for (int k = 0; k < 4; ++k) stored |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[bytes.size() - 4 + k])) << (8 * k);
    if (Crc32(payload, Crc32(kPrefix)) != stored)
        return Fail(Error::Damaged, "The build code is damaged (its checksum does not match)");

    const auto damaged = [] { return Fail(Error::Damaged, "The build code is damaged (its contents do not add up)"); };
    std::size_t pos = 0;
    std::uint32_t count = 0;
    if (!GetVarint(payload, pos, count)) return damaged();
    if (count > static_cast<std::uint32_t>(SavedMap::kMaxBoxes))
        return Fail(Error::TooLarge, "The build code holds {0} boxes, more than the {1} a slot may hold",
                    {std::to_string(count), std::to_string(SavedMap::kMaxBoxes)});
    // Every box takes at least one byte, so a short payload cannot make a large allocation.
    if (payload.size() - pos < static_cast<std::size_t>(count)) return damaged();

    DecodeResult r;
    r.boxes.resize(count);
    // A far move can be any 32-bit value, so the sum is kept in 64 bits and checked after each
    // addition, before it is narrowed to int.
    std::int64_t p[3] = {0, 0, 0};
    for (SavedMap::Box& b : r.boxes) {
        int* c[3] = {&b.x, &b.y, &b.z};
        if (pos >= payload.size()) return damaged();
        const auto step = static_cast<std::uint8_t>(payload[pos++]);
        if (step > kFarStep) return damaged();
        for (int k = 0; k < 3; ++k) {
            std::int64_t d = 0;
            if (step == kFarStep) {
                std::uint32_t v = 0;
                if (!GetVarint(payload, pos, v)) return damaged();
                d = UnZigZag(v);
            } else {
                // Takes the base-5 digits apart: 64 gives 4, 2 and 2, and less 2 each that is the
                // move (2, 0, 0).
                d = (k == 0 ? step % 5 : k == 1 ? (step / 5) % 5 : step / 25) - 2;
            }
            p[k] += d;
            if (p[k] > SavedMap::kMaxCoord || p[k] < -SavedMap::kMaxCoord)
                return Fail(Error::TooLarge, "The build code holds a box beyond ±{0} units",
                            {std::to_string(SavedMap::kMaxCoord)});
            *c[k] = static_cast<int>(p[k]);
        }
    }
    for (std::size_t i = 0; i < count;) {
        std::uint32_t run = 0, mat = 0;
        if (!GetVarint(payload, pos, run) || !GetVarint(payload, pos, mat)) return damaged();
        // A zero run would never advance `i`, and one longer than the rest would write past the
        // end of the boxes.
        if (run == 0 || run > count - i) return damaged();
        // A negative catalogue size counts as zero, so then just a build without boxes decodes.
        if (mat >= static_cast<std::uint32_t>(materialCount < 0 ? 0 : materialCount))
            return Fail(Error::Materials, "The build code uses material {0}, which this game does not have",
                        {std::to_string(mat)});
        for (std::uint32_t k = 0; k < run; ++k) r.boxes[i + k].mat = static_cast<int>(mat);
        i += run;
    }
    // Bytes left over after the last run mean the contents do not match the count, even with a
    // correct checksum.
    if (pos != payload.size()) return damaged();
    return r;
}

}  // namespace BuildCode
