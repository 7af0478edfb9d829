// The end of a time race whose laps come from a Control Unit through a real port: crossings
// the unit stamped before the end that are still on their way count before the results close.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controlunit/culink.h"
#include "controlunit/cuservice.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "race/buttons.h"
#include "race/state.h"
#include "tests/controlunit/ptytest.h"
#include "tests/controlunit/timedunit.h"

namespace {

class CuTimeRaceEnd : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    s().iRaceType = 1;
    s().dRaceDuration = 12;
    s().dDeadTime = 0.5;
    prompts->answer(mb2::kYes);
    SetControlUnitLink(&link);
  }
  void TearDown() override {
    SetControlUnitLink(&fakes.controlUnit);
    PtyTest::TearDown();
  }
  // The unit's start light from its start button to lights-out; the race is released. The
  // cars' crossings are planned at lights-out (`plan`), before the unit is asked again: it
  // cannot hold a crossing it was given only after it said it held nothing.
  void release(TimedUnit& track, const std::function<void()>& plan = {}) {
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    for (char light : {'0', '1', '2', '3', '4', '5', '6'}) {
      track.light = light;
      advanceMs(500);
    }
    track.light = '7';
    lightsOut = CurrentTimeBackend().now();
    // The unit's own end.
    end = lightsOut + SecondsToTicks(s().dRaceDuration);
    if (plan) plan();
    advanceMs(500);
    ASSERT_TRUE(s().bRaceReleased);
  }
  // Six cars on laps of 1,9..2,4 s from 0,3..1,3 s after lights-out at `out`, so the crossings
  // fall at every phase of the polls, until 1,5 s before the end; then each car's last crossing
  // `lastMs` from the end (before or after it), and one more after the end.
  void sixCarsToTheEnd(TimedUnit& track, Ticks out, const std::array<int, 6>& lastMs) {
    for (int car = 1; car <= 6; ++car) {
      std::vector<Ticks>& at = crossed[car];
      const Ticks lap = (1900 + 97 * car) * kTicksPerMs;
      for (Ticks t = out + (100 + 200 * car) * kTicksPerMs; t < end - 3 * kTicksPerSecond / 2;
           t += lap)
        at.push_back(t);
      const int last = lastMs[static_cast<size_t>(car - 1)];
      at.push_back(end + last * kTicksPerMs);
      at.push_back(end + std::max(last + 1900, 70) * kTicksPerMs);
      for (Ticks t : at) track.crossings.push_back({car, t});
    }
    std::stable_sort(track.crossings.begin(), track.crossings.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  // Car `car` crosses every 2 s from `firstS` after lights-out until 1.5 s before the end,
  // then at each of `lastS` (seconds from the end, before or after it).
  // (Every 2 s until `untilS` before the end, when given.)
  void drive(TimedUnit& track, int car, double firstS, std::vector<double> lastS,
             double untilS = 1.5) {
    std::vector<Ticks>& at = crossed[car];
    for (Ticks t = lightsOut + SecondsToTicks(firstS); t < end - SecondsToTicks(untilS);
         t += 2 * kTicksPerSecond)
      at.push_back(t);
    for (double d : lastS) at.push_back(end + SecondsToTicks(d));
    for (Ticks t : at) track.crossings.push_back({car, t});
    std::sort(track.crossings.begin(), track.crossings.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  // Four cars whose last crossings before the end reach the program up to about a second
  // after it: the unit answers every fourth poll from 3 s before the end.
  void backlogAtTheEnd(TimedUnit& track) {
    release(track, [&] {
      drive(track, 1, 0.3, {-0.9, 0.6});
      drive(track, 2, 0.6, {-0.6, 0.9});
      drive(track, 3, 0.9, {-0.35, 1.2});
      drive(track, 4, 1.2, {0.3});
    });
    track.slowFrom = end - 3 * kTicksPerSecond;
    track.every = 4;
  }
  // The laps each car drove before the end: one fewer than its crossings before it.
  int lapsBeforeEnd(int car) {
    int n = 0;
    for (Ticks t : crossed[car]) n += t < end ? 1 : 0;
    return n - 1;
  }
  // The index in the call log of the first call of `name` (-1: none).
  int firstCall(const QString& name) {
    for (int i = 0; i < fakes.log.lines.size(); ++i)
      if (fakes.log.lines.at(i).startsWith(name + QLatin1Char('('))) return i;
    return -1;
  }
  int lastLapCall() {
    int last = -1;
    for (int i = 0; i < fakes.log.lines.size(); ++i)
      if (fakes.log.lines.at(i).startsWith(QStringLiteral("InGrid(")) &&
          fakes.log.lines.at(i).endsWith(QStringLiteral("false)")))
        last = i;
    return last;
  }

  Ticks closedAfterEnd(bool silent);

  ControlUnitService link;
  Ticks lightsOut = 0;
  Ticks end = 0;
  std::map<int, std::vector<Ticks>> crossed;
};

// A program that polls seldom near the end: the unit's last crossings before the end reach it
// up to about a second after its clock ran out. They count, timed by their stamps, before the
// results are handed over; the first crossing after the end closes the race and counts nowhere.
TEST_F(CuTimeRaceEnd, CrossingsStampedBeforeTheEndThatArriveAfterItCount) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  backlogAtTheEnd(track);
  advanceMs(16000);

  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_TRUE(prompts->asked().empty());
  std::map<int, Ticks> lastLap;
  for (const auto& g : fakes.screen.inGrid)
    if (!g.redrawOnly && g.laps > 0) lastLap[g.lane] = SecondsToTicks(g.lap);
  for (int car = 1; car <= 4; ++car) {
    EXPECT_EQ(gLanes[car].iLaps, lapsBeforeEnd(car)) << "car " << car;
    // The last lap is the difference of the unit's stamps.
    const std::vector<Ticks>& at = crossed[car];
    const auto last = std::find_if(at.begin(), at.end(), [&](Ticks t) { return t >= end; }) - 1;
    EXPECT_EQ(lastLap[car], *last - *(last - 1)) << "car " << car;
  }
  // Handed over once, after the last lap.
  const int handedOver = firstCall(QStringLiteral("AppendRaceLog"));
  ASSERT_GE(handedOver, 0);
  EXPECT_GT(handedOver, lastLapCall());
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 1);
}

// Stop pressed while the results wait for the unit: the time is up, so the race ends as the
// clock ends it, without the abort question and with its results.
TEST_F(CuTimeRaceEnd, StopWhileTheResultsWaitEndsTheRaceAsItsTimeDoes) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  backlogAtTheEnd(track);
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs + 300);
  ASSERT_TRUE(s().bRaceReleased);
  CmdF_Click(2);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(fakes.log.count(QStringLiteral("AppendRaceLog")), 8);
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 1);
}

