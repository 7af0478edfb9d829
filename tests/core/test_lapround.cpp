#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/clock.h"
#include "core/lapround.h"

// A lap as the lap log keeps it (ticks), as a stored literal, and as the difference of two
// crossing times all give one figure; halves go to the even millisecond.
TEST(LapRounded, OneLapOneFigureHalvesToEven) {
  struct Case {
    double seconds;
    double shown;
  } const cases[] = {
      {TicksToSeconds(27765), 2.776},           // half: even neighbour below
      {2.7765, 2.776},                          // stored as 2.77649999...
      {1000.1234 + 2.7765 - 1000.1234, 2.776},  // a crossing difference a few ulps above
      {TicksToSeconds(224985), 22.498},
      {100.1234 + 22.4985 - 100.1234, 22.498},  // 22.498500000000007
      {22.4975, 22.498},                        // half: even neighbour above
      {1000.1234 + 22.4975 - 1000.1234, 22.498},
      {7.1234, 7.123},
      {7.1236, 7.124},
      {2.77651, 2.777},  // no whole tick: plain rounding
      {59.9996, 60.0},
      {-2.7765, -2.776},
      {0, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LapRounded(c.seconds), c.shown) << c.seconds;
}

TEST(LapRounded, NoLapValuesAndNonNumbersStay) {
  EXPECT_EQ(LapRounded(1E+33), 1E+33);
  EXPECT_EQ(LapRounded(3E+26), 3E+26);
  EXPECT_TRUE(std::isnan(LapRounded(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isinf(LapRounded(std::numeric_limits<double>::infinity())));
}

TEST(LapText, TheRoundedLapInTheTimeFormat) {
  EXPECT_EQ(LapText(22.4985, QStringLiteral("###0.000")), QStringLiteral("22,498"));
  EXPECT_EQ(LapText(100.1234 + 22.4985 - 100.1234, QString()), QStringLiteral("22,498"));
  EXPECT_EQ(LapText(2.7765, QStringLiteral("0.00")), QStringLiteral("2,78"));
  EXPECT_EQ(LapText(0, QStringLiteral("###0.000")), QStringLiteral("0,000"));
}
