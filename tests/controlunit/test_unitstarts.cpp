// The unit's start light as the receiver follows it, on virtual time without a port: a unit
// polled every 100 ms that answers each poll at once with its light or with a crossing it holds
// (each reported on two polls), and a machine that may stall (no poll written, nothing read,
// the answer to the poll before the stall read as it runs again).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "controlunit/culink.h"
#include "controlunit/cureceive.h"
#include "core/hardware.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/controlunit/cutest.h"

namespace {

// A unit on a track: its light by the test's ms, cars that lap from a go on the unit's clock.
class PolledUnit {
 public:
  explicit PolledUnit(Ticks origin) : origin_(origin) {}
  std::function<char(int64_t)> light = [](int64_t) { return '0'; };
  // Car `car` crosses first at firstMs (test's ms), then every lapMs.
  void drive(int car, int64_t firstMs, int64_t lapMs, int64_t untilMs) {
    for (int64_t t = firstMs; t <= untilMs; t += lapMs) {
      crossings_.push_back({t, car});
      realMs[car].push_back(t);
    }
    std::sort(crossings_.begin(), crossings_.end());
  }
  // The unit's answer to a poll read at test's ms t.
  QString answer(int64_t t) {
    while (!crossings_.empty() && crossings_.front().first <= t) {
      queue_.push_back(crossings_.front());
      crossings_.erase(crossings_.begin());
    }
    if (queue_.empty()) return CuTest::status(">>>>>>", QLatin1Char(light(t)), '6');
    const auto [at, car] = queue_.front();
    if (++repeats_ == 2) {
      queue_.pop_front();
      repeats_ = 0;
    }
    return CuTest::lapAt(QChar(static_cast<char16_t>('0' + car)), kClockBase + at);
  }
  std::map<int, std::vector<int64_t>> realMs;
  static constexpr int64_t kClockBase = 500000;