// The director stops the race while the cars' first laps wait for the unit's clock (their
// frames read late, the mapping still loose): they count before the race ends.
TEST_F(CuTimeRaceEnd, AStopCountsTheFirstLapsThatWaitForTheUnitsClock) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track, [&] {
    drive(track, 1, 0.3, {});
    drive(track, 2, 0.6, {});
    track.slowFrom = lightsOut + SecondsToTicks(0.1);
    track.every = 4;
  });
  // Both cars' second crossings (2,3 and 2,6 s after lights-out) read, neither lap counted yet.
  advanceMs((lightsOut + SecondsToTicks(3.3) - CurrentTimeBackend().now()) / kTicksPerMs);
  ASSERT_GE(unit.polls, 1);
  ASSERT_EQ(gLanes[1].iLaps, 0);
  ASSERT_EQ(gLanes[2].iLaps, 0);
  CmdF_Click(2);
  EXPECT_FALSE(s().bRaceReleased);
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    EXPECT_EQ(gLanes[car].iLaps, 1);
    EXPECT_GE(gLanes[car].dTotalTime, TicksToSeconds(crossed[car][1] - lightsOut));
    EXPECT_LE(gLanes[car].dTotalTime, TicksToSeconds(crossed[car][1] - lightsOut) + 0.5);
  }
}

// When the race closed, the unit going silent 200 ms before the end or answering every poll
// (with status frames: it holds nothing).
Ticks CuTimeRaceEnd::closedAfterEnd(bool silent) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track, [&] {
    drive(track, 1, 0.3, {});
    drive(track, 2, 0.6, {});
  });
  if (silent) {
    advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 200);
    track.on = false;
  }
  while (s().bRaceReleased && CurrentTimeBackend().now() < end + 15 * kTicksPerSecond)
    advanceMs(10);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(gLanes[1].iLaps, lapsBeforeEnd(1));
  EXPECT_EQ(gLanes[2].iLaps, lapsBeforeEnd(2));
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 1);
  return CurrentTimeBackend().now() - end;
}

// A unit gone silent at the end is away: what it stamped before the end may still come, so the
// race stays open until the director stops looking for it ("Nein" to the watchdog's question,
// 10 s after its last answer), and is told whose laps may be missing.
TEST_F(CuTimeRaceEnd, AUnitSilentAtTheEndHoldsTheResultsUntilTheDirectorGivesItUp) {
  prompts->clear();
  prompts->answer(mb2::kNo);
  const Ticks after = closedAfterEnd(true);
  EXPECT_GE(after, 9800 * kTicksPerMs);
  EXPECT_LE(after, 10200 * kTicksPerMs);
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_TRUE(prompts->asked()[1].text.startsWith(QStringLiteral("Die Control Unit war beim Rennende")));
}

// A unit that shows it holds nothing (a status frame read after the end) lets the race close
// at the clock's next tick.
TEST_F(CuTimeRaceEnd, AUnitHoldingNothingAtTheEndLetsTheResultsCloseAtOnce) {
  EXPECT_LE(closedAfterEnd(false), 300 * kTicksPerMs);
}

// The first laps reach the program late (it polls seldom), so the unit's clock is first mapped
// some 350 ms late; the first laps wait until the mapping may fall no further than 60 ms, and
// later frames come at once. Each car's later crossings stay on the mapping its first lap was
// timed on: every lap is still the difference of its stamps, no total exceeds the race time by
// more than that first lap's lateness, and no crossing stamped after the end counts (1 ms after
// it closes the race, whichever car made it). A crossing 0,4 s before the end counts, and so
// does one 1 ms before it: which side of the end a crossing lies on follows the mapping the
// frames tell by then, not the one the car's first lap was timed on.
TEST_F(CuTimeRaceEnd, EachCrossingsSideOfTheEndFollowsItsStamp) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track);
  // From after the release's go picture: a unit sends no status frame while it holds a
  // crossing, so none lies before the frames already sent.
  drive(track, 1, 1.25, {-0.001});
  drive(track, 2, 1.55, {-0.4, 0.001});
  track.slowFrom = lightsOut;
  track.every = 5;
  advanceMs(5000);
  track.slowFrom = -1;
  advanceMs(10000);

  EXPECT_FALSE(s().bRaceReleased);
  const int counted[3] = {0, lapsBeforeEnd(1), lapsBeforeEnd(2)};
  for (int car = 1; car <= 2; ++car) {
    EXPECT_EQ(gLanes[car].iLaps, counted[car]) << car;
    EXPECT_LE(gLanes[car].dTotalTime, s().dRaceDuration + 0.06) << car;
  }
  std::map<int, std::vector<Ticks>> laps;
  for (const auto& g : fakes.screen.inGrid)
    if (!g.redrawOnly && g.laps > 0) laps[g.lane].push_back(SecondsToTicks(g.lap));
  for (int car = 1; car <= 2; ++car) {
    const std::vector<Ticks>& at = crossed[car];
    ASSERT_EQ(laps[car].size(), static_cast<size_t>(counted[car])) << car;
    for (size_t k = 1; k < laps[car].size(); ++k)
      EXPECT_EQ(laps[car][k], at[k + 1] - at[k]) << "car " << car << " lap " << k + 1;
  }
}

