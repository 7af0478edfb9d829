#include <gtest/gtest.h>

#include <set>

#include "controlunit/cuprotocol.h"

namespace {

QString Expected(int param, int car, int value, int repeat) {
  const int address = car * 32 + param;
  const int low = address & 15, high = address >> 4;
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
  EXPECT_EQ(BinToLong(QStringLiteral("1x1")), 5);
}

}  // namespace
