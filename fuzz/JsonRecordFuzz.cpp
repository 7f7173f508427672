// Feeds arbitrary text to the plain-record reader used for the first-run record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/prefs/JsonRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reason;
    auto rec = eng::JsonRecord::Read(std::string_view(reinterpret_cast<const char*>(data), size), &reason);
    if (rec) (void)eng::JsonRecord::Write(*rec);
    return 0;
}