// The race ends on the unit's own clock: its lights-out, at any moment between two polls, plus
// the race time. A crossing it stamped after that counts nothing (13 ms, 69 ms after), one
// stamped before the last poll ahead of it counts, and no total exceeds the race time. The unit
// answers at once, yet is polled at each step of the test's time (10 ms) while its light counts
// down and for the first laps, so the release (the middle of the answers around lights-out) and
// the totals are known within half of that.
class CuUnitsOwnEnd : public CuTimeRaceEnd, public testing::WithParamInterface<int> {};

TEST_P(CuUnitsOwnEnd, NoCrossingStampedAfterItCountsAndNoTotalExceedsTheRaceTime) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  for (char light : {'0', '1', '2', '3', '4', '5', '6'}) {
    track.light = light;
    advanceMs(500);
  }
  // Lights-out this many ms into a poll interval.
  advanceMs(GetParam());
  track.light = '7';
  lightsOut = CurrentTimeBackend().now();
  end = lightsOut + SecondsToTicks(s().dRaceDuration);
  const auto crossAt = [&](int car, std::vector<int> msFromStart) {
    for (int ms : msFromStart) crossed[car].push_back(lightsOut + ms * kTicksPerMs);
  };
  crossAt(1, {400, 3000, 6000, 9000, 11850, 12013});
  crossAt(2, {700, 3300, 6300, 9300, 11700, 12069});
  for (const auto& [car, at] : crossed)
    for (Ticks t : at) track.crossings.push_back({car, t});
  std::sort(track.crossings.begin(), track.crossings.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  advanceMs(300);
  ASSERT_TRUE(s().bRaceReleased);
  EXPECT_NEAR(SecondsToTicks(s().dRaceStartTime), lightsOut, 6 * kTicksPerMs);
  advanceMs(16000);
  EXPECT_FALSE(s().bRaceReleased);
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    EXPECT_EQ(gLanes[car].iLaps, lapsBeforeEnd(car));
    EXPECT_LE(gLanes[car].dTotalTime, s().dRaceDuration);
    // From the unit's lights-out to the car's last crossing before its end, within a few ms.
    const double last = TicksToSeconds(crossed[car][4] - lightsOut);
    EXPECT_NEAR(gLanes[car].dTotalTime, last, 0.006);
  }
}

INSTANTIATE_TEST_SUITE_P(Phase, CuUnitsOwnEnd, testing::Values(10, 30, 50, 70, 90));

// Cars driving freely on a unit whose light stays at rest: the program hears no start light, only
// crossings, and takes a race up as one it missed the start of. That race sets no track record;
// at its end the director is asked whether it counts, and only a "Ja" writes its results and
// makes its best lap a track record.
class CuFreeDriving : public CuTimeRaceEnd {
 protected:
  void driveFreely(int answer) {
    s().dTrackRecord = 100;
    CuSimulator& unit = addUnit(3);
    TimedUnit track(unit);
    const Ticks t0 = CurrentTimeBackend().now();
    for (int k = 0; k < 15; ++k)
      for (int car = 1; car <= 2; ++car)
        track.crossings.push_back({car, t0 + (300 * car + 2000 * k) * kTicksPerMs});
    prompts->clear();
    prompts->answer(answer);
    // Heard first 5 s on: the crossings it holds come in a burst, some while the race it takes
    // up is being released.
    time->advanceMs(5000);
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    advanceMs(4000);
    ASSERT_TRUE(s().bRaceReleased);
    EXPECT_GT(gLanes[1].iLaps, 0);
    EXPECT_EQ(s().dTrackRecord, 100);
    advanceMs(16000);
    EXPECT_FALSE(s().bRaceReleased);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(prompts->asked()[0].text.startsWith(QStringLiteral("Dieses Rennen wurde ohne Startampel")));
  }
};

TEST_F(CuFreeDriving, NotKeptWritesNoResultsAndSetsNoRecord) {
  driveFreely(vb::No);
  EXPECT_EQ(fakes.log.count(QStringLiteral("AppendRaceLog")), 0);
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 0);
  EXPECT_EQ(s().dTrackRecord, 100);
  EXPECT_FALSE(played().contains(sounds::kTrackRecord));
}

TEST_F(CuFreeDriving, KeptWritesItsResultsAndItsBestLapIsTheRecord) {
  driveFreely(vb::Yes);
  EXPECT_EQ(fakes.log.count(QStringLiteral("AppendRaceLog")), 8);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 2.0);
  EXPECT_EQ(s().sTrackRecordHolder, s().sRaceBestLapDriver);
}

// A program so slow that it first polls the unit long after its race began, and then gets an
// answer only every sixth poll: the unit sends the crossings it held, a backlog of 15 s, before
// its first status frame (its light out). The race is taken up then, and every crossing counts.
TEST_F(CuTimeRaceEnd, ABacklogLongerThanTheHoldCountsWhenTheRaceIsTakenUp) {
  s().dRaceDuration = 20;
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  track.light = '7';
  track.slowFrom = 0;
  track.every = 6;
  const Ticks go = CurrentTimeBackend().now();
  for (int k = 0; k < 6; ++k)
    for (int car = 1; car <= 2; ++car)
      track.crossings.push_back(
          {car, go + (1500 + 200 * car + (2400 + 300 * car) * k) * kTicksPerMs});
  time->advanceMs(22000);
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(40000);
  EXPECT_EQ(gLanes[1].iLaps, 5);
  EXPECT_EQ(gLanes[2].iLaps, 5);
}

