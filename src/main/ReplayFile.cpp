/*
 * Turns a demolition recording into bytes and back, and keeps those bytes on disk. Encoding builds
 * the payload in one Writer, then wraps it with magic, version, size and checksum in a second;
 * decoding checks that wrapping from the outside in before it reads a single field. The two
 * directions share no field table, so the order of calls in the write functions is the format, and
 * the read functions must mirror it exactly. SaveReplay and LoadReplay add file handling around
 * the two, and failures come back as false with a message.
 */
#include "ReplayFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "platform/physics/StateHash.h"

namespace {

constexpr char kMagic[8] = {'R', 'U', 'B', 'L', 'D', 'E', 'M', 'O'};
// Limit applied on reading: a longer length prefix fails the read before any text is copied.
constexpr std::uint32_t kMaxString = 256;

// Appends values to `out` byte by byte with shifts, so integers come out little-endian whatever
// the machine's own byte order.
class Writer {
public:
    void Raw(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
    void U8(std::uint8_t v) { Raw(&v, 1); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    /// 7 bits a byte, low first: a run of one frame takes one byte.
    void Var(std::uint32_t v) {
        // The top bit of a byte means that more follow. 300 is written as AC 02: its low seven
        // bits 2C with the top bit set, then 300 >> 7 = 2. Reader::Var refuses any longer spelling
        // of the same number.
        while (v >= 0x80) {
            U8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<std::uint8_t>(v));
    }
    // Stores the exact bit pattern instead of text or a rounded value, so a frame length or pose
    // read back is identical to the recorded one.
    void F32(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        U32(b);
    }
    void V3(eng::Vec3 v) { F32(v.x), F32(v.y), F32(v.z); }
    void Q(eng::Quat q) { F32(q.w), F32(q.x), F32(q.y), F32(q.z); }
    void Str(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        Raw(s.data(), s.size());
    }
    std::string out;
};

// Counterpart of Writer with a sticky failure flag: a read past the end returns zeros and clears
// ok(), and nothing sets it again. Callers may therefore read a whole group of fields and check
// once, but must not use the values before that check.
class Reader {
public:
    explicit Reader(const std::string& s) : m_s(s) {}
    bool ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    // Cannot wrap below zero, because U8 and Str advance m_pos only after checking that enough
    // bytes remain.
    std::size_t left() const { return m_s.size() - m_pos; }
    std::uint8_t U8() {
        if (left() < 1) {
            m_ok = false;
            return 0;
        }
        return static_cast<std::uint8_t>(m_s[m_pos++]);
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
        return v;
    }
    std::uint64_t U64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(U8()) << (8 * i);
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint32_t Var() {
        std::uint32_t v = 0;
        // Five groups at most, at shifts 0, 7, 14, 21 and 28. The fifth has room for only four
        // bits of a 32-bit number, hence the 0x0f limit below.
        for (int shift = 0; shift < 35; shift += 7) {
            const std::uint8_t b = U8();
            v |= static_cast<std::uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // Only the shortest form is ours: a trailing zero group or bits past 32 are not.
                if ((shift > 0 && b == 0) || (shift == 28 && b > 0x0f)) m_ok = false;
                return v;
            }
        }
        m_ok = false;  // longer than a 32-bit number
        return 0;
    }
    float F32() {
        const std::uint32_t b = U32();
        float f;
        std::memcpy(&f, &b, 4);
        // Infinities and NaN fail the whole recording here, so no float field of a decoded one can
        // hold them.
        if (!std::isfinite(f)) m_ok = false;
        return f;
    }
    eng::Vec3 V3() {
        // Each declarator is finished before the next begins, which fixes the order of the reads.
        // As arguments of an ordinary function call they could run in any order and swap
        // components.
        const float x = F32(), y = F32(), z = F32();
        return {x, y, z};
    }
    eng::Quat Q() {
        const float w = F32(), x = F32(), y = F32(), z = F32();
        return {w, x, y, z};
    }
    std::string Str() {
        const std::uint32_t n = U32();
        if (n > kMaxString || n > left()) {
            m_ok = false;
            return {};
        }
        std::string s = m_s.substr(m_pos, n);
        m_pos += n;
        return s;
    }

private:
    // Held by reference: the string must outlive the Reader, so callers pass a named string, not a
    // temporary.
    const std::string& m_s;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

void WriteSettings(Writer& p, const ReplaySettings& s) {
    // Six switches in one byte, lowest bit first. The defaults (all on but autoDebris) give 1 + 2
    // + 4 + 8 + 16 = 31, and all six give 63, the highest value ReadSettings accepts. A new switch
    // needs a new bit, that limit raised and a new kVersion.
    p.U8(static_cast<std::uint8_t>((s.contactDamage ? 1 : 0) | (s.collapses ? 2 : 0) | (s.lightBlasts ? 4 : 0) |
                                   (s.smoke ? 8 : 0) | (s.extraDebris ? 16 : 0) | (s.autoDebris ? 32 : 0)));
    p.I32(s.debrisBudget);
    p.I32(s.debrisLevel);
    p.I32(s.explosionPack);
    p.I32(s.collisionQuality);
    p.I32(s.lightExplosions);
    p.I32(s.explosionVisual);
    p.I32(s.explosionPackClass);
    p.F32(s.explosionMult);
    p.F32(s.reloadMultiply);
    p.F32(s.scatter);
    p.F32(s.stepDivisor);
    p.V3(s.gravity);
}

ReplaySettings ReadSettings(Reader& r) {
    ReplaySettings s;
    const std::uint8_t bits = r.U8();
    if (bits > 63) r.Fail();  // switches this version does not know
    s.contactDamage = bits & 1;
    s.collapses = bits & 2;
    s.lightBlasts = bits & 4;
    s.smoke = bits & 8;
    s.extraDebris = bits & 16;
    s.autoDebris = bits & 32;
    s.debrisBudget = r.I32();
    s.debrisLevel = r.I32();
    s.explosionPack = r.I32();
    s.collisionQuality = r.I32();
    s.lightExplosions = r.I32();
    s.explosionVisual = r.I32();
    s.explosionPackClass = r.I32();
    s.explosionMult = r.F32();
    s.reloadMultiply = r.F32();
    s.scatter = r.F32();
    s.stepDivisor = r.F32();
    s.gravity = r.V3();
    return s;
}

std::uint64_t Checksum(const std::string& bytes) {
    eng::StateHasher h;
    h.Bytes(bytes.data(), bytes.size());
    return h.value();
}

}  // namespace

// Sums the run lengths, as `frames` holds runs and not single frames: (0.016, 3) and (0.017, 1)
// make 4.
std::uint32_t ReplayData::frameCount() const {
    std::uint32_t n = 0;
    for (const auto& f : frames) n += f.second;
    return n;
}

void ReplayData::AddFrame(float realDelta) {
    // Compared exactly, without a tolerance: merging nearly equal lengths would change the time
    // played back. Lengths 0.016, 0.016, 0.017 become (0.016, 2), (0.017, 1).
    if (!frames.empty() && frames.back().first == realDelta) {
        ++frames.back().second;
    } else {
        frames.emplace_back(realDelta, 1u);
    }
}

// Any change to the fields, their order or their types here needs the same change in DecodeReplay
// and a new kVersion, or older files would be read as something else.
std::string EncodeReplay(const ReplayData& d) {
    Writer p;
    p.U64(d.seed);
    p.I32(d.scene);
    p.I32(d.mapPack);
    p.I32(d.mapNumber);
    p.I32(d.terrain);
    p.I32(d.debrisLevel);
    p.I32(d.debrisBudget);
    p.V3(d.gravity);
    p.U32(static_cast<std::uint32_t>(d.frames.size()));
    for (const auto& [dt, n] : d.frames) {
        p.F32(dt);
        p.Var(n);
    }
    p.U32(static_cast<std::uint32_t>(d.events.size()));
    for (const ReplayEvent& e : d.events) {
        p.U32(e.frame);
        p.U8(e.phase);
        p.U32(e.step);
        p.U8(static_cast<std::uint8_t>(e.kind));
        // The kind decides which fields follow, so an event has no fixed size: Speed takes 10 + 16
        // = 26 bytes, StepCost 10 + 4 = 14. The last branch serves the four weapon actions, and
        // would also take any new kind not given its own.
        if (e.kind == ReplayEvent::Kind::Speed) {
            p.F32(e.timeScale);
            p.F32(e.fixedDelta);
            p.F32(e.rate);
            p.F32(e.keptSpeed);
        } else if (e.kind == ReplayEvent::Kind::Settings) {
            WriteSettings(p, e.settings);
        } else if (e.kind == ReplayEvent::Kind::Op) {
            p.Str(e.weapon);
            p.I32(e.useType);
        } else if (e.kind == ReplayEvent::Kind::StepCost) {
            p.F32(e.scatter);
        } else {
            p.Str(e.weapon);
            p.I32(e.useType);
            p.F32(e.scatter);
            p.V3(e.position);
            p.Q(e.rotation);
            p.U8(e.hasCharge ? 1 : 0);
            if (e.hasCharge)
                for (float v : e.charge) p.F32(v);
        }
    }
    p.U32(d.steps);
    p.U64(d.endHash);

    // The payload has to be complete first, since its size goes before it and its checksum after
    // it. A payload of 100 bytes makes a file of 8 + 4 + 4 + 100 + 8 = 124.
    Writer f;
    f.Raw(kMagic, sizeof kMagic);
    f.U32(ReplayData::kVersion);
    f.U32(static_cast<std::uint32_t>(p.out.size()));
    f.Raw(p.out.data(), p.out.size());
    f.U64(Checksum(p.out));
    return f.out;
}

// `out` is assigned only at the very end, so a refused recording leaves the caller's data as it
// was.
bool DecodeReplay(const std::string& bytes, ReplayData& out, std::string& error) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a demolition recording (the file does not start with RUBLDEMO)";
        return false;
    }
    const std::string rest = bytes.substr(sizeof kMagic);
    Reader head(rest);
    const std::uint32_t version = head.U32();
    const std::uint32_t size = head.U32();
    if (!head.ok()) {
        error = "the recording is truncated (its header is incomplete)";
        return false;
    }
    // Comes before the size and checksum tests, so a file of another version is reported as that
    // and not as damaged.
    if (version != ReplayData::kVersion) {
        error = "the recording is of version " + std::to_string(version) + "; this game plays version " +
                std::to_string(ReplayData::kVersion);
        return false;
    }
    // The 8s are version plus size, and the checksum. With a 64-bit size_t the cast keeps the sum
    // from wrapping: in 32 bits a size of 0xFFFFFFFF plus 16 would come to 15.
    if (rest.size() < 8 + static_cast<std::size_t>(size) + 8) {
        error = "the recording is truncated (" + std::to_string(bytes.size()) + " bytes of " +
                std::to_string(sizeof kMagic + 16 + static_cast<std::size_t>(size)) + ")";
        return false;
    }
    if (rest.size() > 8 + static_cast<std::size_t>(size) + 8) {
        error = "the recording has data after its end";
        return false;
    }
    const std::string payload = rest.substr(8, size);
    Reader tail(rest);
    // Steps over version, size and payload so that the next U64 is the stored checksum.
    for (int i = 0; i < 8 + static_cast<int>(size); ++i) tail.U8();
    if (tail.U64() != Checksum(payload)) {
        error = "the recording is damaged (its checksum does not match)";
        return false;
    }
    Reader r(payload);
    ReplayData d;
    d.seed = r.U64();
    d.scene = r.I32();
    d.mapPack = r.I32();
    d.mapNumber = r.I32();
    d.terrain = r.I32();
    d.debrisLevel = r.I32();
    d.debrisBudget = r.I32();
    d.gravity = r.V3();
    const std::uint32_t runs = r.U32();
    // A run takes at least 5 bytes (a float and one byte of count), so 1000 bytes left can hold
    // 200 runs at most. A larger count is refused before the loop starts.
    if (!r.ok() || runs > r.left() / 5) {
        error = "the recording's frame list is malformed";
        return false;
    }
    for (std::uint32_t i = 0; i < runs && r.ok(); ++i) {
        const float dt = r.F32();
        const std::uint32_t n = r.Var();
        // NaN passes both comparisons, but F32 has already failed the reader, which ends the loop
        // and the decoding.
        if (dt < 0.0f || dt > 10.0f) {
            error = "the recording holds a frame length out of range";
            return false;
        }
        d.frames.emplace_back(dt, n);
    }
    const std::uint32_t events = r.U32();
    // Every event begins with 10 bytes: frame 4, phase 1, step 4, kind 1.
    if (!r.ok() || events > r.left() / 10) {
        error = "the recording's event list is malformed";
        return false;
    }
    for (std::uint32_t i = 0; i < events && r.ok(); ++i) {
        ReplayEvent e;
        e.frame = r.U32();
        e.phase = r.U8();
        e.step = r.U32();
        const std::uint8_t kind = r.U8();
        if (e.phase > 3) {
            error = "the recording holds an event of unknown phase " + std::to_string(e.phase);
            return false;
        }
        // Must precede the cast, because an unknown kind would otherwise fall into the last branch
        // below and be read as a weapon action.
        if (kind > ReplayEvent::kLastKind) {
            error = "the recording holds an event of unknown kind " + std::to_string(kind);
            return false;
        }
        e.kind = static_cast<ReplayEvent::Kind>(kind);
        if (e.kind == ReplayEvent::Kind::Speed) {
            e.timeScale = r.F32();
            e.fixedDelta = r.F32();
            e.rate = r.F32();
            e.keptSpeed = r.F32();
        } else if (e.kind == ReplayEvent::Kind::Settings) {
            e.settings = ReadSettings(r);
        } else if (e.kind == ReplayEvent::Kind::Op) {
            e.weapon = r.Str();
            e.useType = r.I32();
        } else if (e.kind == ReplayEvent::Kind::StepCost) {
            e.scatter = r.F32();
        } else {
            e.weapon = r.Str();
            e.useType = r.I32();
            e.scatter = r.F32();
            e.position = r.V3();
            e.rotation = r.Q();
            const std::uint8_t charge = r.U8();
            if (charge > 1) r.Fail();
            e.hasCharge = charge == 1;
            if (e.hasCharge)
                for (float& v : e.charge) v = r.F32();
        }
        d.events.push_back(std::move(e));
    }
    d.steps = r.U32();
    d.endHash = r.U64();
    // The single check for everything read since the event count. Leftover bytes count as
    // malformed too, as they mean that the fields did not line up with the payload.
    if (!r.ok() || r.left() != 0) {
        error = "the recording's contents are malformed";
        return false;
    }
    out = std::move(d);
    return true;
}

bool SaveReplay(const ReplayData& data, const std::string& path, std::string& error) {
    // Written beside the old file and renamed over it once on disk, so a crash leaves one whole file.
    const std::string bytes = EncodeReplay(data);
    // In the same directory as the target, since rename can replace a file in one step only within
    // a file system.
    const std::string tmp = path + ".part";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // write may take only part of the data, so it goes on from `done`; an interrupting signal is
    // no failure and the call is repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // fsync runs only when every byte was accepted, and before the rename, so the new name never
    // points to contents still waiting to be written.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno.
    const std::string why = written ? std::string() : std::strerror(errno);
    ::close(fd);
    if (!written) {
        // Only the partial file goes; the previous recording at `path` has not been touched yet.
        std::remove(tmp.c_str());
        error = "cannot write " + tmp + ": " + why;
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool LoadReplay(const std::string& path, ReplayData& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!DecodeReplay(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
