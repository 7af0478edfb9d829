#pragma once
// The control unit's serial protocol: the poll, the 8-character program command with its
// check character, and the small number helpers the command and the position tower use.
#include <QString>
#include <cstdint>

// A double quote followed by "?": asks the unit for its next frame.
inline const QString kCuPoll = QStringLiteral("\"?");

// The program command for one car: '"', 'J', the address (car x 32 + parameter) as its low
// and high 4 bits, the value, the repeat count, the check character and '$'; every number as
// the character of code 48 + number.
QString BuildCuCommand(int32_t lParam, int32_t lCar, int32_t lValue, int32_t lRepeat);

// Binary digits, most significant first, without leading zeros; "0" for 0 (and below).
QString LongToBin(int32_t lValue);
// The value of binary digits, the last one being 2^0; any character but "1" counts as 0.
int32_t BinToLong(const QString& sBits);
// sValue from base iFromBase (2..36) to base iToBase (2..36), digits 0-9 and A-Z; "Error" for
// an empty text, a base out of range or a character that is no digit of iFromBase.
QString ConvertBase(const QString& sValue, int iFromBase, int iToBase);
