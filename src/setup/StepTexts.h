#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// The texts of a method step's values as the step windows show them, and
// their reading back: temperatures and speeds in decimal, waits as
// hh:mm:ss, a step's end as a number of scans or a duration as hh:mm.
namespace StepTexts {

QString Wait(int32_t seconds);
QString Repetitions(int32_t value);
// "h:mm" or "h:mm:ss" (blanks count as 0, though a text of blanks and colons
// is no time; hours up to three digits); no value when ClockRefusal says why
// not. Minutes or seconds past 59 carry.
std::optional<int32_t> ClockSeconds(const QString &text, bool withSeconds);
// Why a time text can't be read ("\"1:30\" is not a time as HHH:MM:SS");
// empty when it can.
QString ClockRefusal(const QString &text, bool withSeconds);
// Which part of a readable time text is carried into the next ("90 minutes
// are more than 59"); empty when none is.
QString ClockCarry(const QString &text, bool withSeconds);
// A step's end from its cell text: a whole number of scans (1 or more), or
// hours and minutes (with a colon) as minus the seconds. No value for 0 or
// a text that is neither.
std::optional<int32_t> ReadRepetitions(const QString &text);
// A whole number within [min, max]; no value otherwise.
std::optional<int32_t> ReadWhole(const QString &text, int32_t min, int32_t max);

} // namespace StepTexts
