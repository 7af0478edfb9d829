/*
 * Checks the numeric, sorting, random and colour helpers against small tables of inputs and
 * expected results. The numeric tables treat index 0 as an unused slot, so their expected results
 * start at index 1, while the string sort works from index 0. Tests that depend on random draws
 * first script the generator, which fixes the pivots and the numbers drawn. Larger generated lists
 * are then compared with the standard library's sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/helpers.h"
#include "core/random.h"
#include "testsupport.h"

namespace {
constexpr uint32_t kRed = 255;
constexpr uint32_t kGreen = 65280;

// Red sits in the lowest byte and blue in the third, so Rgb(0, 255, 0) is 255 * 256 = 65280, the
// value of kGreen.
uint32_t Rgb(int r, int g, int b) { return r + 256u * g + 65536u * b; }
// Folds one character at a time, so the length never changes: ß stays ß, where QString::toUpper
// would make it SS.
QString Caps(const QString& s) {
  QString r = s;
  for (QChar& c : r) c = c.toUpper();
  return r;
}
}  // namespace

class HelpersTest : public TalmekoTest {};

TEST_F(HelpersTest, MinAndMaxScanEntriesOneToCount) {
  // The -100 in slot 0 would win every minimum if it were read. A count of 0 still yields entry 1
  // (3.2), and a table without an entry 1 yields 0.
  struct Case {
    std::vector<double> values;  // index 0 is not read
    long count;
    double min, max;
  } cases[] = {
      {{-100, 3.2, 1.5, 1.5, 7}, 4, 1.5, 7},
      {{-100, 3.2, 1.5, 1.5, 7}, 1, 3.2, 3.2},
      {{-100, 3.2, 1.5, 1.5, 7}, 0, 3.2, 3.2},
      {{-100, 3.2, 1.5, 1.5, 7}, 3, 1.5, 3.2},
      {{-100, 3.2, 1.5, 1.5, 7}, 99, 1.5, 7},  // the scan ends with the table
      {{0}, 3, 0, 0},
      {{}, 3, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Min(c.values, c.count), c.min) << c.count;
    EXPECT_EQ(Max(c.values, c.count), c.max) << c.count;
  }
}

TEST_F(HelpersTest, ShellSortSortsEntriesOneToCountAscending) {
  struct Case {
    std::vector<double> in;
    long count;
    std::vector<double> out;
  } cases[] = {
      {{9, 5, 1, 4, 1}, 4, {9, 1, 1, 4, 5}},
      {{9, 5, 1, 4, 1}, 3, {9, 1, 4, 5, 1}},
      {{9, 5, 1, 4, 1}, 1, {9, 5, 1, 4, 1}},
      {{9, 5, 1, 4, 1}, 0, {9, 5, 1, 4, 1}},
      {{9, 5, 1, 4, 1}, -3, {9, 5, 1, 4, 1}},
      {{9, 5, 1, 4, 1}, 50, {9, 1, 1, 4, 5}},
      {{9, 1e23, 3e26, 12.5, 12.4999}, 4, {9, 12.4999, 12.5, 1e23, 3e26}},
  };
  for (auto& c : cases) {
    ShellSort(c.in, c.count);
    EXPECT_EQ(c.in, c.out) << c.count;
  }
  // 7919 and 301 share no factor, so the 301 values are all different and run from -150.5 to
  // 149.5. Slot 0 holds -1 and must stay in front, hence the begin() + 1 below.
  std::vector<double> big(1, -1);
  for (int i = 0; i < 301; ++i) big.push_back((i * 7919) % 301 - 150.5);
  std::vector<double> want = big;
  std::sort(want.begin() + 1, want.end());
  ShellSort(big, 301);
  EXPECT_EQ(big, want);
}

TEST_F(HelpersTest, QuickSortStringsIgnoresCaseWhateverPivotIsDrawn) {
  const std::vector<std::vector<double>> scripts = {
      {0.0, 0.0, 0.0}, {0.999, 0.999, 0.999}, {0.5, 0.2, 0.7}, {}};
  for (const auto& script : scripts) {
    ScriptRandom(script);
    QStringList names{"Otto", "anna", "Bernd", "ANNA"};
    QuickSortStrings(names);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(Caps(names[0]), "ANNA");
    EXPECT_EQ(Caps(names[1]), "ANNA");
    // Equal keys may come out in either order, but both spellings must survive; a swap that
    // duplicated one would pass the two checks above.
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names.mid(2), (QStringList{"Bernd", "Otto"}));
  }
  // Order follows the code of the upper-case letter, not a dictionary: Z is U+005A and Ä is
  // U+00C4, so Ärger comes after Zorn.
  QStringList umlauts{"Ärger", "Zorn", "anton", "Ödön", "zeta"};
  QuickSortStrings(umlauts);
  EXPECT_EQ(umlauts, (QStringList{"anton", "zeta", "Zorn", "Ärger", "Ödön"}));
  QStringList two{"b", "A"};
  QuickSortStrings(two);
  EXPECT_EQ(two, (QStringList{"A", "b"}));
}

TEST_F(HelpersTest, QuickSortStringsKeepsOutsideTheRangeAndSortsLongLists) {
  QStringList part{"z", "d", "c", "b", "a"};
  // Both bounds are zero-based and inclusive: positions 1 to 3 hold d, c, b and become b, c, d,
  // while z and a stay put.
  QuickSortStrings(part, 1, 3);
  EXPECT_EQ(part, (QStringList{"z", "b", "c", "d", "a"}));
  QuickSortStrings(part, 3, 99);  // cut to the list
  EXPECT_EQ(part, (QStringList{"z", "b", "c", "a", "d"}));

  QStringList many;
  // Each number from 0 to 999 occurs twice and "gleich" 2000 times. Entries with equal keys are
  // identical, so the stable sort gives the only correct result even for an unstable sort.
  for (int i = 0; i < 2000; ++i) many << QString("Fahrer %1").arg((i * 7919) % 1000) << "gleich";
  QStringList want = many;
  std::stable_sort(want.begin(), want.end(),
                   [](const QString& a, const QString& b) { return Caps(a) < Caps(b); });
  QuickSortStrings(many);
  EXPECT_EQ(many, want);
}

TEST_F(HelpersTest, RandomNumberGivesWholeNumbersInItsBounds) {
  // The draws map to the lowest, highest and middle value: 0.999999 * 6 rounds down to 5, plus 1
  // is 6, and 0.5 * 5 rounds down to 2, minus 2 is 0.
  ScriptRandom({0.0, 0.999999, 0.5});
  EXPECT_EQ(RandomNumber(1, 6), 1);
  EXPECT_EQ(RandomNumber(1, 6), 6);
  EXPECT_EQ(RandomNumber(-2, 2), 0);
  std::set<long> seen;
  for (int i = 0; i < 2000; ++i) {
    const long n = RandomNumber(1, 6);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 6);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(HelpersTest, ColourParts) {
  // As a signed value 0x80000005 is -2147483643. Divided by 256 it truncates to -8388607, whose
  // low byte is 1; a bit shift would give 0 instead.
  struct Case {
    uint32_t color;
    int16_t red, green, blue;
  } cases[] = {
      {65280, 0, 255, 0},           {255, 255, 0, 0},      {16711935, 255, 0, 255},
      {0x123456, 0x56, 0x34, 0x12}, {0x80000005, 5, 1, 1},  // a negative 32-bit value divides
                                                            // towards zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetRed(c.color), c.red) << c.color;
    EXPECT_EQ(GetGreen(c.color), c.green) << c.color;
    EXPECT_EQ(GetBlue(c.color), c.blue) << c.color;
  }
}

TEST_F(HelpersTest, BlendColorStepsFromEmptyToFull) {
  // The empty end is not pure red: 0 percent gives 254, 1, 0. Above 100 percent the result is 0,
  // not the full colour.
  const std::pair<int, uint32_t> cases[] = {
      {100, kGreen}, {50, Rgb(126, 129, 0)}, {0, Rgb(254, 1, 0)}, {101, 0}, {255, 0},
  };
  for (const auto& [percent, color] : cases)
    EXPECT_EQ(BlendColor(percent, kGreen, kRed), color) << percent;
  for (int p = 1; p <= 100; ++p) {
    const uint32_t before = BlendColor(p - 1, kGreen, kRed);
    const uint32_t now = BlendColor(p, kGreen, kRed);
    EXPECT_GE(GetGreen(now), GetGreen(before)) << p;
    EXPECT_LE(GetRed(now), GetRed(before)) << p;
  }
}
