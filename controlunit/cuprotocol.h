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

// Frames from the unit end in "$" (not part of the frame). A lap frame has 12 characters: "?",
// the car, the unit's clock in eight characters, the crossed sector ("1" the finish line) and
// the check character; a status frame 16, or 18 from newer units, with ":" second. Frames
// are printable; every character but the first up to the check character adds its code to
// the check, whose low four bits the check character carries as "0" + value.
constexpr int kCuLapFrameLength = 12;
constexpr int kCuStatusFrameLength = 16;
constexpr int kCuLongStatusFrameLength = 18;
// The check character a whole frame should end in (that last character not counted).
QChar CuCheckCharacter(const QString& frame);
// Right length for its kind and a right check character.
bool CuFrameIsSound(const QString& frame);
// The unit's clock in a lap frame, in ms: characters 3 to 10 are four bytes, most significant
// first, each written low nibble first, each nibble as "0" + value. -1 when one of them is no
// nibble.
int64_t CuLapStamp(const QString& frame);
