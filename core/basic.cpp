/*
 * Rounds and narrows doubles, and converts between numbers and text. NumToText and Format both
 * print the value with 15 significant digits in scientific form, then place the separator in that
 * digit string by the exponent, so no further binary arithmetic disturbs the digits. In the other
 * direction Val takes the number a text begins with and falls back to 0, while CDbl wants the
 * whole text to be a number and returns an empty optional otherwise. Overloads without separators
 * take them from the default locale.
 */
#include "core/basic.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <limits>

namespace basic {

double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return 0.0;
  return std::nearbyint(v);  // the default rounding mode is to nearest, ties to even
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Empty when the value is not finite
// or does not fit.
std::optional<int16_t> CInt(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);
  // Tested after rounding, since the rounded value is what gets cast and a cast out of range is
  // undefined: 32767.4 still fits, 32767.5 becomes 32768 and does not.
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<int16_t>(r);
}

std::optional<int32_t> CLng(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(r);
}

// The two differ below zero: Int(-2.5) is -3, Fix(-2.5) is -2.
double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }

QChar DecimalSeparator() {
  const QString d = QLocale().decimalPoint();
  return d.isEmpty() ? QChar('.') : d.at(0);
}

QChar GroupSeparator() {
  const QString g = QLocale().groupSeparator();
  return g.isEmpty() ? QChar(',') : g.at(0);
}

QString NumToText(double v) { return NumToText(v, DecimalSeparator()); }

QString NumToText(double v, QChar dec) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
  // Also catches negative zero, which would otherwise come out with a minus sign.
  if (v == 0.0) return QStringLiteral("0");
  // Round to 15 significant digits first; the exponent is the one of the rounded value.
  char buf[64];
  // One digit before the point and 14 after it. 9.999999999999999 is printed as
  // 1.00000000000000e+01, so the exponent already counts the carry and the result is 10.
  std::snprintf(buf, sizeof buf, "%.14e", v);
  QString s = QString::fromLatin1(buf);
  const int ePos = s.indexOf(QLatin1Char('e'));
  QString mant = s.left(ePos);
  const int exp = s.mid(ePos + 1).toInt();
  const bool neg = mant.startsWith(QLatin1Char('-'));
  if (neg) mant.remove(0, 1);
  QString digits = mant;
  digits.remove(QLatin1Char('.'));
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

  QString out;
  // Exponent form from 1E+15 up and below 0.0001, with at least two exponent digits: 0.00001 gives
  // 1E-05.
  if (exp >= 15 || exp < -4) {
    out = digits.left(1);
    if (digits.size() > 1) out += dec + digits.mid(1);
    out += QLatin1Char('E');
    out += exp < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += QString::number(std::abs(exp)).rightJustified(2, QLatin1Char('0'));
  } else if (exp >= 0) {
    // Trailing zeros were cut above, so whole numbers may need them back: 1200 arrives as digits
    // 12 with exponent 3 and gets two zeros.
    if (digits.size() <= exp + 1) {
      out = digits + QString(exp + 1 - digits.size(), QLatin1Char('0'));
    } else {
      out = digits.left(exp + 1) + dec + digits.mid(exp + 1);
    }
  } else {
    // 0.0012 has exponent -3 and digits 12: two zeros go between the separator and the digits.
    out = QStringLiteral("0") + dec + QString(-exp - 1, QLatin1Char('0')) + digits;
  }
  return neg ? QLatin1Char('-') + out : out;
}

QString Format(double v, const QString& pattern) {
  return Format(v, pattern, DecimalSeparator(), GroupSeparator());
}