// The unit pulled out 4 s before the end of a time race. Back 6 s after the end, it sends what
// it stamped meanwhile: the results wait for it, and every crossing before the end counts. Never
// back, or no longer looked for ("Nein" to the watchdog's question), the results close without
// them, and the director is told whose laps may be missing.
class CuAwayAtTheEnd : public CuTimeRaceEnd {
 protected:
  // Returns when the results were handed over, after the end.
  Ticks pulledBeforeTheEnd(Ticks backAfterEnd) {
    CuSimulator& unit = addUnit(3);
    TimedUnit track(unit);
    release(track, [&] {
      drive(track, 1, 0.3, {-0.9, -0.2, 0.6});
      drive(track, 2, 0.6, {-0.5, 0.9});
    });
    advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 4000);
    unit.pullOut();
    Ticks closed = -1;
    bool back = false;
    while (CurrentTimeBackend().now() < end + 90 * kTicksPerSecond) {
      if (!back && backAfterEnd >= 0 && CurrentTimeBackend().now() >= end + backAfterEnd) {
        back = true;
        track.attach(replug(3));
      }
      // Two seconds after the results closed only the minute's bound is still to pass: coarser
      // steps (each a poll) get there sooner in real time.
      const bool over =
          closed >= 0 && CurrentTimeBackend().now() >= end + closed + 2 * kTicksPerSecond;
      advanceMs(over ? 100 : 10, over ? 100 : 10);
      if (closed < 0 && fakes.log.count(QStringLiteral("TabelleListeNeu")) > 0)
        closed = CurrentTimeBackend().now() - end;
    }
    return closed;
  }
  QStringList notices() {
    QStringList texts;
    for (const PromptRequest& r : prompts->asked())
      if (r.text.startsWith(QStringLiteral("Die Control Unit"))) texts << r.text;
    return texts;
  }
};

// Pulled out 4 s before the end and back 2 s later, with crossings 50 ms to 3 s after the end:
// the same unit (its clock kept, what it held sent once back), or another put in its place
// (the crossings made meanwhile lost with the first) whose clock runs ahead of or behind the
// first one's: a new clock, not frames that came sooner or later. No crossing stamped after
// the end counts, every one before it that reached the program counts, and no total exceeds
// the race time.
class CuBackNearTheEnd : public CuAwayAtTheEnd,
                         public testing::WithParamInterface<std::pair<bool, int>> {};

TEST_P(CuBackNearTheEnd, NoCrossingAfterTheEndCounts) {
  const auto [replaced, ahead] = GetParam();
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track, [&] {
    drive(track, 1, 0.3, {-2.5, -1.0, 0.05, 0.6, 2.6});
    drive(track, 2, 0.6, {-2.2, -0.5, 0.2, 1.1, 3.1});
  });
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 4000);
  unit.pullOut();
  advanceMs(2000);
  if (replaced) {
    const Ticks back = CurrentTimeBackend().now();
    const auto lost = [&](Ticks t) { return t > back - 2 * kTicksPerSecond && t <= back; };
    std::erase_if(track.crossings, [&](const auto& c) { return lost(c.second); });
    for (auto& [car, at] : crossed) std::erase_if(at, lost);
    track.ahead = ahead;
  }
  track.attach(replug(3));
  advanceMs(20000);
  EXPECT_FALSE(s().bRaceReleased);
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    EXPECT_EQ(gLanes[car].iLaps, lapsBeforeEnd(car));
    EXPECT_LE(gLanes[car].dTotalTime, s().dRaceDuration);
  }
}

std::string BackNearTheEndName(const testing::TestParamInfo<std::pair<bool, int>>& info) {
  const auto [replaced, ahead] = info.param;
  if (!replaced) return "SameUnit";
  return std::string("Replaced") + (ahead < 0 ? "Behind" : "Ahead") +
         std::to_string(std::abs(ahead));
}

INSTANTIATE_TEST_SUITE_P(Unit, CuBackNearTheEnd,
                         testing::Values(std::pair{false, 0}, std::pair{true, -3000},
                                         std::pair{true, -600}, std::pair{true, 300},
                                         std::pair{true, 600}, std::pair{true, 900},
                                         std::pair{true, 5000}),
                         BackNearTheEndName);

// Restarted while pulled out 5 s before the end, its clock this many ms off the old one's
// (behind or ahead), and back 2,5 s before the end: the crossings it stamped meanwhile on its
// new clock, each car's last before the end among them, come in a burst before its first status
// frame. Their stamps agree with the old clock as well, unless one came soon after the unit
// last held nothing (only that one shows the new clock). They wait for what tells the clock:
// every car's laps and total are as driven, and no total exceeds the race time.
struct NewClock {
  int shift;
  bool soonAfterThePull;
};

void PrintTo(const NewClock& c, std::ostream* os) {
  *os << c.shift << " ms" << (c.soonAfterThePull ? ", one soon after the pull" : "");
}

class CuBacklogOnANewClock : public CuAwayAtTheEnd, public testing::WithParamInterface<NewClock> {};