 private:
  Ticks origin_;
  std::vector<std::pair<int64_t, int>> crossings_;
  std::deque<std::pair<int64_t, int>> queue_;
  int repeats_ = 0;
};

class CuUnitStarts : public CuTest {
 protected:
  void SetUp() override {
    CuTest::SetUp();
    s().iRaceLaps = 10000;
    s().dDeadTime = 0.5;
    origin_ = time->now();
    NewCuConnection();
  }
  int64_t ms() const { return (time->now() - origin_) / kTicksPerMs; }
  Ticks at(int64_t testMs) const { return origin_ + testMs * kTicksPerMs; }
  // Polls every pollEveryMs (100) until the test's ms `until`; the answer comes 5 ms after its poll. A
  // stall (from, ms): the poll written as it begins is answered at once but read only as it
  // ends; nothing else is polled or read meanwhile. A negative ms: no poll written for that long.
  void runUntil(int64_t until) {
    while (ms() < until) {
      const int64_t t = ms();
      if (!stalls.empty() && t >= stalls.front().first && stalls.front().second < 0) {
        // A start-up busy elsewhere: no poll written for that long.
        const int64_t end = stalls.front().first - stalls.front().second;
        stalls.pop_front();
        time->advanceMs(end - t);
        continue;
      }
      if (!stalls.empty() && t >= stalls.front().first) {
        const int64_t end = stalls.front().first + stalls.front().second;
        stalls.pop_front();
        CuPollWritten(time->now());
        const QString stale = unit.answer(t);
        time->advanceMs(end - t);
        read(stale);
        continue;
      }
      if (onPoll) onPoll(t);
      // The link's poll timer lets crossings that waited for the unit's clock go.
      if (throughTheLink) CuLetWaitingCrossingsGo();
      CuPollWritten(time->now());
      time->advanceMs(answerMs);
      if (ms() >= silentUntil) read(unit.answer(ms()));
      time->advanceMs(pollEveryMs - answerMs);
    }
  }
  void read(const QString& frameText) {
    if (throughTheLink) {
      MSCommDRZ_OnComm((frameText + QLatin1Char('$')).toLatin1(), time->now());
      return;
    }
    for (QChar c : frameText + QLatin1Char('$')) DRZ_Receive(c, time->now());
  }
  // The frames go through the link as the port hands them on (what comes while a frame's handler
  // waits is taken as the link takes it), and the unit is polled on while the program waits (its
  // go picture's second, a command's answer). The link's own poll timer stays out of it.
  void pollThroughWaits() {
    throughTheLink = true;
    Timer1DRZ().setInterval(0);
    Timer1DRZ().setEnabled(true);
    time->onWaitStep = [this, next = int64_t{-1}, inStep = false]() mutable {
      if (inStep) return;
      inStep = true;
      if (next < 0) next = ms();
      while (ms() >= next) {
        CuLetWaitingCrossingsGo();
        CuPollWritten(time->now());
        read(unit.answer(ms()));
        next += pollEveryMs;
      }
      inStep = false;
    };
  }
  // Each car's laps as the grid got them (those of the last race it started in, when the
  // mode window's Ok ended one that had laps).
  std::map<int, std::vector<double>> lapTimes() const {
    std::map<int, std::vector<double>> times;
    for (const auto& g : fakes.screen.inGrid) {
      if (g.redrawOnly || g.laps <= 0) continue;
      if (lastRaceOnly && g.laps == 1) times[g.lane].clear();
      times[g.lane].push_back(g.lap);
    }
    return times;
  }
  // Every crossing counted, each lap the stamps' difference, the first lap and the total from
  // the release at goMs (within toleranceS).
  void expectRaceFrom(int64_t goMs, int cars, double toleranceS) {
    ASSERT_TRUE(s().bRaceReleased);
    EXPECT_FALSE(s().bPauseActive);
    EXPECT_NEAR(s().dRaceStartTime, TicksToSeconds(at(goMs)), toleranceS);
    const auto times = lapTimes();
    for (int car = 1; car <= cars; ++car) {
      SCOPED_TRACE(car);
      const std::vector<int64_t>& real = unit.realMs[car];
      ASSERT_GE(real.size(), 3u);
      EXPECT_EQ(gLanes[car].iLaps + 1, static_cast<int>(real.size()));
      const auto it = times.find(car);
      ASSERT_NE(it, times.end());
      ASSERT_EQ(it->second.size() + 1, real.size());
      for (size_t k = 1; k < it->second.size(); ++k)
        EXPECT_NEAR(it->second[k], (real[k + 1] - real[k]) / 1000.0, 1e-9) << "lap " << k + 1;
      EXPECT_NEAR(it->second[0], (real[1] - goMs) / 1000.0, toleranceS) << "first lap";
      EXPECT_NEAR(gLanes[car].dTotalTime, (real.back() - goMs) / 1000.0, toleranceS);
    }
  }
  // Lights-out 1 ms after the unit answered a poll: heard at the next, the release is known
  // within a ms.
  static constexpr int64_t kJustAfterARead = 2906;
  // The light of a start: the button at buttonMs, the first lamp firstLampMs after it, then a
  // lamp and lights-out each lampMs (by default 3 s from the button to lights-out); before the
  // button `before`.
  static char StartAt(int64_t t, int64_t buttonMs, char before = '0', int64_t firstLampMs = 500,
                      int64_t lampMs = 500) {
    if (t < buttonMs) return before;
    char light = '1';
    for (int lamp = 1; lamp <= 5; ++lamp)
      if (t >= buttonMs + firstLampMs + lampMs * (lamp - 1)) light = static_cast<char>('1' + lamp);
    if (t >= buttonMs + firstLampMs + 5 * lampMs) light = '7';
    return light;
  }

