/*
 * Checks the tick clock, the program timers, the waits and the display of seconds. Tests on the
 * TalmekoTest fixture run on virtual time, which moves when `time` is advanced or a wait runs; due
 * timers fire on the way, and their handlers read the clock at the due time. Tests that measure
 * the real clock call InitExactTimer and then SetTimeBackend(nullptr) before the first reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/clock.h"
#include "core/settings.h"
#include "testsupport.h"

class ClockTest : public TalmekoTest {};

TEST_F(ClockTest, VirtualTimeStartsAtThousandSecondsAndReadsFourDecimals) {
  EXPECT_EQ(GetExactSeconds(), 1000 * kTicksPerSecond);
  time->advance(1);
  // A tick is 0.1 ms, so 1000 s are 10000000 ticks and one more reads as 1000.0001 s.
  EXPECT_EQ(GetExactSeconds(), 10000001);
  EXPECT_DOUBLE_EQ(TicksToSeconds(GetExactSeconds()), 1000.0001);
  time->advanceSeconds(0.12345);  // 1234.5 ticks: halves go to the even tick
  EXPECT_EQ(GetExactSeconds(), 10000001 + 1234);
}

TEST(ExactClock, CountsBecomeTicksRoundedHalfToEven) {
  EXPECT_EQ(CountToTicks(123456789, 10000000), 123457);  // 12.3457 s
  EXPECT_EQ(CountToTicks(5, 100000), 0);                 // 0.5 tick -> even 0
  EXPECT_EQ(CountToTicks(15, 100000), 2);                // 1.5 ticks -> 2
  EXPECT_EQ(CountToTicks(-15, 100000), -2);
  // The largest count at 1 GHz: multiplying it by the 10000 ticks of a second first would overflow
  // 64 bits. The exact value is 92233720368547.76 ticks, rounded up to the number expected.
  EXPECT_EQ(CountToTicks(9223372036854775807LL, 1000000000LL), 92233720368548LL);
}

TEST(ExactClock, SecondsBecomeTicksWithoutWrappingRound) {
  constexpr Ticks kMax = std::numeric_limits<Ticks>::max();
  constexpr Ticks kMin = std::numeric_limits<Ticks>::min();
  struct Case {
    double in;
    Ticks out;
  } cases[] = {
      {0.12345, 1234},
      {-1.5, -15000},
      {NAN, 0},
      {1E+300, kMaxTickSpan},
      {-1E+300, -kMaxTickSpan},
      {INFINITY, kMaxTickSpan},
      {-INFINITY, -kMaxTickSpan},
      {9.3E+14, kMaxTickSpan},  // would not fit a tick count at all
      {2E+14, 2000000000000000000LL},
  };
  for (auto c : cases) EXPECT_EQ(SecondsToTicks(c.in), c.out) << c.in;
  // A reading minus the longest span, and the interval back, stay exact.
  const Ticks reading = 123456789;
  EXPECT_EQ(TicksMinus(reading, TicksMinus(reading, kMaxTickSpan)), kMaxTickSpan);
  EXPECT_EQ(TicksMinus(reading, TicksMinus(reading, -kMaxTickSpan)), -kMaxTickSpan);
  // At the ends of the range the difference is held instead of wrapping. 0 minus kMin would be one
  // more than kMax, so it gives kMax.
  EXPECT_EQ(TicksMinus(kMax, -1), kMax);
  EXPECT_EQ(TicksMinus(kMin, 1), kMin);
  EXPECT_EQ(TicksMinus(0, kMin), kMax);
  EXPECT_EQ(TicksMinus(-5, 7), -12);
}

TEST(ExactClock, RealClockIsMonotonicAfterInit) {
  InitExactTimer();
  SetTimeBackend(nullptr);
  const Ticks a = GetExactSeconds();
  const Ticks b = GetExactSeconds();
  EXPECT_GE(b, a);
}

TEST_F(ClockTest, TimersFireInOrderWithBasicSemantics) {
  std::vector<std::pair<char, Ticks>> fired;
  ProgramTimer a([&] { fired.push_back({'a', GetExactSeconds()}); });
  ProgramTimer b([&] { fired.push_back({'b', GetExactSeconds()}); });
  ProgramTimer off([&] { fired.push_back({'x', GetExactSeconds()}); });
  a.setInterval(300);
  b.setInterval(200);
  off.setInterval(100);
  off.setEnabled(false);
  const Ticks t0 = GetExactSeconds();
  // Setting the interval has armed a and b. Within 600 ms b falls due at 200, 400 and 600 and a at
  // 300 and 600, which makes five firings; 200 ms are 2000 ticks.
  time->advanceMs(600);
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_EQ(fired[0], std::make_pair('b', t0 + 2000));
  EXPECT_EQ(fired[1], std::make_pair('a', t0 + 3000));
  EXPECT_EQ(fired[2], std::make_pair('b', t0 + 4000));
  // a and b both fall due at 600 ms: the one armed first fires first
  EXPECT_EQ(fired[3].second, t0 + 6000);
  EXPECT_EQ(fired[4].second, t0 + 6000);
  EXPECT_EQ(GetExactSeconds(), t0 + 6000);

  fired.clear();
  time->advanceMs(100);
  a.setInterval(300);  // setting the interval restarts the countdown
  time->advanceMs(250);
  // Without the restart a would have fired at 900 ms, counted from its last firing at 600. It is
  // now 950 ms, and the restart at 700 has moved the due time to 1000.
  EXPECT_TRUE(std::none_of(fired.begin(), fired.end(), [](auto p) { return p.first == 'a'; }));
  time->advanceMs(50);
  EXPECT_TRUE(std::any_of(fired.begin(), fired.end(), [](auto p) { return p.first == 'a'; }));

  fired.clear();
  a.setInterval(0);  // interval 0 is off
  b.setEnabled(false);
  time->advanceMs(1000);
  EXPECT_TRUE(fired.empty());
  // An interval of 0 and a disabled timer both leave nothing armed in the backend, so silence
  // alone would not be enough here.
  EXPECT_EQ(time->armedCount(), 0);
}

TEST_F(ClockTest, ATimerMayStopOrRestartItselfWhileFiring) {
  int count = 0;
  ProgramTimer t;
  t.setOnTimer([&] {
    if (++count == 2) t.setEnabled(false);
  });
  t.setInterval(100);
  time->advanceMs(1000);
  // Ten intervals fit into the second, but the handler switches its own timer off at the second
  // firing, and the backend must not arm it again afterwards.
  EXPECT_EQ(count, 2);
}

TEST_F(ClockTest, WaitSecondsRunsEventsUntilItsEnd) {
  int ticks = 0;
  ProgramTimer t([&] { ++ticks; });
  t.setInterval(500);
  const Ticks start = GetExactSeconds();
  // A wait of zero or less returns at once: time does not move and no timer runs.
  WaitSeconds(0);
  WaitSeconds(-3);
  EXPECT_EQ(GetExactSeconds(), start);
  EXPECT_EQ(ticks, 0);
  WaitSeconds(2);
  EXPECT_EQ(GetExactSeconds(), start + 2 * kTicksPerSecond);
  // Firings at 500, 1000, 1500 and 2000 ms: the one that falls due exactly at the end of the wait
  // still counts.
  EXPECT_EQ(ticks, 4);
}

TEST_F(ClockTest, NestedWaitsInsideAHandlerKeepTimeMovingForward) {
  std::vector<Ticks> seen;
  ProgramTimer t;
  t.setOnTimer([&] {
    seen.push_back(GetExactSeconds());
    t.setEnabled(false);
    // This wait runs inside the outer one, from 0.1 s to 1.1 s. The outer wait keeps its own end
    // at 3 s and is not made longer by it. The timer is off by now, so it cannot fire into its own
    // handler.
    WaitSeconds(1);
  });
  t.setInterval(100);
  const Ticks start = GetExactSeconds();
  WaitSeconds(3);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], start + 1000);
  EXPECT_EQ(GetExactSeconds(), start + 3 * kTicksPerSecond);
}

TEST(ExactClock, ReadingBeforeInitFails) {
  ResetExactTimer();
  EXPECT_THROW(GetExactSeconds(), std::domain_error);
  // The clock is shared by the whole process, so it is started again for the tests that follow.
  InitExactTimer();
  EXPECT_NO_THROW(GetExactSeconds());
}

TEST(RealWait, ReturnsNoEarlierThanItsEnd) {
  InitExactTimer();
  SetTimeBackend(nullptr);
  const Ticks start = GetExactSeconds();
  WaitMilliseconds(30);
  // 30 ms are 300 ticks. Only the lower bound is checked, since a busy machine may return later.
  EXPECT_GE(GetExactSeconds() - start, 300);
}

class FormatSecondsTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    // FormatSeconds takes the separator and the format from the live settings, so both are fixed
    // here.
    Live().sDecimalSeparator = ",";
    Live().sTimeFormat = "###0.000";
  }
};

TEST_F(FormatSecondsTest, BothForms) {
  // Below an hour the text is minutes and the rest in the time format; from 3600 s on it is hours,
  // minutes and whole seconds without padding. Those seconds round half to even: 3600.5 ends in 0,
  // 3601.5 in 2. Values too large to split, such as 2147483647.5, follow two zero fields unsplit.
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {5.3, "0:5,300"},       {65.25, "1:5,250"},
      {120, "2:0,000"},       {659.9, "10:59,900"},
      {3599.9, "59:59,900"},  {3600, "01:00:0"},
      {3725.6, "01:02:6"},    {7322, "02:02:2"},
      {360000, "100:00:0"},   {3600.5, "01:00:0"},
      {3601.5, "01:00:2"},    {-90, "0:-90,000"},
      {0.00001, "0:0,000"},   {0, "0:0,000"},
      {1E+33, "00:00:1E+33"}, {1E+16, "00:00:1E+16"},
      {59, "0:59,000"},       {60, "1:0,000"},
      {0.00006, "0:0,000"},   {2147483647.5, "00:00:2147483647,5"},
  };
  for (auto c : cases) EXPECT_EQ(FormatSeconds(c.in), QString::fromUtf8(c.out)) << c.in;
}

// The rest's rounding never shows 60 seconds: the minute is carried (the race clock passes
// these values for a few ticks a minute).
TEST_F(FormatSecondsTest, RoundingUpToAWholeMinuteCarriesIt) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {59.9994, "0:59,999"},  {59.9996, "1:0,000"},   {119.9996, "2:0,000"},
      {659.9999, "11:0,000"}, {3599.9996, "01:00:0"},
  };
  for (auto c : cases) EXPECT_EQ(FormatSeconds(c.in), QString::fromUtf8(c.out)) << c.in;
  Live().sTimeFormat = "0.00";
  // The carry follows the places of the format: 59.996 with two places would show 60,00 and is
  // carried, 59.994 stays at 59,99.
  EXPECT_EQ(FormatSeconds(119.996), "2:0,00");
  EXPECT_EQ(FormatSeconds(119.994), "1:59,99");
}

TEST_F(FormatSecondsTest, FollowsTheTimeFormatAndSeparator) {
  Live().sTimeFormat = "0.00";
  EXPECT_EQ(FormatSeconds(65.256), "1:5,26");
  Live().sDecimalSeparator = ".";
  Live().sTimeFormat = "###0.000";
  EXPECT_EQ(FormatSeconds(65.25), "1:5.250");
}