TEST_P(CuBacklogOnANewClock, TimesWhatItHeldOnTheClockItStampedItOn) {
  const auto [shift, soon] = GetParam();
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  // Their first crossings after the end come more than the results' quiet while after it.
  std::vector<double> first = {-3.8, 2.3, 4.3};
  if (soon) first.insert(first.begin(), -4.7);
  release(track, [&] {
    drive(track, 1, 0.3, first, 5.5);
    drive(track, 2, 0.6, {-5.3, -3.6, 2.6, 4.6}, 5.5);
  });
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 5000);
  unit.pullOut();
  track.ahead = shift;
  advanceMs(2500);
  track.attach(replug(3));
  advanceMs(20000);
  EXPECT_FALSE(s().bRaceReleased);
  const Ticks start = SecondsToTicks(s().dRaceStartTime);
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    EXPECT_EQ(gLanes[car].iLaps, lapsBeforeEnd(car));
    EXPECT_LE(gLanes[car].dTotalTime, s().dRaceDuration);
    const Ticks last = *(std::find_if(crossed[car].begin(), crossed[car].end(),
                                      [&](Ticks t) { return t >= end; }) - 1);
    EXPECT_NEAR(gLanes[car].dTotalTime, TicksToSeconds(last - start), 0.015);
  }
}

INSTANTIATE_TEST_SUITE_P(Shift, CuBacklogOnANewClock,
                         testing::Values(NewClock{-600, false}, NewClock{-1000, false},
                                         NewClock{600, false}, NewClock{1000, false},
                                         NewClock{-600, true}, NewClock{1000, true}),
                         [](const testing::TestParamInfo<NewClock>& info) {
                           const NewClock& p = info.param;
                           return std::string(p.shift < 0 ? "Behind" : "Ahead") +
                                  std::to_string(std::abs(p.shift)) +
                                  (p.soonAfterThePull ? "OneSoonAfterThePull" : "");
                         });

TEST_F(CuAwayAtTheEnd, BackAfterTheEndItsCrossingsBeforeTheEndCount) {
  const Ticks closed = pulledBeforeTheEnd(6 * kTicksPerSecond);
  EXPECT_GE(closed, 6 * kTicksPerSecond);
  for (int car = 1; car <= 2; ++car) EXPECT_EQ(gLanes[car].iLaps, lapsBeforeEnd(car)) << car;
  EXPECT_EQ(fakes.log.count(QStringLiteral("AppendRaceLog")), 8);
  EXPECT_GT(firstCall(QStringLiteral("AppendRaceLog")), lastLapCall());
  EXPECT_TRUE(notices().isEmpty());
}

TEST_F(CuAwayAtTheEnd, NeverBackTheResultsCloseAfterAMinuteNamingTheCars) {
  prompts->clear();
  // The watchdog's questions: go on looking.
  for (int i = 0; i < 10; ++i) prompts->answer(mb2::kYes);
  const Ticks closed = pulledBeforeTheEnd(-1);
  EXPECT_GE(closed, 60 * kTicksPerSecond);
  EXPECT_LE(closed, 61 * kTicksPerSecond);
  EXPECT_LT(gLanes[1].iLaps, lapsBeforeEnd(1));
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 1);
  const QStringList told = notices();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].endsWith(QStringLiteral("fehlen möglicherweise bei: Auto 1 (Anna), Auto 2 (Ben)")))
      << told[0].toStdString();
}

TEST_F(CuAwayAtTheEnd, NoLongerLookedForTheResultsCloseAtOnce) {
  prompts->clear();
  prompts->answer(mb2::kNo);
  const Ticks closed = pulledBeforeTheEnd(-1);
  // The watchdog asks 10 s after the unit's last answer, 6 s after the end.
  EXPECT_GE(closed, 6 * kTicksPerSecond);
  EXPECT_LE(closed, 7 * kTicksPerSecond);
  EXPECT_EQ(notices().size(), 1);
}

// Another unit plugged in after the end (or the same one restarted): it holds nothing, and the
// crossings the first one stamped before the end are gone with it. The results close once it
// answers, and the director is told whose laps may be missing.
TEST_F(CuAwayAtTheEnd, AnotherUnitBackAfterTheEndHasTheDirectorToldWhoseLapsMayMiss) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track, [&] {
    drive(track, 1, 0.3, {-0.9, -0.2, 0.6});
    drive(track, 2, 0.6, {-0.5, 0.9});
  });
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 4000);
  unit.pullOut();
  advanceMs(10000);
  CuSimulator& other = replug(3);
  TimedUnit fresh(other);
  Ticks closed = -1;
  while (closed < 0 && CurrentTimeBackend().now() < end + 20 * kTicksPerSecond) {
    advanceMs(10);
    if (fakes.log.count(QStringLiteral("TabelleListeNeu")) > 0)
      closed = CurrentTimeBackend().now() - end;
  }
  EXPECT_GE(closed, 6 * kTicksPerSecond);
  EXPECT_LE(closed, 8 * kTicksPerSecond);
  EXPECT_LT(gLanes[1].iLaps, lapsBeforeEnd(1));
  const QStringList told = notices();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].endsWith(QStringLiteral("fehlen möglicherweise bei: Auto 1 (Anna), Auto 2 (Ben)")))
      << told[0].toStdString();
}

// The same with a car whose first lap (from the release, 5,5 s) was slow: its last crossing
// lies 4,5 s before the end, over twice its laps of 2 s, so it is named too.
TEST_F(CuAwayAtTheEnd, ACarOverdueByItsLapsIsNamedWhateverItsFirstLapTook) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track, [&] {
    drive(track, 1, 3.5, {});
    drive(track, 2, 0.6, {});
  });
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 4000);
  unit.pullOut();
  advanceMs(10000);
  CuSimulator& other = replug(3);
  TimedUnit fresh(other);
  while (fakes.log.count(QStringLiteral("TabelleListeNeu")) == 0 &&
         CurrentTimeBackend().now() < end + 20 * kTicksPerSecond)
    advanceMs(10);
  const QStringList told = notices();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].endsWith(QStringLiteral("fehlen möglicherweise bei: Auto 1 (Anna), Auto 2 (Ben)")))
      << told[0].toStdString();
}

