/*
 * Compares the number conversions of `basic` with tables of inputs and expected results: rounding
 * to whole numbers, cutting, number to text, patterns, and text back to numbers. Separators are
 * passed as arguments where they matter, so no fixture or settings are needed. CInt, CLng and CDbl
 * return an optional that is empty when the input does not fit or cannot be read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/basic.h"

using namespace basic;

TEST(BasicNumbers, WholeNumbersRoundHalfToEven) {
  struct Case {
    double in;
    int out;
  } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},  {-0.5, 0},
               {-1.5, -2}, {2.4999, 2}, {2.51, 3}, {32767.4, 32767}};
  for (auto c : cases) {
    ASSERT_TRUE(CInt(c.in).has_value()) << c.in;
    EXPECT_EQ(*CInt(c.in), c.out) << c.in;
  }
  // 32767.5 is a tie that goes to the even 32768, one past the 16-bit range, so the result is
  // empty although 32767.4 still converts.
  EXPECT_FALSE(CInt(32767.5).has_value());
  EXPECT_FALSE(CInt(-32768.6).has_value());
  EXPECT_FALSE(CInt(NAN).has_value());
  EXPECT_EQ(*CLng(2147483646.5), 2147483646);
  EXPECT_FALSE(CLng(2147483647.5).has_value());
}

TEST(BasicNumbers, IntFloorsAndFixCuts) {
  EXPECT_EQ(Int(2.7), 2);
  EXPECT_EQ(Int(-2.1), -3);
  EXPECT_EQ(Fix(-2.7), -2);
}

// At most 15 significant digits are written, which turns 0.1 + 0.2 into 0,3. 123456789012345 and
// 0.0001 are still written out; 1E+15 and 0.00001 take an exponent.
TEST(BasicNumbers, NumberToText) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0, "0"},
      {1.5, "1,5"},
      {-0.25, "-0,25"},
      {100, "100"},
      {1E+23, "1E+23"},
      {1E+16, "1E+16"},
      {3E+26, "3E+26"},
      {123456789012345.0, "123456789012345"},
      {1E+15, "1E+15"},
      {0.00001 / 60, "1,66666666666667E-07"},
      {0.0001, "0,0001"},
      {0.00001, "1E-05"},
      {1.0 / 3, "0,333333333333333"},
      {59.9996, "59,9996"},
      {0.1 + 0.2, "0,3"},
  };
  for (auto c : cases) EXPECT_EQ(NumToText(c.in, QChar(',')), QString::fromUtf8(c.out)) << c.in;
  EXPECT_EQ(NumToText(2.5, QChar('.')), "2.5");
}

// Ties go away from zero here, unlike in CInt: 2.5 gives 3, not 2. 2.675 lies just under the tie
// in binary and still gives 2,68, so the decimal digits decide.
TEST(BasicNumbers, FormatPatternsRoundHalfAwayFromZero) {
  struct Case {
    double in;
    const char* pattern;
    const char* out;
  } cases[] = {
      {5.3, "###0.000", "5,300"},
      {59.9996, "###0.000", "60,000"},
      {0.0005, "###0.000", "0,001"},
      {-0.0005, "###0.000", "-0,001"},
      {2.675, "0.00", "2,68"},
      {-90, "###0.000", "-90,000"},
      {1e33, "###0.000", "1000000000000000000000000000000000,000"},  // the "no time" value
      {1234.5, "###0.000", "1234,500"},
      {7, "00", "07"},
      {123, "00", "123"},
      {0.4, "#", ""},
      {2.5, "0", "3"},
      {1234567.891, "#,##0.00", "1.234.567,89"},
      {0.25, "0.0#", "0,25"},
      {0.2, "0.0#", "0,2"},
      // Rounded once: the digit after the last place decides, not an earlier rounding.
      {1.2344999999, "###0.000", "1,234"},
      {0.12499999967531039, "#,##0.00", "0,12"},
      {-1.2344999999, "###0.000", "-1,234"},
      {9.9995, "0.000", "10,000"},
      {1E+20, "0.000", "100000000000000000000,000"},
      {1E-20, "0.00", "0,00"},
  };
  for (auto c : cases)
    EXPECT_EQ(Format(c.in, QString::fromUtf8(c.pattern), QChar(','), QChar('.')),
              QString::fromUtf8(c.out))
        << c.in << " " << c.pattern;
}

// The decimal sign is the point, blanks are skipped, and reading stops at the first character that
// does not fit: &O178 is read as octal 17, which is 15. &HFFFF is -1 because it counts as a signed
// 16-bit number.
TEST(BasicNumbers, ValReadsTheLeadingNumber) {
  struct Case {
    const char* in;
    double out;
  } cases[] = {{"2.6", 2.6},   {"2,6", 2},       {"  12abc", 12},  {"abc", 0},
               {"", 0},        {"-3.5e2", -350}, {"1 000", 1000},  {"&HFF", 255},
               {"&HFFFF", -1}, {"+7", 7},        {".5", 0.5},      {"&O7", 7},
               {"&o17", 15},   {"&O178", 15},    {"&O177777", -1}, {"&O", 0}};
  for (auto c : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(BasicNumbers, TextToDoubleUsesTheSystemSeparators) {
  struct Case {
    const char* in;
    bool ok;
    double out;
  } cases[] = {{"1,5", true, 1.5},    {" 0,09 ", true, 0.09}, {"-20", true, -20},
               {"1.000", true, 1000}, {"1E+23", true, 1E+23}, {"abc", false, 0},
               {"", false, 0},        {"1,5x", false, 0},     {"1E", false, 0}};
  for (auto c : cases) {
    // Unlike with Val, the whole text must be a number: "1,5x" fails instead of giving 1.5.
    auto v = CDbl(QString::fromUtf8(c.in), QChar(','), QChar('.'));
    EXPECT_EQ(v.has_value(), c.ok) << c.in;
    if (c.ok && v) {
      EXPECT_DOUBLE_EQ(*v, c.out) << c.in;
    }
  }
}
