// A Control Unit swapped during a time race for one whose clock runs off the first one's, plugged
// back in the race's last seconds: what the new unit stamped before the end counts, on the clock
// it was stamped on; nothing after the end counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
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

// One swap: the second unit's clock ahead by `ahead` ms (negative: behind), plugged back
// `backS` before the end, on the track `heldS` before that (what it stamped meanwhile comes in
// a burst as it is plugged in), and each car's next crossing `lastS` before the end (negative:
// after it).
struct Swap {
  int ahead;
  double backS;
  double heldS;
  double lastS[2];
  // A loaded machine: the new unit's first `loadedAnswers` answers are read this late (ms), then
  // as it sends them.
  int loadedMs = 0;
  int loadedAnswers = 8;
};

void PrintTo(const Swap& c, std::ostream* os) {
  *os << c.ahead << " ms, back " << c.backS << " s before the end, held " << c.heldS
      << " s, last crossings " << c.lastS[0] << " / " << c.lastS[1] << " s before it, read "
      << c.loadedMs << " ms late";
}

class CuSwappedNearTheEnd : public PtyTest, public testing::WithParamInterface<Swap> {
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
  ControlUnitService link;
};

TEST_P(CuSwappedNearTheEnd, CountsWhatTheNewUnitStampedBeforeTheEndOnItsClock) {
  const Swap& p = GetParam();
  CuSimulator& unit = addUnit(3);
  TimedUnit track(unit);
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  for (char light : {'0', '1', '2', '3', '4', '5', '6', '7'}) {
    track.light = light;
    advanceMs(500);
  }
  ASSERT_TRUE(s().bRaceReleased);
  const Ticks start = SecondsToTicks(s().dRaceStartTime);
  const Ticks end = start + SecondsToTicks(s().dRaceDuration);
  const auto fromEnd = [&](double seconds) { return end + SecondsToTicks(seconds); };
  const Ticks back = fromEnd(-p.backS);
  const Ticks pulled = back - 2 * kTicksPerSecond;
  const Ticks onTrack = back - SecondsToTicks(p.heldS);
  // Laps of about 2 s up to 0,6 s before the pull; one crossing while no unit is on the track,
  // one held by the new unit (when it was on the track a while), one near the end, two after
  // it.
  std::map<int, std::vector<Ticks>> counted;
  for (int car = 1; car <= 2; ++car) {
    std::vector<Ticks> at;
    for (Ticks t = start + SecondsToTicks(1.0 + 0.3 * car); t < pulled - SecondsToTicks(0.6);
         t += 2 * kTicksPerSecond)
      at.push_back(t);
    at.push_back(pulled + SecondsToTicks(0.2 * car));
    if (p.heldS > 0) at.push_back(onTrack + SecondsToTicks(0.1 + 0.2 * car));
    at.push_back(fromEnd(-p.lastS[car - 1]));
    for (double after : {0.03 + 0.2 * car, 2.0 + 0.3 * car}) at.push_back(fromEnd(after));
    for (Ticks t : at) {
      track.crossings.push_back({car, t});
      if (t < end && (t < pulled || t >= onTrack)) counted[car].push_back(t);
    }
  }
  std::sort(track.crossings.begin(), track.crossings.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });

  advanceMs((pulled - CurrentTimeBackend().now()) / kTicksPerMs);
  unit.pullOut();
  track.swap(onTrack, p.ahead);
  advanceMs((back - CurrentTimeBackend().now()) / kTicksPerMs);
  CuSimulator& second = replug(3);
  // It answers as a unit does at its baud (16 characters, about 8 ms), on time steps finer
  // than that.
  // A loaded machine reads the first of them late, its polls bunched up behind.
  second.answerDelayMs = [late = p.loadedMs, n = p.loadedAnswers, answers = 0]() mutable {
    return ++answers <= n ? 8 + late : 8;
  };
  track.attach(second);
  advanceMs((end - CurrentTimeBackend().now()) / kTicksPerMs + 1000, 1);
  advanceMs(20000);
  EXPECT_FALSE(s().bRaceReleased);
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    // One lap fewer than its crossings before the end that a unit saw.
    EXPECT_EQ(gLanes[car].iLaps, static_cast<int>(counted[car].size()) - 1);
    EXPECT_NEAR(gLanes[car].dTotalTime, TicksToSeconds(counted[car].back() - start), 0.015);
    EXPECT_LE(gLanes[car].dTotalTime, s().dRaceDuration);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Unit, CuSwappedNearTheEnd,
    testing::Values(Swap{600, 1.5, 0, {0.009, 0.042}}, Swap{600, 2.0, 1.0, {0.009, 0.042}},
                    Swap{800, 3.0, 1.0, {0.042, 0.009}}, Swap{1000, 1.5, 1.0, {0.009, 0.042}},
                    Swap{1000, 3.0, 0, {0.042, 0.009}}, Swap{1000, 2.5, 1.5, {0.3, 0.6}},
                    Swap{800, 2.0, 1.0, {0.009, -0.009}}, Swap{-600, 2.0, 1.0, {0.009, 0.042}},
                    Swap{-1000, 3.0, 0, {0.042, 0.009}},
                    // The new unit's first crossing comes just before the end, the next one
                    // after it: the first waits for the second to confirm the new clock, and
                    // status frames read after the end meanwhile told nothing of it (it was
                    // lost as the race ended).
                    Swap{800, 1.5, 0, {0.042, -0.030}}, Swap{-600, 1.5, 0, {0.042, -0.030}},
                    // A fresh crossing read late maps the new clock loosely: the cars' first
                    // crossings on it wait until a prompt one pins it (they kept the loose
                    // mapping, and a crossing 42 ms before the end was taken as after it).
                    Swap{1000, 3.0, 1.0, {2.5, 0.042}, 90}, Swap{1000, 2.5, 1.0, {2.0, 0.009}, 60},
                    // Read late for 3,5 s, over the end: every fresh frame leaves the new clock
                    // mapped some 50 ms late, so the first crossings on it wait for the pin
                    // that comes once the load is gone (the two last ones before the end were
                    // taken as after it).
                    Swap{-600, 2.0, 1.0, {0.009, 0.042}, 50, 60}),
    [](const testing::TestParamInfo<Swap>& info) {
      const Swap& p = info.param;
      return std::string(p.ahead < 0 ? "Behind" : "Ahead") + std::to_string(std::abs(p.ahead)) +
             "Back" + std::to_string(static_cast<int>(p.backS * 10)) + "Held" +
             std::to_string(static_cast<int>(p.heldS * 10)) + "Last" +
             std::to_string(static_cast<int>(p.lastS[0] * 1000)) +
             (p.loadedMs > 0 ? "Loaded" + std::to_string(p.loadedMs) : std::string()) +
             (p.loadedAnswers != 8 ? "For" + std::to_string(p.loadedAnswers) : std::string());
    });

}  // namespace