// The watchdog's question stays open while the unit is away 71 s after the end (nobody answers;
// the program's timers run on under it): the results still close a minute after the end and the
// director is told whose laps may be missing, the question open all the while. The unit back
// later changes nothing of them.
// Also where the time race waits for every car to cross the line once more after its time:
// the crossings that would finish them are the unit's, and it is waited for no longer.
class CuAwayWithItsQuestionOpen : public CuAwayAtTheEnd {
 protected:
  void questionOpenAcrossTheMinute();
};

TEST_F(CuAwayWithItsQuestionOpen, TheResultsAndTheNoticeStillComeAfterAMinute) {
  questionOpenAcrossTheMinute();
}

TEST_F(CuAwayWithItsQuestionOpen, AlsoWhenTheRaceWaitsForEveryCarToFinish) {
  s().bEndWhenAllFinished = true;
  questionOpenAcrossTheMinute();
}

void CuAwayWithItsQuestionOpen::questionOpenAcrossTheMinute() {
  prompts->clear();
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track, [&] {
    drive(track, 1, 0.3, {-0.9, -0.2, 0.6});
    drive(track, 2, 0.6, {-0.5, 0.9});
  });
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 4000);
  unit.pullOut();
  Ticks closed = -1;
  Ticks noticeAt = -1;
  bool questionOpenAtTheClose = false;
  int questions = 0;
  prompts->onAsk = [&](const PromptRequest& r) {
    if (r.text.startsWith(QStringLiteral("Die Control Unit")) && noticeAt < 0)
      noticeAt = CurrentTimeBackend().now() - end;
    if (!r.text.endsWith(QStringLiteral("Nochmal versuchen?")) || questions++ > 0) return;
    // Open until the unit answers again: it is back 71 s after the end.
    bool back = false;
    while (!s().bControlUnit && CurrentTimeBackend().now() < end + 90 * kTicksPerSecond) {
      if (!back && CurrentTimeBackend().now() >= end + 71 * kTicksPerSecond) {
        back = true;
        track.attach(replug(3));
      }
      advanceMs(10);
      if (closed < 0 && fakes.log.count(QStringLiteral("TabelleListeNeu")) > 0) {
        closed = CurrentTimeBackend().now() - end;
        questionOpenAtTheClose = true;
      }
    }
  };
  prompts->answer(mb2::kYes);
  while (CurrentTimeBackend().now() < end + 95 * kTicksPerSecond) {
    advanceMs(10);
    if (closed < 0 && fakes.log.count(QStringLiteral("TabelleListeNeu")) > 0)
      closed = CurrentTimeBackend().now() - end;
  }
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(questionOpenAtTheClose);
  EXPECT_GE(closed, 60 * kTicksPerSecond);
  EXPECT_LE(closed, 61 * kTicksPerSecond);
  EXPECT_GE(noticeAt, 60 * kTicksPerSecond);
  EXPECT_LE(noticeAt, 61 * kTicksPerSecond);
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 1);
}

}  // namespace

// The unit's light goes out between two polls, its answers taking 8 ms: polled again at each
// answer while the light counts down, the release is known within half an answer's time. The
// program maps the unit's clock by when it reads the frames, each an answer's time after the
// unit sent it, and takes the release so as well. The end on the unit's clock: a crossing
// stamped 25 ms before it counts, one 1 ms after it does not.
TEST_F(CuTimeRaceEnd, TheReleaseAndTheEndLieOnTheUnitsClockWithinAnAnswersTime) {
  CuSimulator& unit = addUnit(3);
  unit.answerDelayMs = [] { return 8; };
  TimedUnit track(unit);
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  for (char light : {'0', '1', '2', '3', '4', '5', '6'}) {
    track.light = light;
    advanceMs(500, 1);
  }
  advanceMs(53, 1);
  const Ticks out = CurrentTimeBackend().now();
  track.light = '7';
  // The unit's own end.
  end = out + SecondsToTicks(s().dRaceDuration);
  // Laps of 2,037 s: the crossings fall at every phase of the polls, as cars' do.
  for (int car = 1; car <= 2; ++car) {
    std::vector<Ticks>& at = crossed[car];
    for (Ticks t = out + car * 400 * kTicksPerMs; t < end - 3 * kTicksPerSecond / 2;
         t += 2037 * kTicksPerMs)
      at.push_back(t);
    at.push_back(car == 1 ? end - 25 * kTicksPerMs : end + kTicksPerMs);
    for (Ticks t : at) track.crossings.push_back({car, t});
  }
  std::sort(track.crossings.begin(), track.crossings.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  advanceMs(300, 1);
  ASSERT_TRUE(s().bRaceReleased);
  const Ticks released = SecondsToTicks(s().dRaceStartTime);
  EXPECT_NEAR(released, out + 8 * kTicksPerMs, 5 * kTicksPerMs);
  // The first crossings, which map the unit's clock, read as they come.
  advanceMs(1000, 1);
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs + 4000);
  EXPECT_EQ(gLanes[1].iLaps, lapsBeforeEnd(1));
  EXPECT_EQ(gLanes[2].iLaps, lapsBeforeEnd(2));
}

