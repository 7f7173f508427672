// Feeds arbitrary text to the custom charge's typed-value reader, one value a line (power, radius,
// duration): a taken value is finite, positive and fits a float, and is the number the text says
// (the C library reads the same text to the same float); a plain decimal the C library reads as
// such a number is taken. The suggested figures and number forms of what was taken never break.
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "arsenal/CustomFigures.h"

namespace {

// The text as the reader sees it: "," as the decimal point, spaces and tabs around it left out.
std::string Normalized(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") + 1 - b);
}

bool PlainDecimal(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-')) return false;
    return true;
}

// What the C library makes of the text: the float and whether it read all of it, in range.
struct CRead {
    float value = 0;
    bool whole = false;
    bool inRange = false;
};
CRead ReadWithC(const std::string& s) {
    CRead r;
    if (s.empty()) return r;
    errno = 0;
    char* end = nullptr;
    r.value = std::strtof(s.c_str(), &end);
    r.whole = end == s.c_str() + s.size();
    r.inRange = errno == 0;
    return r;
}

void CheckForm(const std::string& text, double value, double tolerance) {
    if (text.empty() || text.size() > 40) std::abort();
    if (!std::isfinite(value)) return;
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) std::abort();
    if (!(std::fabs(back - value) <= tolerance)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
    (void)cLocale;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    double stats[3] = {100.0, 1.5, 0.2};  // the custom charge's defaults
    std::size_t start = 0;
    for (int i = 0; i < 3 && start <= input.size(); ++i) {
        std::size_t nl = input.find('\n', start);
        if (nl == std::string_view::npos) nl = input.size();
        const std::string_view line = input.substr(start, nl - start);
        start = nl + 1;

        const std::optional<float> v = CustomFigures::ReadPositive(line);
        const std::string s = Normalized(line);
        if (s.find('\0') != std::string::npos) {
            if (v) std::abort();  // the C library would stop at the NUL; the reader must refuse it
            continue;
        }
        const CRead c = ReadWithC(s);
        if (v) {
            if (!std::isfinite(*v) || !(*v > 0.0f) || *v > FLT_MAX) std::abort();
            // Correctly rounded both: the same float from the same text.
            if (!c.whole || c.value != *v) std::abort();
            // The form the browser shows reads back as (nearly) the same value.
            if (*v >= FLT_MIN) {
                const std::optional<float> back = CustomFigures::ReadPositive(CustomFigures::General(*v));
                if (!back || std::fabs(*back - *v) > *v * 1e-6f) std::abort();
            }
            stats[i] = *v;
        } else if (PlainDecimal(s) && c.whole && c.inRange && std::isfinite(c.value) && c.value >= FLT_MIN) {
            std::abort();  // a positive decimal in float range was refused
        }
    }
    for (bool afterPower : {false, true}) {
        const CustomFigures::Suggestion g = CustomFigures::Suggest(stats[0], stats[1], stats[2], afterPower);
        for (double x : {g.s0, g.s1, g.s2}) {
            CheckForm(CustomFigures::General(x), x, std::fabs(x) * 1e-6);
            if (std::fabs(x) < 9.0e15) CheckForm(CustomFigures::OneDecimal(x), x, 0.1 + std::fabs(x) * 1e-14);
            else CheckForm(CustomFigures::OneDecimal(x), x, std::fabs(x) * 1e-6);
        }
    }
    return 0;
}
