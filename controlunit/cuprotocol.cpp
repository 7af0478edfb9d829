/*
 * Builds the program commands sent to the control unit and checks and reads the frames that come
 * back. Commands are put together from digit texts: the number helpers turn car and parameter into
 * bits, then hexadecimal digits, then characters. Received frames are handled on character codes
 * directly, where CuFrameIsSound compares the last character with the one CuCheckCharacter works
 * out.
 */
#include "controlunit/cuprotocol.h"

#include <cmath>

namespace {

const QString kError = QStringLiteral("Error");

QString PadLeft(const QString& s, int width) { return s.rightJustified(width, QLatin1Char('0')); }

QChar CodeChar(int32_t number) { return QChar(static_cast<char16_t>(48 + number)); }

// The last hexadecimal digit of a character's code, as a number.
int LowHexDigit(QChar c) {
  // Code 58, the character for the number 10, is 3A in hexadecimal and gives 10 again.
  const QString hex = ConvertBase(QString::number(c.unicode()), 10, 16);
  return ConvertBase(hex.right(1), 16, 10).toInt();
}

}  // namespace

QString LongToBin(int32_t lValue) {
  if (lValue <= 0) return QStringLiteral("0");
  QString bits;
  for (uint32_t v = static_cast<uint32_t>(lValue); v > 0; v >>= 1)
    bits.prepend(QLatin1Char((v & 1) ? '1' : '0'));
  return bits;
}

// Beyond 32 digits the leading ones are shifted out; 32 digits starting with "1" give a negative
// number.
int32_t BinToLong(const QString& sBits) {
  uint32_t value = 0;
  for (QChar c : sBits) value = (value << 1) | (c == QLatin1Char('1') ? 1u : 0u);
  return static_cast<int32_t>(value);
}

QString ConvertBase(const QString& sValue, int iFromBase, int iToBase) {
  if (sValue.isEmpty() || iFromBase < 2 || iFromBase > 36 || iToBase < 2 || iToBase > 36)
    return kError;
  const QString text = sValue.toUpper();
  double value = 0;
  double weight = 1;
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    const QChar c = text.at(i);
    int digit = 0;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      digit = c.unicode() - '0';
    } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
      digit = c.unicode() - 'A' + 10;
    } else {
      return kError;
    }
    if (digit >= iFromBase) return kError;
    value += digit * weight;
    weight *= iFromBase;
  }
  // A text too long for a double has no digits to give.
  if (!std::isfinite(value)) return kError;
  QString out;
  // The body runs at least once, so the value 0 gives "0" and not an empty text.
  do {
    double remainder = value - iToBase * std::floor(value / iToBase);
    // Rounding of very large values must not produce a digit outside the base.
    if (remainder < 0 || remainder >= iToBase) remainder = 0;
    value = (value - remainder) / iToBase;
    const int r = static_cast<int>(remainder);
    out.prepend(r >= 10 ? QChar(static_cast<char16_t>(r + 55))
                        : QChar(static_cast<char16_t>('0' + r)));
  } while (value > 0);
  return out;
}

// Car 0 to 7 and parameter 0 to 31 fill the eight address bits exactly; PadLeft does not shorten
// longer ones. Car 2, parameter 5, value 9, repeat 2: the address 01000101 is hexadecimal 45, the
// digits add up to 5 + 4 + 9 + 2 = 20, and the command is "J54924$ with its leading quote.
QString BuildCuCommand(int32_t lParam, int32_t lCar, int32_t lValue, int32_t lRepeat) {
  const QString address = PadLeft(LongToBin(lCar), 3) + PadLeft(LongToBin(lParam), 5);
  const QString hex = PadLeft(ConvertBase(address, 2, 16), 2);
  const QChar low = CodeChar(ConvertBase(hex.right(1), 16, 10).toInt());
  const QChar high = CodeChar(ConvertBase(hex.left(1), 16, 10).toInt());
  const QChar value = CodeChar(lValue);
  const QChar repeat = CodeChar(lRepeat);

  const int sum = LowHexDigit(low) + LowHexDigit(high) + LowHexDigit(value) + LowHexDigit(repeat);
  const QString sumBits = PadLeft(ConvertBase(ConvertBase(QString::number(sum), 10, 16), 16, 2), 8);
  // These bits are code 48. Four digits add up to at most 60, so the mask covers all above the low
  // four bits: 20 is 00010100, which becomes 00110100, the character "4".
  const QString mask = QStringLiteral("00110000");
  QString checkBits;
  for (int i = 0; i < 8; ++i) {
    const bool one = sumBits.at(i) == QLatin1Char('1') || mask.at(i) == QLatin1Char('1');
    checkBits += QLatin1Char(one ? '1' : '0');
  }
  const QChar check(static_cast<char16_t>(BinToLong(checkBits)));

  return QStringLiteral("\"J") + low + high + value + repeat + check + QLatin1Char('$');
}

QChar CuCheckCharacter(const QString& frame) {
  uint32_t sum = 0;
  for (qsizetype i = 1; i + 1 < frame.size(); ++i) sum += frame.at(i).unicode();
  return QChar(static_cast<char16_t>('0' + (sum & 0xF)));
}

bool CuFrameIsSound(const QString& frame) {
  // The length test comes first because the second character is read next.
  if (frame.size() < 2 || frame.at(0) != QLatin1Char('?')) return false;
  const qsizetype n = frame.size();
  const bool status = frame.at(1) == QLatin1Char(':');
  if (status ? (n != kCuStatusFrameLength && n != kCuLongStatusFrameLength)
             : n != kCuLapFrameLength)
    return false;
  for (QChar c : frame) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  }
  return frame.at(n - 1) == CuCheckCharacter(frame);
}

// The characters "00003188" are the bytes 00, 00, 13 and 88 in hexadecimal, which is 5000 ms. The
// 64-bit result keeps a stamp with its top bit set positive, apart from the -1 for failure.
int64_t CuLapStamp(const QString& frame) {
  if (frame.size() < 10) return -1;
  int64_t stamp = 0;
  for (int byte = 0; byte < 4; ++byte) {
    const int low = frame.at(2 + 2 * byte).unicode() - '0';
    const int high = frame.at(3 + 2 * byte).unicode() - '0';
    if (low < 0 || low > 15 || high < 0 || high > 15) return -1;
    stamp = stamp << 8 | (high << 4 | low);
  }
  return stamp;
}