// Six cars whose last crossings lie a few ms to 70 ms either side of the unit's end (its
// lights-out plus the race time), the light going out at varied moments between two polls, the
// unit answering in 8 ms (16 characters at 19 200 baud) or 12 ms. Judged on the unit's clock:
// no crossing stamped after its end counts unless within half an answer's time (the release
// lies in the middle of the answers around lights-out), no total exceeds the race time, and
// every crossing stamped before it counts unless it lies within the time the program cannot
// place lights-out and the crossing's moment closer than (its answers bracket both).
struct EndCase {
  int phaseMs;   // lights-out this far into a poll interval
  int answerMs;  // each answer this long after its poll
  // Each car's last crossing, ms from the unit's end (its next one 70 ms after the end or later).
  std::array<int, 6> lastMs;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << "lights-out " << c.phaseMs << " ms into a poll, answers " << c.answerMs << " ms";
}

class CuEndOnTheUnitsClock : public CuTimeRaceEnd, public testing::WithParamInterface<EndCase> {};

TEST_P(CuEndOnTheUnitsClock, EveryCrossingSidesWithItsStamp) {
  const EndCase c = GetParam();
  s().iLaneCount = 6;
  CuSimulator& unit = addUnit(3);
  unit.answerDelayMs = [ms = c.answerMs] { return ms; };
  TimedUnit track(unit);
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  for (char light : {'0', '1', '2', '3', '4', '5', '6'}) {
    track.light = light;
    advanceMs(500, light == '6' ? 1 : 10);
  }
  advanceMs(c.phaseMs, 1);
  const Ticks out = CurrentTimeBackend().now();
  track.light = '7';
  end = out + SecondsToTicks(s().dRaceDuration);
  sixCarsToTheEnd(track, out, c.lastMs);
  // Every car's first crossing in steps of 1 ms, then 10 ms.
  advanceMs(1500, 1);
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs + 4000);
  ASSERT_FALSE(s().bRaceReleased);
  // The program can place lights-out no closer than one answer's time (and the 1 ms steps),
  // and the first laps' mapping no closer than two (the poll in flight as the crossing came,
  // and the answer that tells it).
  const Ticks blind = 3 * (c.answerMs + 1) * kTicksPerMs;
  for (int car = 1; car <= 6; ++car) {
    SCOPED_TRACE(car);
    const int last = c.lastMs[static_cast<size_t>(car - 1)];
    const int before = lapsBeforeEnd(car);
    if (last >= 0 || -last * kTicksPerMs <= blind) {
      const bool nearAfter = last >= 0 && last <= c.answerMs / 2 + 1;
      EXPECT_GE(gLanes[car].iLaps, before - (last < 0 ? 1 : 0));
      EXPECT_LE(gLanes[car].iLaps, before + (nearAfter ? 1 : 0));
    } else {
      EXPECT_EQ(gLanes[car].iLaps, before);
    }
    EXPECT_LE(gLanes[car].dTotalTime, s().dRaceDuration);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Varied, CuEndOnTheUnitsClock,
    testing::Values(EndCase{3, 8, {-3, 4, -9, 17, -28, 41}}, EndCase{27, 8, {-70, -41, -17, -9, -4, 3}},
                    EndCase{51, 8, {3, 9, -28, 28, -41, 70}}, EndCase{77, 8, {-41, -28, -17, -9, -5, -3}},
                    EndCase{96, 8, {5, -70, 9, -25, 41, -13}}, EndCase{12, 12, {-3, 4, -9, 17, -28, 41}},
                    EndCase{44, 12, {-70, -41, -17, -9, -6, 3}}, EndCase{68, 12, {-41, -28, -17, -9, -5, -3}},
                    EndCase{89, 12, {5, -70, 9, -25, 41, -13}}));

// The end judged on the unit's clock, as closely as the program's answers bracketed its
// lights-out: the release lies in the middle of the two answers around it, and the end is its
// release plus the race time on the mapping the frames tell best. Six cars, each one's last
// crossing 1-70 ms either side of the end, some two 1 ms apart; units answering at once, in
// 8 ms and in 30 ms; the machine stalled across the end, or reading every answer late from
// shortly before it. Every crossing stamped more than half the bracket (and the stamps' whole
// ms) before the end counts, none stamped as much after it, no total exceeds the race time by
// more than the bracket, each total runs from lights-out to the car's last crossing counted
// within half of it, and every lap after the first is the difference of its stamps.
struct BracketCase {
  const char* name;
  int answerMs;
  int phaseMs;  // lights-out this far into a poll interval
  std::array<int, 6> lastMs;
  int stallFromMs = 0;  // the machine stalls this far from the end, for stallMs
  int stallMs = 0;
  int lateFromMs = 0;  // from this far from the end, every answer read lateMs later
  int lateMs = 0;
  int lateBeforeOutMs = 0;  // the answers to polls in the 10 ms before lights-out read this late
  // The answer to the first poll that finds the light in this state is lost on the line (none:
  // 0).
  char lostAt = 0;
};

void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

class CuEndWithinHalfTheBracket : public CuTimeRaceEnd,
                                  public testing::WithParamInterface<BracketCase> {};

