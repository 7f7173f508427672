/*
 * Parses a flat JSON object into a value map using parser events, without building a document
 * tree. Parse hands the text to FlatHandler, where key remembers a name and the following value
 * event stores it through Put. Returning false from an event stops the parser, and the first
 * reason given is the one reported. Values go straight into the caller's map, so Parse empties it
 * again on failure.
 */
#include "platform/online/RemoteDocument.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace eng {

namespace {

// Builds the values straight from the parser's events and stops at the first thing a flat document of
// numbers and strings cannot hold, so a hostile document costs no more than reading it once.
class FlatHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit FlatHandler(MemoryRemoteSettings::Values& out) : m_out(out) {}

    std::string reason;

    bool null() override { return Refuse("null value"); }
    bool boolean(bool) override { return Refuse("true/false value"); }
    // The parser reports negative integers here and the others through number_unsigned, so both
    // need a range check before narrowing to int.
    bool number_integer(number_integer_t v) override {
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return Refuse("integer out of range");
        return Put(static_cast<int>(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        // 2147483647 is accepted and 2147483648 refused. The limit is cast to the unsigned type so
        // that the comparison does not mix signs.
        if (v > static_cast<number_unsigned_t>(std::numeric_limits<int>::max())) return Refuse("integer out of range");
        return Put(static_cast<int>(v));
    }
    bool number_float(number_float_t v, const string_t&) override {
        // Compared while still a double, since a value such as 1e39 does not fit a float.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return Refuse("number out of range");
        return Put(static_cast<float>(v));
    }
    bool string(string_t& v) override {
        if (v.size() > RemoteDocument::kMaxStringBytes) return Refuse("string too long");
        return Put(std::move(v));
    }
    bool binary(binary_t&) override { return Refuse("binary value"); }
    bool start_object(std::size_t) override {
        // The outer object sees depth 0 and raises it to 1; an object inside it sees 1 and is
        // refused.
        if (m_depth++ > 0) return Refuse("nested object");
        return true;
    }
    bool key(string_t& k) override {
        if (k.empty() || k.size() > RemoteDocument::kMaxKeyBytes) return Refuse("bad key");
        // The previous value is already stored when the next key arrives, so the map itself
        // reveals duplicates. The size test lets the 1024th key in and refuses the 1025th.
        if (m_out.count(k)) return Refuse("duplicate key");
        if (m_out.size() >= RemoteDocument::kMaxKeys) return Refuse("too many keys");
        m_key = std::move(k);
        return true;
    }
    bool end_object() override {
        --m_depth;
        m_closed = true;
        return true;
    }
    // Depth tells a top-level array from one used as a value. Since arrays stop the parser here,
    // end_array exists just to complete the interface.
    bool start_array(std::size_t) override { return Refuse(m_depth == 0 ? "not an object" : "array value"); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return Refuse("not JSON (at byte " + std::to_string(position) + ")");
    }

    bool closed() const { return m_closed; }

private:
    bool Refuse(std::string why) {
        if (reason.empty()) reason = std::move(why);
        return false;
    }
    bool Put(MemoryRemoteSettings::Value v) {
        // A document that is a bare number or string arrives here at depth 0, with no key to store
        // it under.
        if (m_depth != 1) return Refuse("not an object");
        m_out.emplace(std::move(m_key), std::move(v));
        m_key.clear();
        return true;
    }

    MemoryRemoteSettings::Values& m_out;
    std::string m_key;
    int m_depth = 0;
    bool m_closed = false;
};

}  // namespace

bool RemoteDocument::Parse(std::string_view text, MemoryRemoteSettings::Values& out, std::string& reason) {
    out.clear();
    if (text.size() > kMaxBytes) {
        reason = "document larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    FlatHandler handler(out);
    // Strict mode also refuses text after the closing brace, so a valid object followed by extra
    // characters fails as a whole.
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &handler, nlohmann::json::input_format_t::json,
                                              /*strict=*/true);
    if (!ok || !handler.closed()) {
        reason = handler.reason.empty() ? "not a JSON object" : handler.reason;
        out.clear();
        return false;
    }
    return true;
}

}  // namespace eng