// The pattern is only counted, not copied: zeros in the whole part set its least length, zeros
// after the point the decimals that stay, and # there further decimals that go when they are zero.
// A comma anywhere in the whole part turns on grouping by threes.
QString Format(double v, const QString& pattern, QChar dec, QChar group) {
  if (!std::isfinite(v)) return NumToText(v, dec);
  const int dot = pattern.indexOf(QLatin1Char('.'));
  const QString intPat = dot < 0 ? pattern : pattern.left(dot);
  const QString fracPat = dot < 0 ? QString() : pattern.mid(dot + 1);
  const bool grouping = intPat.contains(QLatin1Char(','));
  const int minInt = intPat.count(QLatin1Char('0'));
  const int minFrac = fracPat.count(QLatin1Char('0'));
  const int maxFrac = minFrac + fracPat.count(QLatin1Char('#'));

  // Half away from zero, once, on the value as 15 significant digits show it, so that binary
  // noise (2.675 is stored as 2.67499...) does not decide the rounding.
  const bool neg = v < 0;
  char buf[64];
  // The sign is left out here and decided at the end, when it is known whether a digit other than
  // 0 is left.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  const QString sci = QString::fromLatin1(buf);
  const int ePos = sci.indexOf(QLatin1Char('e'));
  QString digits = sci.left(ePos);
  digits.remove(QLatin1Char('.'));
  const int exp = sci.mid(ePos + 1).toInt();
  QString ip, fp;
  if (exp >= 0) {
    if (digits.size() <= exp + 1) digits += QString(exp + 1 - digits.size(), QLatin1Char('0'));
    ip = digits.left(exp + 1);
    fp = digits.mid(exp + 1);
  } else {
    ip = QStringLiteral("0");
    fp = QString(-exp - 1, QLatin1Char('0')) + digits;
  }
  // Decide rounding at position maxFrac.
  const bool up = fp.size() > maxFrac && fp.at(maxFrac) >= QLatin1Char('5');
  fp = fp.left(maxFrac);
  if (fp.size() < maxFrac) fp += QString(maxFrac - fp.size(), QLatin1Char('0'));
  if (up) {
    // The carry runs through whole part and decimals as one string. 2.675 with two decimals is 267
    // and becomes 268, so 2.68; 999.5 with none turns 999 into 000 and needs the 1 in front.
    QString all = ip + fp;
    int i = all.size() - 1;
    while (i >= 0) {
      if (all.at(i) == QLatin1Char('9')) {
        all[i] = QLatin1Char('0');
        --i;
      } else {
        all[i] = QChar(all.at(i).unicode() + 1);
        break;
      }
    }
    if (i < 0) all.prepend(QLatin1Char('1'));
    // Split from the right, because a carry may have made the whole part one digit longer.
    ip = all.left(all.size() - maxFrac);
    fp = all.right(maxFrac);
  }
  while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
  while (ip.size() > 1 && ip.startsWith(QLatin1Char('0'))) ip.remove(0, 1);
  // Without a 0 before the point the lone zero goes: 0.5 under "#.##" starts with the separator.
  if (ip == QLatin1String("0") && minInt == 0) ip.clear();
  if (ip.size() < minInt) ip = QString(minInt - ip.size(), QLatin1Char('0')) + ip;
  if (grouping && ip.size() > 3) {
    QString g;
    int n = 0;
    for (int i = ip.size() - 1; i >= 0; --i) {
      g.prepend(ip.at(i));
      if (++n % 3 == 0 && i > 0) g.prepend(group);
    }
    ip = g;
  }
  QString out = ip;
  if (dot >= 0 && (!fp.isEmpty() || minFrac > 0))
    out += dec + fp;
  else if (dot >= 0 && fp.isEmpty())
    out += dec;  // "0." keeps its separator
  // A negative value rounded to nothing shows no minus: -0.004 under "0.00" is zero.
  bool allZero = true;
  for (QChar c : out)
    if (c.isDigit() && c != QLatin1Char('0')) allZero = false;
  if (neg && !allZero) out.prepend(QLatin1Char('-'));
  return out;
}

