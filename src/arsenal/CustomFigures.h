#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The arithmetic of the weapon browser, apart from the component: reading typed values, the
/// suggested figures of the custom charge, the number forms the browser writes and the day locks.
namespace CustomFigures {

/// A typed custom value: "," counts as the decimal point, the whole text (spaces around it aside)
/// must be one decimal number, and it must be finite, positive and fit a float. Anything else
/// (letters, "12abc", "nan", "inf", "1e39", 0, negatives) gives nothing.
std::optional<float> ReadPositive(std::string_view text);

/// The general decimal form: no fixed number of decimals, at most 7 significant digits (112.5, 0.2).
std::string General(double value);

/// Cut to one decimal: the integer part, ".", and the first decimal digit (2.68 -> "2.6",
/// 0.05 -> "0.0"). Values too large for that form, or not finite, are written in the general form.
std::string OneDecimal(double value);

/// The three suggested figures for power `p`, radius `r` and duration `d`; `afterPower` makes the
/// second and third follow the power instead of the first figure.
struct Suggestion {
    double s0 = 0, s1 = 0, s2 = 0;
};
Suggestion Suggest(double p, double r, double d, bool afterPower);

/// Days played that unlock slot `slot` of a daily pack: 1 for slots 0 and 1, 3 for 2 and 3, 7 beyond.
int DayThreshold(int slot);

/// The lock overlay's text: "2/3 days".
std::string LockText(int daysPlay, int threshold);

}  // namespace CustomFigures
