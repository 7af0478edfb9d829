// The end of a time race whose laps come from a Control Unit through a real port: crossings
// the unit stamped before the end that are still on their way count before the results close.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "controlunit/culink.h"
#include "controlunit/cuservice.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "race/buttons.h"
#include "race/state.h"
#include "tests/controlunit/ptytest.h"

namespace {

QByteArray Frame(const QString& text) { return (text + QLatin1Char('$')).toLatin1(); }

// A unit on a track: each car crosses at the times given (program clock, which the unit's own
// clock follows 100 s apart); the unit holds its crossings in the order made and sends each on
// two polls, a status frame with its start light only while it holds none. From `slowFrom` on
// it answers every `every`-th poll only, as a program that polls seldom hears it.
class TimedUnit {
 public:
  explicit TimedUnit(CuSimulator& unit) : origin_(CurrentTimeBackend().now()) {
    unit.onPoll = [this] { return answer(); };
  }
  char light = '0';
  bool on = true;
  Ticks slowFrom = -1;
  int every = 1;
  // The crossings still to come, in time order.
  std::vector<std::pair<int, Ticks>> crossings;

  int64_t stampOf(Ticks at) const { return 100000 + (at - origin_) / kTicksPerMs; }

 private:
  QByteArray answer() {
    if (!on) return QByteArray();
    const Ticks now = CurrentTimeBackend().now();
    if (slowFrom >= 0 && now >= slowFrom && ++polls_ % every != 0) return QByteArray();
    while (!crossings.empty() && crossings.front().second <= now) {
      queue_.push_back(crossings.front());
      crossings.erase(crossings.begin());
    }
    if (queue_.empty()) return Frame(CuTest::status(">>>>>>", QLatin1Char(light), '6'));
    const auto [car, at] = queue_.front();
    if (++repeats_ == 2) {
      queue_.pop_front();
      repeats_ = 0;
    }
    return Frame(CuTest::lapAt(QChar(static_cast<char16_t>('0' + car)), stampOf(at)));
  }

  Ticks origin_;
  std::deque<std::pair<int, Ticks>> queue_;
  int repeats_ = 0;
  int polls_ = 0;
};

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
  // The unit's start light from its start button to lights-out; the race is released.
  void release(TimedUnit& track) {
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    for (char light : {'0', '1', '2', '3', '4', '5', '6', '7'}) {
      track.light = light;
      advanceMs(500);
    }
    ASSERT_TRUE(s().bRaceReleased);
    end = SecondsToTicks(s().dRaceStartTime) + SecondsToTicks(s().dRaceDuration);
  }
  // Car `car` crosses every 2 s from `firstS` after the release until 1.5 s before the end,
  // then at each of `lastS` (seconds from the end, before or after it).
  void drive(TimedUnit& track, int car, double firstS, std::vector<double> lastS) {
    const Ticks released = end - SecondsToTicks(s().dRaceDuration);
    std::vector<Ticks>& at = crossed[car];
    for (Ticks t = released + SecondsToTicks(firstS); t < end - SecondsToTicks(1.5);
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
    release(track);
    drive(track, 1, 0.3, {-0.9, 0.6});
    drive(track, 2, 0.6, {-0.6, 0.9});
    drive(track, 3, 0.9, {-0.35, 1.2});
    drive(track, 4, 1.2, {0.3});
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

// When the race closed, the unit going silent 200 ms before the end or answering every poll
// (with status frames: it holds nothing).
Ticks CuTimeRaceEnd::closedAfterEnd(bool silent) {
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  release(track);
  drive(track, 1, 0.3, {});
  drive(track, 2, 0.6, {});
  if (silent) {
    advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs - 200);
    track.on = false;
  }
  while (s().bRaceReleased && CurrentTimeBackend().now() < end + 5 * kTicksPerSecond)
    advanceMs(10);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(gLanes[1].iLaps, lapsBeforeEnd(1));
  EXPECT_EQ(gLanes[2].iLaps, lapsBeforeEnd(2));
  EXPECT_EQ(fakes.log.count(QStringLiteral("TabelleListeNeu")), 1);
  return CurrentTimeBackend().now() - end;
}

// A unit gone silent at the end holds the race open for 2 s at the most.
TEST_F(CuTimeRaceEnd, AUnitSilentAtTheEndHoldsTheResultsForTwoSecondsAtTheMost) {
  const Ticks after = closedAfterEnd(true);
  EXPECT_GE(after, 2 * kTicksPerSecond);
  EXPECT_LE(after, 2 * kTicksPerSecond + 200 * kTicksPerMs);
}

// A unit that shows it holds nothing (a status frame read after the end) lets the race close
// at the clock's next tick.
TEST_F(CuTimeRaceEnd, AUnitHoldingNothingAtTheEndLetsTheResultsCloseAtOnce) {
  EXPECT_LE(closedAfterEnd(false), 300 * kTicksPerMs);
}

}  // namespace
