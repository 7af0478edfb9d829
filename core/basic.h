#pragma once
// The number conversions that the program's files and screens rely on: whole numbers round
// half to even, Int floors, Format patterns round half away from zero, and numbers become
// text with at most 15 significant digits and the exponent form ("1E+23").
#include <QString>
#include <cstdint>
#include <optional>

namespace basic {

// Half to even, as a whole-number conversion does. Empty when the value does not fit.
std::optional<int16_t> CInt(double v);
std::optional<int32_t> CLng(double v);
// Half to even without a range (NaN and infinities give 0).
double RoundHalfEven(double v);
// Largest whole number not greater than v.
double Int(double v);
// Whole part, cut towards zero.
double Fix(double v);

// Number to text as the system writes a Double: at most 15 significant digits, no trailing
// zeros, the system's decimal separator, and the exponent form for very large or small
// values ("1E+23", "1,66666666666667E-07").
QString NumToText(double v);
QString NumToText(double v, QChar decimalSeparator);

// Format patterns built of '#', '0', one '.', and an optional ',' for grouping
// ("###0.000", "00", "0.0"). Rounds half away from zero; the output uses the system's
// decimal separator and grouping.
QString Format(double v, const QString& pattern);
QString Format(double v, const QString& pattern, QChar decimalSeparator, QChar groupSeparator);

// Leading number of a text, as Val reads it: blanks skipped, only '.' as decimal point,
// stops at the first character that cannot continue the number; "&H" hex and "&O" octal are
// understood.
double Val(const QString& text);

// Text to Double as the system converts it: trimmed, optional sign, digits with the
// system's decimal separator and group separators, an optional exponent. Anything else fails.
std::optional<double> CDbl(const QString& text);
std::optional<double> CDbl(const QString& text, QChar decimalSeparator, QChar groupSeparator);

// The system's decimal separator ("," under the German locale).
QChar DecimalSeparator();
QChar GroupSeparator();

}  // namespace basic
