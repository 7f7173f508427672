/*
 * Converts a date-time to six integers and JSON text, and back. FromJson checks in order that the
 * text parses, that the array has integers and that it is long enough, and stops at the first
 * failure. Its last check goes through DateTime, so a record it returns holds a valid date-time.
 */
#include "maps/Saver.h"

#include "platform/prefs/JsonRecord.h"

Saver Saver::Of(const eng::LocalDateTime& t) {
    Saver s;
    s.date = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    return s;
}

std::string Saver::ToJson() const {
    eng::JsonValue record = eng::JsonValue::object();
    record["date"] = eng::JsonValue::array();
    for (int v : date) record["date"].push_back(v);
    return eng::JsonRecord::Write(record);
}

std::optional<eng::LocalDateTime> Saver::DateTime() const {
    const eng::LocalDateTime t{date[0], date[1], date[2], date[3], date[4], date[5]};
    if (!eng::LocalClock::IsValid(t)) return std::nullopt;
    return t;
}

std::optional<Saver> Saver::FromJson(std::string_view text, std::string* reason) {
    // Callers may pass no reason; the cause is then dropped and the result is still empty.
    auto fail = [&](std::string why) -> std::optional<Saver> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    std::string parseError;
    const std::optional<eng::JsonValue> record = eng::JsonRecord::Read(text, &parseError);
    if (!record) return fail("not a JSON object (" + parseError + ")");
    const std::optional<std::vector<int>> entries = eng::JsonRecord::GetIntArray(*record, "date");
    if (!entries) return fail("\"date\" is not an array of integers");
    // Checked before the copy below, which indexes six entries.
    if (entries->size() < 6) return fail("\"date\" has " + std::to_string(entries->size()) + " entries, not six");
    Saver s;
    for (size_t i = 0; i < 6; ++i) s.date[i] = (*entries)[i];
    if (!s.DateTime()) return fail("\"date\" makes no valid date and time");
    return s;
}