  Ticks origin_ = 0;
  PolledUnit unit{0};
  std::deque<std::pair<int64_t, int64_t>> stalls;  // from, ms
  std::function<void(int64_t)> onPoll;
  int64_t pollEveryMs = 100;
  // Each answer read this long after its poll.
  int64_t answerMs = 5;
  // Switched on only then: the polls before it get no answer.
  int64_t silentUntil = 0;
  bool throughTheLink = false;
  bool lastRaceOnly = false;
};

// The program first hears the unit with its light out and no car crossing (a race released
// long ago, or left so). The director sets it to rest and starts it: that start is a start
// (no pause), the race runs from the lights-out it shows, every lap by the unit's stamps.
TEST_F(CuUnitStarts, ADirectorsStartAfterAUnitFirstHeardAtLightsOutIsAStart) {
  constexpr int64_t kRestMs = 20000, kButtonMs = 20906, kGoMs = kButtonMs + 3000;
  unit.light = [](int64_t t) { return t < kRestMs ? '7' : StartAt(t, kButtonMs); };
  unit.drive(1, kGoMs + 1800, 2500, kGoMs + 20000);
  unit.drive(2, kGoMs + 2100, 2700, kGoMs + 20000);
  runUntil(kGoMs + 25000);
  EXPECT_TRUE(prompts->asked().empty());
  expectRaceFrom(kGoMs, 2, 0.15);
}

// A slow start-up: the reader took the unit's answers showing its last lamp as they came, the
// program gets to them only after it wrote its next polls (those before went with the port it
// opened again), and the answers to those show the light at rest. The release lies after that
// lamp, within the rest of the light, not after the polls written since (it was 1,09 s late).
TEST_F(CuUnitStarts, AStartUpThatGetsToItsFirstAnswersLateTimesTheReleaseFromThem) {
  constexpr int64_t kGoMs = 4500, kSixMs = 4105;  // lamp 6 at 3800
  unit.light = [](int64_t t) { return StartAt(t, 0, '0', 1000, 700); };
  unit.drive(1, kGoMs + 1700, 2600, kGoMs + 20000);
  unit.drive(2, kGoMs + 1900, 2900, kGoMs + 20000);
  time->advanceMs(kSixMs);
  const QString six = unit.answer(ms());
  time->advanceMs(1483);
  for (int poll = 0; poll < 2; ++poll) {
    CuPollWritten(time->now());
    time->advanceMs(1);
  }
  for (int64_t readMs : {kSixMs, kSixMs + 3})
    for (QChar c : six + QLatin1Char('$')) DRZ_Receive(c, at(readMs));
  read(unit.answer(ms()));
  read(unit.answer(ms()));
  runUntil(kGoMs + 25000);
  EXPECT_TRUE(prompts->asked().empty());
  expectRaceFrom(kGoMs, 2, 0.2);
}

// The director opens the mode window before the unit's start button and chooses qualifying
// while its lamps count down, answering the questions (end the mode, abort the race the button
// began in it) a while later, as the unit releases and four cars cross: the unit's start counts
// for qualifying, at whichever lamp the Ok came, every crossing after each car's first a lap.
// The frames go through the link, and the unit is polled on while the program waits (the go
// picture's second of the release in the new mode among them). Answers read 70 ms after their
// poll leave the mapping of the unit's clock loose: first laps wait for it, some still as the
// stop ends the race.
struct ChosenLate {
  int lamp;         // the Ok at this lamp (0: at the start button, -1: before it)
  int64_t answerMs; // the first question answered this long after it was asked
  int64_t laterMs;  // and each question after it
  int64_t readMs = 5;  // each answer read this long after its poll
};
void PrintTo(const ChosenLate& c, std::ostream* os) {
  *os << "lamp " << c.lamp << ", answered after " << c.answerMs << " ms, then " << c.laterMs
      << " ms, read " << c.readMs << " ms after the poll";
}

class CuQualifyingChosenLate : public CuUnitStarts,
                               public testing::WithParamInterface<ChosenLate> {};

TEST_P(CuQualifyingChosenLate, CountsEveryLap) {
  const ChosenLate c = GetParam();
  constexpr int64_t kButtonMs = kJustAfterARead, kGoMs = kButtonMs + 3000;
  unit.light = [](int64_t t) { return StartAt(t, kButtonMs); };
  unit.drive(1, kGoMs + 1700, 2600, kGoMs + 20000);
  unit.drive(2, kGoMs + 1900, 2900, kGoMs + 20000);
  unit.drive(3, kGoMs + 1300, 2450, kGoMs + 20000);
  unit.drive(4, kGoMs + 2300, 2750, kGoMs + 20000);
  pollThroughWaits();
  lastRaceOnly = true;
  answerMs = c.readMs;
  const int64_t okAt = kButtonMs + 500 * c.lamp + (c.lamp < 0 ? 0 : 250);
  onPoll = [okAt, done = false](int64_t t) mutable {
    if (done || t < okAt - okAt % 100) return;
    done = true;
    ModeWindowValues v = ModeWindowLoad();
    v.iMode = kModeQualifying;
    ModeWindowOk(v);
  };
  // Every question "Ja", the first one after answerMs, the others after laterMs each.
  bool answered = false;
  prompts->onAsk = [&](const PromptRequest&) {
    runUntil(ms() + (std::exchange(answered, true) ? c.laterMs : c.answerMs));
  };
  runUntil(kGoMs + 25000);
  ASSERT_EQ(s().iRaceMode, kModeQualifying);
  expectRaceFrom(kGoMs, 4, 0.15);
}

INSTANTIATE_TEST_SUITE_P(AtLamp, CuQualifyingChosenLate,
                         testing::Values(ChosenLate{-1, 0, 0}, ChosenLate{0, 0, 0},
                                         ChosenLate{1, 0, 0}, ChosenLate{3, 0, 0},
                                         ChosenLate{5, 0, 0}, ChosenLate{1, 1500, 0},
                                         ChosenLate{4, 1500, 0}, ChosenLate{5, 1500, 0},
                                         ChosenLate{5, 3000, 0}, ChosenLate{4, 5000, 0},
                                         ChosenLate{5, 4000, 0}, ChosenLate{5, 6500, 0},
                                         ChosenLate{4, 3500, 2000}, ChosenLate{5, 2000, 3000},
                                         ChosenLate{5, 2000, 2100, 70},
                                         ChosenLate{5, 2000, 2600, 70}));

// Stalls of the machine around the unit's start (no plug pulled): every crossing counts, each
// lap by the stamps, the totals from the unit's lights-out.
struct Stalled {
  const char* name;
  std::vector<std::pair<int64_t, int64_t>> stalls;  // from (ms after lights-out), ms
  char racing;        // the light from 100 ms after lights-out
  int64_t firstMs;    // car 1's first crossing after lights-out
  int64_t lapMs;      // car 1's lap (car k: + 90 ms each)
  int cars;
  double tolerance;   // of the first lap and the totals
  int64_t firstLampMs = 500;  // from the start button to the first lamp
  int64_t lampMs = 500;       // from each lamp to the next and to lights-out
  // The program's first poll (ms after lights-out; a slow start-up hears nothing before it).
  int64_t firstPollMs = -100000;
  // The unit answers from this ms on (after the program's first poll).
  int64_t silentMs = 0;
  // The frames go through the link, and the unit is polled on while the program waits (the
  // release's go picture).
  bool throughWaits = false;
  // The cars lap until this ms after lights-out; the test runs 5 s longer.
  int64_t driveMs = 25000;
  // Nothing of the start heard: the race is taken up without a start light (the director
  // keeps it or not at its end).
  bool takenUp = false;
};

void PrintTo(const Stalled& p, std::ostream* os) { *os << p.name; }

// A starved machine from 100 ms after lights-out to 6,5 s: each poll's answer read stallMs late.
std::vector<std::pair<int64_t, int64_t>> Starved(int64_t stallMs) {
  std::vector<std::pair<int64_t, int64_t>> stalls;
  for (int64_t from = 100; from < 6500; from += stallMs + 100) stalls.emplace_back(from, stallMs);
  return stalls;
}

class CuStalledAtTheStart : public CuUnitStarts, public testing::WithParamInterface<Stalled> {};

TEST_P(CuStalledAtTheStart, CountsEveryCrossingByTheStamps) {
  const Stalled& p = GetParam();
  const int64_t kButtonMs = kJustAfterARead, kGoMs = kButtonMs + p.firstLampMs + 5 * p.lampMs;
  unit.light = [&p, kButtonMs, kGoMs](int64_t t) {
    const char light = StartAt(t, kButtonMs, '0', p.firstLampMs, p.lampMs);
    return light == '7' && t >= kGoMs + 100 ? p.racing : light;
  };
  for (int car = 1; car <= p.cars; ++car)
    unit.drive(car, kGoMs + p.firstMs + 130 * (car - 1), p.lapMs + 90 * (car - 1),
               kGoMs + p.driveMs);
  for (const auto& [from, length] : p.stalls) stalls.emplace_back(kGoMs + from, length);
  if (kGoMs + p.firstPollMs > 0) time->advanceMs(kGoMs + p.firstPollMs);
  silentUntil = ms() + p.silentMs;
  if (p.throughWaits) pollThroughWaits();
  // Long enough for a backlog held over a stall to drain.
  int64_t untilMs = p.driveMs;
  for (const auto& [from, length] : p.stalls)
    untilMs = std::max(untilMs, from + std::abs(length) + 10000);
  runUntil(kGoMs + untilMs + 5000);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(gRaceTakenUpByItself, p.takenUp);
  expectRaceFrom(kGoMs, p.cars, p.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, CuStalledAtTheStart,
    testing::Values(
        Stalled{"BriefLightsOutShortLaps100", {{100, 2000}}, '0', 300, 800, 3, 0.1},
        Stalled{"BriefLightsOutShortLaps250", {{250, 2000}}, '0', 300, 850, 3, 0.1},
        Stalled{"BriefLightsOutShortLapsBefore", {{-150, 2000}}, '0', 200, 800, 3, 0.1},
        Stalled{"BriefLightsOutShortLapsAt8", {{400, 2000}}, '8', 300, 900, 3, 0.1},
        // Lights-out heard after the lamps came in the stall.
        Stalled{"OverTheButtonAndEveryLamp", {{-3100, 2900}}, '7', 1700, 2600, 2, 0.15},
        Stalled{"OverTheButtonAndEveryLampThenRest", {{-3100, 2950}}, '0', 1700, 2600, 2, 0.15},
        // ... the answer before it read at once, on a unit switched on a second after the
        // program's first poll: the polls before stay open, and the frames after are paired
        // with earlier ones (the first answer after the stall was taken as sent before it).
        Stalled{"OverTheButtonAndEveryLampSwitchedOnLate", {{-4600, -4400}}, '7', 1700, 2600, 2,
                0.15, 1000, 700, -100000, 1000},
        // The start button heard, the lamps and lights-out in the stall: the release lies
        // between the button and the read, and as the first laps tell.
        Stalled{"AfterTheButtonOverTheLight", {{-2900, 3300}}, '7', 1700, 2600, 2, 0.5},
        Stalled{"AfterTheButtonOverTheLightThenRest", {{-2900, 3300}}, '0', 1700, 2600, 2, 0.5},
        // ... and past the first crossings: between the quickest lamps after the button and the
        // first crossing, no later than it (it was 1,7 s late).
        Stalled{"AfterTheButtonPastTheFirstCrossings", {{-2900, 5400}}, '7', 1700, 2600, 2, 0.7},
        Stalled{"AfterTheButtonPastTheFirstCrossingsThenRest", {{-2900, 5400}}, '0', 1700, 2600, 2,
                0.7},
        // ... with the first lamp a second after the button and the others 700 ms apart: no
        // pace supposed bounds the release, only the quickest and the slowest (it was 1,1 s
        // late, a second a lamp taken as its floor).
        Stalled{"AfterTheButtonPastTheFirstCrossingsSlowerLamps", {{-4400, 6900}}, '7', 1700, 2600,
                2, 0.5, 1000, 700},
        Stalled{"AfterTheButtonPastTheFirstCrossingsSlowerLampsThenRest", {{-4400, 6900}}, '0',
                1700, 2600, 2, 0.5, 1000, 700},
        // ... the button first shown by the answer to the poll the stall began at, on a unit
        // switched on 1,4 s after the program's first poll: the frames after are paired with
        // earlier polls, that answer is not known as stale, and the crossings come while the
        // light here still shows the button (each car's first one was lost).
        Stalled{"FromTheButtonPastTheFirstCrossingsSwitchedOnLate", {{-4406, 6900}}, '7', 1700,
                2600, 2, 0.5, 1000, 700, -100000, 1400},
        Stalled{"FromTheButtonPastTheFirstCrossingsSwitchedOnLateThenRest", {{-4406, 6900}}, '0',
                1700, 2600, 2, 0.5, 1000, 700, -100000, 1400},
        Stalled{"FromTheButtonPastTheFirstCrossings", {{-4406, 6900}}, '7', 1700, 2600, 2, 0.5,
                1000, 700},
        // A slow start-up: its first poll hears the last lamp, the answer to its next is read
        // 1,6 s later, then the light at rest: the rest of the light took at most a second from
        // that lamp (it was 0,45 s late, the middle up to the rest heard).
        Stalled{"FirstHeardAtTheLastLampThenRest", {{-300, 1500}}, '0', 1700, 2600, 2, 0.2, 500,
                500, -400},
        // A start-up stopped at its first poll (the start button) over the lamps, lights-out and
        // the first laps (4,8 s), the answer to that poll read only as it runs again and taken
        // as sent at that poll (it was timed at its read: the crossings held since were taken
        // as noise, or each car's first one counted nowhere). No lamp heard: the release lies
        // between the rest of the light at the quickest and the slowest pace after the button
        // and a lap before the first crossings, 3 s here; the middle is off by half of that.
        Stalled{"FromTheButtonPastTheFirstLaps", {{-3000, 9000}}, '0', 4800, 4800, 2, 1.55, 500,
                500, -3000},
        Stalled{"FromTheButtonPastTheWatchdog", {{-3000, 12000}}, '0', 4800, 4800, 2, 1.55, 500,
                500, -3000},
        Stalled{"FromTheButtonPastTheWatchdogLit", {{-3000, 12000}}, '7', 4800, 4800, 2, 1.55,
                500, 500, -3000},
        // ... its first crossing half a lap after lights-out: the laps bound it less, the light
        // as much.
        Stalled{"FromTheButtonPastTheFirstLapsEarlyCrossing", {{-3000, 9000}}, '0', 2400, 4800, 2,
                1.55, 500, 500, -3000},
        // ... at the last lamp: lights-out within a second of that poll.
        Stalled{"FromTheLastLampPastTheFirstLaps", {{-300, 12000}}, '0', 4800, 4800, 2, 0.4, 500,
                500, -300},
        // ... at lights-out (50 ms after it): the release came before that poll (it was placed
        // between a lap before the first crossing and that crossing, 2,4 s late).
        Stalled{"FromLightsOutPastTheFirstLaps", {{50, 12000}}, '0', 4800, 4800, 2, 0.06, 500, 500,
                50},
        Stalled{"FromLightsOutPastTheFirstLapsLit", {{50, 12000}}, '7', 4800, 4800, 2, 0.06, 500,
                500, 50},
        // ... 22 s, through the link: the answers read during the release's go picture come
        // before the stale one is done (they set the bound of its "nothing held" and were lost
        // as noise).
        Stalled{"FromLightsOutPastTheFirstLapsThroughTheLink", {{50, 22000}}, '0', 4800, 4800, 2,
                0.06, 500, 500, 50, 0, true},
        // ... stopped at the second lamp: four lamps and lights-out to come.
        Stalled{"FromTheSecondLampPastTheFirstLaps", {{-2500, 12000}}, '0', 4800, 4800, 2, 1.3,
                500, 500, -2500},
        // Four cars, the lamps a second after the button and 700 ms apart: stopped at the first
        // poll at the button (the rest of the light 3-6 s) or at lamp 4 (1-2 s), 4,8, 12 or
        // 26,8 s, the unit's queue full of first crossings as it runs again.
        Stalled{"FourCarsFromTheButton4800", {{-4500, 4800}}, '0', 1700, 2600, 4, 1.55, 1000, 700,
                -4500},
        Stalled{"FourCarsFromTheButton12000", {{-4500, 12000}}, '0', 1700, 2600, 4, 1.55, 1000,
                700, -4500},
        Stalled{"FourCarsFromTheButton26800Lit", {{-4500, 26800}}, '7', 1700, 2600, 4, 1.55, 1000,
                700, -4500, 0, false, 45000},
        // ... from the first lamp (heard as it came) 28,8 s, every crossing of the race held
        // over the stall and read in a burst, none as it came: the least hold mapped them over
        // 4 s late. Each car's first crossing lies no later than a lap of its own after the
        // slowest rest of the light.
        Stalled{"FourCarsFromTheFirstLampEveryCrossingHeld", {{-3000, 28800}}, '0', 4800, 4800, 4,
                1.55, 1000, 700, -3500, 0, false, 24500},
        Stalled{"FourCarsFromTheFirstLampEveryCrossingHeldLit", {{-3000, 28800}}, '7', 4800, 4800,
                4, 1.55, 1000, 700, -3500, 0, false, 24500},
        Stalled{"FourCarsFromLampFour4800", {{-1000, 4800}}, '0', 1700, 2600, 4, 0.55, 1000, 700,
                -1000},
        Stalled{"FourCarsFromLampFour12000Lit", {{-1000, 12000}}, '7', 1700, 2600, 4, 0.55, 1000,
                700, -1000},
        Stalled{"FourCarsFromLampFour26800", {{-1000, 26800}}, '0', 1700, 2600, 4, 0.55, 1000,
                700, -1000, 0, false, 45000},
        Stalled{"FourCarsFromLampFour12000ThroughTheLink", {{-1000, 12000}}, '0', 1700, 2600, 4,
                0.55, 1000, 700, -1000, 0, true},
        // ... the program busy for 341 ms after the stall before it polls again (a start-up
        // going on): the gap in hearing began as the stale answer was sent, not as it was read
        // (the release was put after it, each car's first crossing made no lap).
        Stalled{"FromTheSecondLampPastTheFirstLapsBusyAfter", {{-2500, 12000}, {9500, -341}}, '0',
                4800, 4800, 2, 1.3, 500, 500, -2500},
        Stalled{"FourCarsFromLampFourBusyAfter", {{-1000, 12000}, {11000, -341}}, '0', 1700, 2600,
                4, 0.55, 1000, 700, -1000},
        Stalled{"FourCarsFromTheButtonBusyAfterLit", {{-4500, 12000}, {7500, -600}}, '7', 1700,
                2600, 4, 1.55, 1000, 700, -4500},
        // From half a second before the button past lights-out, the unit at rest while racing:
        // nothing of the start heard, the first crossings after the stall or in it. Taken up
        // without a start light, every crossing counted, the release from the first laps.
        Stalled{"FromBeforeTheButtonPastLightsOut", {{-3500, 3800}}, '0', 1700, 2600, 4, 0.5, 500,
                500, -100000, 0, false, 25000, true},
        Stalled{"FromBeforeTheButtonPastLightsOutBusyAfter", {{-3500, 3800}, {300, -400}}, '0', 1700,
                2600, 4, 0.5, 500, 500, -100000, 0, false, 25000, true},
        Stalled{"FromBeforeTheButtonPastTheFirstCrossings", {{-3500, 5800}}, '0', 1700, 2600, 4, 0.5,
                500, 500, -100000, 0, false, 25000, true},
        // Nothing of the start heard: at rest before the stall, lights-out held after it.
        Stalled{"OverTheWholeLight", {{-3100, 3500}}, '7', 1700, 2600, 2, 0.5},
        Stalled{"OverTheWholeLightAndFirstCrossings", {{-3100, 5300}}, '7', 1700, 2600, 2, 0.5},
        Stalled{"TwoStalls", {{-200, 2000}, {4700, 2000}}, '7', 1700, 2600, 2, 0.1},
        Stalled{"TwoStallsThenRest", {{-200, 2000}, {4700, 2000}}, '0', 1700, 2600, 2, 0.1},
        // Four cars on short laps: after the stall the unit's queue is seldom empty, and the
        // first laps wait until a frame read promptly after a status frame tells its delay
        // (they were 0,3-1,2 s long).
        Stalled{"FourCarsStalledBeforeLightsOut", {{-150, 2000}}, '0', 300, 850, 4, 0.1},
        Stalled{"FourCarsStalledAtLightsOut", {{0, 2000}}, '0', 300, 800, 4, 0.1},
        Stalled{"FourCarsStalledOverTheFirstCrossings", {{600, 2000}}, '0', 300, 850, 4, 0.1},
        // A machine starved over the first laps reads every frame late: they wait for its first
        // prompt frames (they were 0,2-0,4 s long). Lights-out lies between two polls.
        Stalled{"StarvedOverTheFirstLaps300", Starved(300), '7', 1700, 1300, 2, 0.15, 500, 500,
                -400},
        Stalled{"StarvedOverTheFirstLaps600", Starved(600), '7', 1700, 1300, 1, 0.15, 500, 500,
                -400},
        Stalled{"StarvedOverTheFirstLaps900FourCars", Starved(900), '7', 1700, 1300, 4, 0.15, 500,
                500, -400}),
    [](const testing::TestParamInfo<Stalled>& info) { return std::string(info.param.name); });

// A starved machine polls the unit only every 400 ms through its lamps and lights-out (each
// answer read at once): every lamp and lights-out come between two polls. The release lies
// between the answer that still showed lamp 6 and the one that showed it out, and the program
// places it no further than half of that from the unit's.
class CuPolledSlowly : public CuUnitStarts, public testing::WithParamInterface<int64_t> {};

TEST_P(CuPolledSlowly, PlacesTheReleaseBetweenTheAnswersAroundIt) {
  pollEveryMs = 400;
  const int64_t buttonMs = kJustAfterARead + GetParam(), goMs = buttonMs + 3000;
  unit.light = [buttonMs](int64_t t) { return StartAt(t, buttonMs); };
  unit.drive(1, goMs + 1700, 2600, goMs + 20000);
  unit.drive(2, goMs + 1900, 2900, goMs + 20000);
  runUntil(goMs + 25000);
  EXPECT_TRUE(prompts->asked().empty());
  expectRaceFrom(goMs, 2, 0.205);
}

INSTANTIATE_TEST_SUITE_P(LightsOutAfterAPoll, CuPolledSlowly, testing::Values(-905, -805, -605, -405, -205, -5));

// Free driving on a unit whose light stays at rest, the machine stalled as the cars begin: the
// race taken up counts every crossing, each lap by the stamps.
class CuFreeDrivingStalled : public CuUnitStarts, public testing::WithParamInterface<int64_t> {};

TEST_P(CuFreeDrivingStalled, CountsEveryCrossing) {
  constexpr int64_t kDriveMs = 5000;
  prompts->answer(vb::Yes);
  for (int car = 1; car <= 2; ++car) unit.drive(car, kDriveMs + 200 * car, 2000 + 150 * car, 25000);
  if (GetParam() >= 0) stalls.emplace_back(kDriveMs + GetParam(), 2000);
  runUntil(30000);
  ASSERT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(gRaceTakenUpByItself);
  const auto times = lapTimes();
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    const std::vector<int64_t>& real = unit.realMs[car];
    const auto it = times.find(car);
    ASSERT_NE(it, times.end());
    EXPECT_EQ(it->second.size() + 1, real.size());
    EXPECT_EQ(gLanes[car].iLaps, static_cast<int>(it->second.size()));
    for (size_t k = 1; k + 1 < std::min(it->second.size() + 1, real.size()); ++k)
      EXPECT_NEAR(it->second[k], (real[k + 1] - real[k]) / 1000.0, 1e-9) << "lap " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(StalledFrom, CuFreeDrivingStalled, testing::Values(-1, -300, 0, 150, 400, 1000));

}  // namespace

namespace {

// The machine stopped from half a second before the unit's start button (its lamps a second
// after the button and 700 ms apart) until somewhere around lights-out, the answer to the poll
// before the stall (still at rest) read as it runs again. The unit shows lights-out for
// `shownMs` and then `racing` (7: lit all along). Every crossing counts, each lap by the stamps;
// the totals lie within half of what the light heard after the stall leaves open (lights-out
// seen, not heard as it came, began somewhere in the while it shows: it was taken as released
// when seen, over a second late), and where nothing of the start was heard the race is taken up
// without a start light.
struct OverTheStart {
  int64_t resumeMs;  // after lights-out (negative: before)
  int64_t answerMs;  // each answer read this long after its poll
  char racing;
  int64_t shownMs;
  // The unit switched on this long after the program's first poll.
  int64_t onMs = 0;
};
void PrintTo(const OverTheStart& p, std::ostream* os) {
  *os << "resumed " << p.resumeMs << " ms, answered after " << p.answerMs << " ms, "
      << p.racing << " after " << p.shownMs << " ms, on after " << p.onMs << " ms";
}

class CuStallOverTheStart : public CuUnitStarts, public testing::WithParamInterface<OverTheStart> {
};

TEST_P(CuStallOverTheStart, CountsEveryCrossingWithinWhatTheLightLeftOpen) {
  const OverTheStart p = GetParam();
  constexpr int64_t kButtonMs = kJustAfterARead, kGoMs = kButtonMs + 1000 + 5 * 700;
  unit.light = [&p](int64_t t) {
    const char light = StartAt(t, kButtonMs, '0', 1000, 700);
    return light == '7' && t >= kGoMs + p.shownMs ? p.racing : light;
  };
  unit.drive(1, kGoMs + 1700, 2600, kGoMs + 25000);
  unit.drive(2, kGoMs + 1900, 2900, kGoMs + 25000);
  answerMs = p.answerMs;
  silentUntil = p.onMs;
  stalls.emplace_back(kButtonMs - 500, kGoMs + p.resumeMs - (kButtonMs - 500));
  runUntil(kGoMs + 30000);
  EXPECT_TRUE(prompts->asked().empty());
  // The first answer sent after the stall is read as it ends.
  const int64_t seenMs = p.resumeMs + p.answerMs;
  const bool heard = p.resumeMs < 0 || p.racing == '7' || seenMs < p.shownMs;
  EXPECT_EQ(gRaceTakenUpByItself, !heard);
  // A lamp heard: lights-out is heard as it comes. Else what the light heard leaves open: from a
  // lap of car 1 before its first crossing (the quickest light after the stall began lies before
  // that) to where lights-out was seen, no later than that crossing.
  const int64_t from = 1700 - 2600, to = std::min<int64_t>(heard ? seenMs : 1700, 1700);
  expectRaceFrom(kGoMs, 2, p.resumeMs < 0 ? 0.15 : (to - from) / 2000.0 + 0.05);
}

std::vector<OverTheStart> OverTheStartCases() {
  std::vector<OverTheStart> cases;
  for (int64_t resume = -390; resume <= 2370; resume += 90)
    for (int64_t answer : {0, 8})
      for (auto [racing, shown] : {std::pair{'7', int64_t{200}}, std::pair{'0', int64_t{200}},
                                   std::pair{'0', int64_t{1000}}}) {
        cases.push_back({resume, answer, racing, shown});
      }
  // A unit switched on a second after the program's first poll: its answers are paired with
  // earlier polls, so the stale one read as the machine runs again looked fresh (lights-out
  // seen after the stall was taken as coming just before it was read, 1,5 s late).
  for (int64_t resume : {-390, 600, 1500, 2310})
    for (auto [racing, shown] : {std::pair{'7', int64_t{200}}, std::pair{'0', int64_t{1000}}})
      cases.push_back({resume, 8, racing, shown, 1000});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Resumed, CuStallOverTheStart, testing::ValuesIn(OverTheStartCases()));

}  // namespace
