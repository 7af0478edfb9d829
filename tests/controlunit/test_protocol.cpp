/*
 * Checks the text encoding spoken with the control unit: commands built for it, number
 * conversions, and frames read from it. Commands are compared with literal examples and with an
 * independent calculation in this test, so the builder isn't checked against itself. Values travel
 * as nibbles, written as the characters "0" to "?", which are 48 plus 0 to 15.
 */
#include <gtest/gtest.h>

#include <set>

#include "controlunit/cuprotocol.h"

namespace {

QString Expected(int param, int car, int value, int repeat) {
  // The car sits above the five parameter bits. Car 7 with parameter 19 gives 243, so low is 3 and
  // high is 15, sent low first as "3?".
  const int address = car * 32 + param;
  const int low = address & 15, high = address >> 4;
  // For address 243, value 0 and repeat 1 the sum is 3 + 15 + 0 + 1 = 19, so the check character
  // is "3".
  const int check = (low + high + value + repeat) % 16;
  auto c = [](int n) { return QChar(static_cast<char16_t>(48 + n)); };
  return QStringLiteral("\"J") + c(low) + c(high) + c(value) + c(repeat) + c(check) +
         QLatin1Char('$');
}

TEST(CuProtocol, TheWorkedExamplesAndAddressCharacters) {
  EXPECT_EQ(BuildCuCommand(6, 0, 9, 2), QStringLiteral("\"J60921$"));
  EXPECT_EQ(BuildCuCommand(19, 7, 0, 1), QStringLiteral("\"J3?013$"));
  const struct {
    int param, car;
    const char* address;
  } cases[] = {{0, 0, "00"}, {0, 1, "02"}, {0, 5, "0:"}, {17, 7, "1?"}, {18, 7, "2?"}};
  for (const auto& c : cases) {
    EXPECT_EQ(BuildCuCommand(c.param, c.car, 3, 2).mid(2, 2), QString::fromLatin1(c.address))
        << c.param << "/" << c.car;
  }
}

// Every parameter in use, cars 0, 1, 5 and 7, every value and both repeat counts: the check
// character takes all sixteen values on the way.
TEST(CuProtocol, EveryParameterCarValueAndCheckSum) {
  std::set<QChar> checks;
  for (int param : {0, 1, 2, 6, 17, 18, 19}) {
    for (int car : {0, 1, 5, 7}) {
      for (int value = 0; value <= 15; ++value) {
        for (int repeat : {1, 2}) {
          const QString cmd = BuildCuCommand(param, car, value, repeat);
          ASSERT_EQ(cmd, Expected(param, car, value, repeat))
              << param << " " << car << " " << value << " " << repeat;
          // Reached only when the command matched, so position 6, just before the closing "$",
          // holds the check character.
          checks.insert(cmd.at(6));
        }
      }
    }
  }
  EXPECT_EQ(checks.size(), 16u);
}

TEST(CuProtocol, NumberHelpers) {
  const struct {
    const char* value;
    int from, to;
    const char* expected;
  } bases[] = {
      {"ff", 16, 10, "255"},   {"0", 16, 10, "0"},      {"12", 2, 10, "Error"},
      {"", 16, 10, "Error"},   {"255", 10, 16, "FF"},   {"11110", 2, 16, "1E"},
      {"Z", 36, 10, "35"},     {"10", 10, 1, "Error"},  {"10", 1, 10, "Error"},
      {"10", 37, 10, "Error"}, {"1-0", 10, 2, "Error"}, {"zz", 36, 2, "10100001111"},
  };
  for (const auto& b : bases) {
    EXPECT_EQ(ConvertBase(QString::fromLatin1(b.value), b.from, b.to),
              QString::fromLatin1(b.expected))
        << b.value << " " << b.from << "->" << b.to;
  }
  // A text too long for a double gives no digits instead of garbage.
  EXPECT_EQ(ConvertBase(QString(400, QLatin1Char('9')), 10, 2), QStringLiteral("Error"));

  EXPECT_EQ(LongToBin(0), QStringLiteral("0"));
  EXPECT_EQ(LongToBin(5), QStringLiteral("101"));
  EXPECT_EQ(LongToBin(199), QStringLiteral("11000111"));
  EXPECT_EQ(BinToLong(QStringLiteral("0101")), 5);
  EXPECT_EQ(BinToLong(QString()), 0);
  // A character that is no binary digit still holds its place and counts as 0: 4 + 0 + 1.
  EXPECT_EQ(BinToLong(QStringLiteral("1x1")), 5);
}

// The unit's own frames: the check character and the clock of a lap frame.
TEST(CuProtocol, FramesFromTheUnit) {
  const struct {
    const char* frame;
    bool sound;
  } frames[] = {
      {"?2003037?>1=", true},         {"?20030:9211<", true},     {"?:>>>>>>0006008<", true},
      {"?:>>>>>>000600800<", true},   {"?2003037?>1<", false},    {"?2003037?>1", false},
      {"?2003037?>1==", false},       {"?:>>>>>>0006008", false}, {"?:>>>>>>00060080<", false},
      {"?:>>>>>>0006008000<", false}, {"!2003037?>1=", false},    {"", false},
  };
  for (const auto& f : frames)
    EXPECT_EQ(CuFrameIsSound(QString::fromLatin1(f.frame)), f.sound) << f.frame;
  // A control byte inside a frame is no part of what the unit sends.
  QString withBell = QStringLiteral("?2003037?>1=");
  withBell[4] = QChar(0x07);
  // The check character is computed again, so the control byte alone must cause the rejection.
  withBell[11] = CuCheckCharacter(withBell);
  EXPECT_FALSE(CuFrameIsSound(withBell));

  // Eight nibbles from position 2 form the stamp, each pair low nibble first: 00 30 37 ?> reads as
  // hex 000373EF, 226287.
  EXPECT_EQ(CuLapStamp(QStringLiteral("?2003037?>1=")), 226287);
  EXPECT_EQ(CuLapStamp(QStringLiteral("?20030:9211<")), 236050);
  // The largest stamp must stay positive, distinct from the -1 that marks a bad character.
  EXPECT_EQ(CuLapStamp(QStringLiteral("?1????????1=")), 0xFFFFFFFFLL);
  EXPECT_EQ(CuLapStamp(QStringLiteral("?1000000001=")), 0);
  // "@" and, below, "/" are the direct neighbours of the valid range "0" to "?".
  EXPECT_EQ(CuLapStamp(QStringLiteral("?10000000@1=")), -1);
  EXPECT_EQ(CuLapStamp(QStringLiteral("?1/00000001=")), -1);
}

}  // namespace