TEST_P(CuEndWithinHalfTheBracket, EveryCrossingSidesWithItsStamp) {
  const BracketCase c = GetParam();
  s().iLaneCount = 6;
  CuSimulator& unit = addUnit(3);
  Ticks lateFrom = std::numeric_limits<Ticks>::max();
  Ticks outAt = std::numeric_limits<Ticks>::max();
  unit.answerDelayMs = [&] {
    const Ticks now = CurrentTimeBackend().now();
    const bool beforeOut = now < outAt && now >= outAt - 10 * kTicksPerMs;
    return c.answerMs + (now >= lateFrom ? c.lateMs : 0) + (beforeOut ? c.lateBeforeOutMs : 0);
  };
  TimedUnit track(unit);
  // The polls the last answer showing a lamp and the first showing lights-out answered: the
  // program reads them an answer's time later, so they bracket lights-out as far apart.
  Ticks lastLampPoll = -1, firstOutPoll = -1;
  bool lost = c.lostAt == 0;
  unit.onPoll = [&, answer = unit.onPoll] {
    const Ticks now = CurrentTimeBackend().now();
    if (!lost && track.light == c.lostAt) {
      lost = true;
      answer();
      return QByteArray();
    }
    if (track.light == '6') lastLampPoll = now;
    if (track.light == '7' && firstOutPoll < 0) firstOutPoll = now;
    return answer();
  };
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  for (char light : {'0', '1', '2', '3', '4', '5', '6'}) {
    track.light = light;
    advanceMs(500, light == '6' ? 1 : 10);
  }
  outAt = CurrentTimeBackend().now() + c.phaseMs * kTicksPerMs;
  advanceMs(c.phaseMs, 1);
  const Ticks out = CurrentTimeBackend().now();
  track.light = '7';
  end = out + SecondsToTicks(s().dRaceDuration);
  if (c.lateMs > 0) lateFrom = end + c.lateFromMs * kTicksPerMs;
  if (c.stallMs > 0) {
    stallAt = end + c.stallFromMs * kTicksPerMs;
    stallMs = c.stallMs;
  }
  sixCarsToTheEnd(track, out, c.lastMs);
  advanceMs(1500, 1);
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 300);
  advanceMs(600, 1);
  advanceMs(4000);
  ASSERT_FALSE(s().bRaceReleased);
  ASSERT_GE(lastLampPoll, 0);
  ASSERT_GT(firstOutPoll, lastLampPoll);
  ASSERT_TRUE(lost);
  const Ticks bracket = firstOutPoll - lastLampPoll;
  // A lost answer is given up at the next one: the unit is polled at each answer again.
  if (c.lostAt != 0 && c.lostAt != '7') {
    EXPECT_LE(bracket, (2 * c.answerMs + 5) * kTicksPerMs) << bracket / kTicksPerMs << " ms";
  }
  const Ticks half = bracket / 2 + kTicksPerMs;
  std::map<int, std::vector<Ticks>> laps;
  for (const auto& g : fakes.screen.inGrid)
    if (!g.redrawOnly && g.laps > 0) laps[g.lane].push_back(SecondsToTicks(g.lap));
  for (int car = 1; car <= 6; ++car) {
    SCOPED_TRACE(testing::Message() << "car " << car << ", bracket " << bracket / kTicksPerMs
                                    << " ms");
    const Ticks last = c.lastMs[static_cast<size_t>(car - 1)] * kTicksPerMs;
    const int before = lapsBeforeEnd(car);
    const int counted = gLanes[car].iLaps;
    if (last < -half || last > half) {
      EXPECT_EQ(counted, before);
    } else {
      EXPECT_GE(counted, before - (last < 0 ? 1 : 0));
      EXPECT_LE(counted, before + (last >= 0 ? 1 : 0));
    }
    ASSERT_GE(counted, 1);
    const std::vector<Ticks>& at = crossed[car];
    EXPECT_LE(SecondsToTicks(gLanes[car].dTotalTime), SecondsToTicks(s().dRaceDuration) + bracket);
    EXPECT_NEAR(SecondsToTicks(gLanes[car].dTotalTime),
                at[static_cast<size_t>(counted)] - out, half);
    ASSERT_EQ(laps[car].size(), static_cast<size_t>(counted));
    for (size_t k = 1; k < laps[car].size(); ++k)
      EXPECT_EQ(laps[car][k], at[k + 1] - at[k]) << "lap " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bracket, CuEndWithinHalfTheBracket,
    testing::Values(
        BracketCase{"AtOnce", 0, 37, {-4, 4, -9, 17, -28, 70}},
        BracketCase{"AtOnceTwoCars1msApart", 0, 81, {-8, -7, 1, 5, -41, -1}},
        BracketCase{"In8ms", 8, 3, {-6, 6, -9, 17, -28, 41}},
        BracketCase{"In8msTwoCars1msApart", 8, 51, {-11, -10, -70, 9, 8, -3}},
        BracketCase{"In30ms", 30, 17, {-17, 17, -28, 41, -70, 3}},
        BracketCase{"In30msTwoCars1msApart", 30, 44, {-21, -20, 22, 23, -70, -1}},
        BracketCase{"In8msStalledAcrossTheEnd", 8, 27, {-7, 7, -17, 28, -41, 70}, -150, 600},
        BracketCase{"In8msReadLateOverTheEnd", 8, 66, {-6, 9, -17, -28, 41, -70}, -2000, 0, -2000,
                    60},
        BracketCase{"In8msTheAnswerBeforeLightsOutReadLate", 8, 45, {-31, 6, -9, 17, -24, 35}, 0, 0,
                    0, 0, 40},
        // One answer lost on the line in the countdown (it was paired with the poll before, the
        // quick polls stopped, the bracket 75-105 ms wide for the rest of the race), and the
        // answer that showed lights-out first lost: the frames before and after bound it.
        BracketCase{"In8msAnAnswerLostInTheCountdown", 8, 41, {-9, 7, -17, 28, -25, 3}, 0, 0, 0, 0,
                    0, '5'},
        BracketCase{"AtOnceAnAnswerLostInTheCountdown", 0, 63, {-5, 4, -9, 17, -25, 1}, 0, 0, 0, 0,
                    0, '3'},
        BracketCase{"In8msTheAnswerShowingLightsOutLost", 8, 23, {-31, 6, -9, 17, -54, 35}, 0, 0, 0,
                    0, 0, '7'}),
    [](const testing::TestParamInfo<BracketCase>& info) { return std::string(info.param.name); });