// Reads as far as the text makes a number and ignores the rest. The decimal point is the dot
// whatever the locale, so "1,5" gives 1; blanks between digits are skipped, so "12 34" gives 1234.
double Val(const QString& text) {
  QString s;
  int i = 0;
  const int n = text.size();
  auto skipBlanks = [&] {
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t') ||
                     text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')))
      ++i;
  };
  skipBlanks();
  if (i + 1 < n && text.at(i) == QLatin1Char('&') &&
      (text.at(i + 1) == QLatin1Char('H') || text.at(i + 1) == QLatin1Char('h'))) {
    i += 2;
    qint64 v = 0;
    int digits = 0;
    while (i < n && digits < 8) {
      const int d = QString(text.at(i)).toInt(nullptr, 16);
      const bool ok = text.at(i).isDigit() || QStringLiteral("abcdefABCDEF").contains(text.at(i));
      if (!ok) break;
      v = v * 16 + d;
      ++i;
      ++digits;
    }
    // The number of digits read, leading zeros included, picks the width: "&HFFFF" is 65535 -
    // 65536 = -1, while "&H0FFFF" has five digits and stays 65535.
    if (digits <= 4 && v > 0x7FFF)
      v -= 0x10000;
    else if (digits > 4 && v > 0x7FFFFFFF)
      v -= 0x100000000LL;
    return static_cast<double>(v);
  }
  if (i + 1 < n && text.at(i) == QLatin1Char('&') &&
      (text.at(i + 1) == QLatin1Char('O') || text.at(i + 1) == QLatin1Char('o'))) {
    i += 2;
    qint64 v = 0;
    int digits = 0;
    // Eleven octal digits can fill 33 bits, hence the 64-bit sum; the cast below keeps the lower
    // 32.
    while (i < n && digits < 11 && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '7') {
      v = v * 8 + (text.at(i).unicode() - '0');
      ++i;
      ++digits;
    }
    // As a hexadecimal one: 16 bits while it fits them, else 32, both as signed values.
    if (v <= 0xFFFF && v > 0x7FFF)
      v -= 0x10000;
    else if (v > 0x7FFFFFFF)
      v = static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<double>(v);
  }
  if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
    s += text.at(i++);
  bool seenDot = false, seenDigit = false;
  while (i < n) {
    const QChar c = text.at(i);
    if (c.isDigit() && c.unicode() < 128) {
      s += c;
      seenDigit = true;
    } else if (c == QLatin1Char('.') && !seenDot) {
      s += c;
      seenDot = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      // Val skips blanks inside the number
    } else {
      break;
    }
    ++i;
  }
  if (seenDigit && i < n &&
      (text.at(i) == QLatin1Char('E') || text.at(i) == QLatin1Char('e') ||
       text.at(i) == QLatin1Char('D') || text.at(i) == QLatin1Char('d'))) {
    // Read ahead with an index of its own: the exponent is added only if it has a digit, so "5E"
    // still gives 5. D counts as E.
    int j = i + 1;
    QString e = QStringLiteral("e");
    if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
      e += text.at(j++);
    bool expDigit = false;
    while (j < n && text.at(j).isDigit()) {
      e += text.at(j++);
      expDigit = true;
    }
    if (expDigit) s += e;
  }
  if (!seenDigit) return 0.0;
  bool ok = false;
  const double v = s.toDouble(&ok);
  return ok ? v : 0.0;
}

std::optional<double> CDbl(const QString& text) {
  return CDbl(text, DecimalSeparator(), GroupSeparator());
}

// Stricter than Val: "12 km" is empty here, and so is an empty text, a group separator after the
// decimal one or an exponent without digits. With a decimal comma and a grouping dot, "1.234,5" is
// 1234.5.
std::optional<double> CDbl(const QString& text, QChar dec, QChar group) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QString s;
  int i = 0;
  const int n = t.size();
  if (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')) s += t.at(i++);
  bool seenDigit = false, seenDec = false;
  while (i < n) {
    const QChar c = t.at(i);
    if (c.isDigit() && c.unicode() < 128) {
      s += c;
      seenDigit = true;
    } else if (c == dec && !seenDec) {
      s += QLatin1Char('.');
      seenDec = true;
    } else if (c == group && !seenDec) {
      // group separators are accepted anywhere in the whole part
    } else {
      break;
    }
    ++i;
  }
  if (!seenDigit) return std::nullopt;
  if (i < n && (t.at(i) == QLatin1Char('E') || t.at(i) == QLatin1Char('e'))) {
    s += QLatin1Char('e');
    ++i;
    if (i < n && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) s += t.at(i++);
    bool expDigit = false;
    while (i < n && t.at(i).isDigit()) {
      s += t.at(i++);
      expDigit = true;
    }
    if (!expDigit) return std::nullopt;
  }
  // Characters left over mean that the text as a whole is no number.
  if (i != n) return std::nullopt;
  bool ok = false;
  const double v = s.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace basic
