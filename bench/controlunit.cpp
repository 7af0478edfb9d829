// The control-unit receiver with the race engine behind it on recording fakes.
//
// BM_ReceiverRandomCharacters feeds ten million random characters: runs of random bytes
// between frame-like runs with random cars, levels and lights, each character corrupted now
// and then, none with a check character. No character may crash it, no lap event may name a
// car outside 1..8 and the frame buffer never grows past 64 characters; "laps" counts the laps
// that line noise made (the receiver that read frames unchecked counted 37,505 here).
//
// BM_ReceiverCorruptedFrames feeds ten million characters of the unit's own frames (lap frames
// with random cars and stamps, status frames), each character corrupted at 3 %: "laps" counts
// the laps of intact lap frames, "false_laps" those that a corrupted frame still made (the
// four-bit check alone lets one change in sixteen through; the length, the printable range and
// the timer's nibbles catch most of those).
//
// BM_LapTimesUnderAnswerDelays runs four cars for an hour on a unit polled every 100 ms that
// answers each poll 0 to 100 ms late. "worst_error_ms" is the worst difference between a lap the
// engine counted and the unit's own stamps (the first lap, from the release, left out);
// "arrival_error_ms" the worst a lap timed on the frames' arrival would be off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"
#include "core/clock.h"
#include "core/hardware.h"
#include "core/media.h"
#include "core/messages.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/state.h"
#include "tests/race/fakes.h"

namespace {

// The receiver with an eight-car race behind it on recording fakes, at virtual time.
struct CuRace {
  VirtualTime time;
  RecordingSound sound;
  ScriptedPrompts prompts;
  fake::Services fakes;
  SettingsRecord& s = Live();

  CuRace() {
    InitExactTimer();
    ResetSettings();
    ResetHardwareRecords();
    ResetRaceEngine();
    ResetControlUnitLink();
    InitMessageTexts();
    s.iLaneCount = 8;
    s.iDisplayType = 1;
    s.iRaceLaps = 30000;
    s.dDeadTime = 0.5;
    for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].sDriverName = QStringLiteral("Fahrer %1").arg(i);
    fakes.plug();
  }
  ~CuRace() {
    SetCuLapListener(nullptr);
    ResetControlUnitLink();
    fakes.unplug();
  }
  // What the fakes recorded, dropped now and then so a long run stays small.
  void forget() {
    fakes.log.clear();
    sound.played.clear();
    prompts.clear();
  }
};

void BM_ReceiverRandomCharacters(benchmark::State& state) {
  CuRace race;
  race.s.bSoundOn = true;

  int64_t laps = 0;
  int64_t outside = 0;
  size_t longest = 0;
  SetCuLapListener([&](int16_t car) {
    ++laps;
    if (car < 1 || car > kMaxLanes) ++outside;
  });

  std::mt19937 random(20261214);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  static const char kCars[] = "0123456789x:";
  static const char kLevels[] = "0123456789:;<=>?@/";
  constexpr int64_t kCharacters = 10'000'000;

  // One chunk: random bytes, a lap frame or a status frame, each character corrupted at 3 %.
  auto chunk = [&]() {
    QByteArray out;
    switch (below(3)) {
      case 0:
        for (int i = below(20); i >= 0; --i) out += static_cast<char>(below(256));
        break;
      case 1:
        out = "?";
        out += kCars[below(sizeof kCars - 1)];
        for (int i = 0; i < 8; ++i) out += static_cast<char>('0' + below(10));
        out += static_cast<char>('0' + below(4));
        break;
      default:
        out = "?:";
        for (int i = 0; i < 6; ++i) out += kLevels[below(sizeof kLevels - 1)];
        out += "00";
        out += static_cast<char>('0' + below(10));
        out += "56=>7"[below(5)];
        break;
    }
    for (char& c : out) {
      if (below(100) < 3) c = static_cast<char>(below(256));
    }
    out += below(10) == 0 ? '#' : '$';
    return out;
  };

  for (auto _ : state) {
    int64_t n = 0;
    while (n < kCharacters) {
      for (char c : chunk()) {
        if (n++ >= kCharacters) break;
        DRZ_Receive(QChar::fromLatin1(c));
        longest = std::max(longest, static_cast<size_t>(gCuRxBuffer.size()));
        if ((n & 1023) == 0) {
          race.time.advanceMs(50);
          race.forget();
          for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].iLaps = 0;  // stay inside 16 bits
        }
      }
    }
  }
  state.counters["laps"] = static_cast<double>(laps);
  if (outside > 0) state.SkipWithError("a lap event named a car outside 1..8");
  if (longest > static_cast<size_t>(kCuRxBufferMax))
    state.SkipWithError("the frame buffer grew past 64 characters");
}
BENCHMARK(BM_ReceiverRandomCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);

// A frame as the unit writes it: the text, its check character and "$".
QByteArray UnitFrame(const QByteArray& text) {
  const QString withRoom = QString::fromLatin1(text) + QLatin1Char(' ');
  return text + static_cast<char>(CuCheckCharacter(withRoom).unicode()) + '$';
}

QByteArray LapFrame(int car, int64_t stamp) {
  QByteArray text = "?";
  text += static_cast<char>('0' + car);
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<int>((stamp >> shift) & 0xFF);
    text += static_cast<char>('0' + (byte & 0xF));
    text += static_cast<char>('0' + (byte >> 4));
  }
  return UnitFrame(text + '1');
}

void BM_LapTimesUnderAnswerDelays(benchmark::State& state) {
  CuRace race;
  SettingsRecord& s = race.s;
  VirtualTime& time = race.time;

  constexpr int kCars = 4;
  constexpr int64_t kPolls = 36000;  // an hour
  std::mt19937 random(49);
  auto between = [&random](int lo, int hi) {
    return lo + static_cast<int>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  auto feed = [](const QByteArray& bytes) {
    for (char c : bytes) DRZ_Receive(QChar::fromLatin1(c));
  };
  auto light = [](char state) { return UnitFrame(QByteArray("?:>>>>>>00") + state + "6000"); };

  double worst = 0;
  double worstArrival = 0;
  int64_t counted = 0;
  for (auto _ : state) {
    feed(light('1'));
    time.advanceMs(100);
    feed(light('7'));
    time.advanceMs(100);
    if (!s.bRaceReleased) state.SkipWithError("the unit's start light did not release the race");

    const Ticks origin = time.now();
    const int64_t unitStart = 226287;  // the unit's clock when polling begins
    std::map<int, int64_t> next;
    for (int car = 1; car <= kCars; ++car) next[car] = unitStart + 300 + 200 * car;
    std::deque<std::pair<int, int64_t>> pending;  // crossings not yet reported
    int repeats = 0;
    std::map<int, int64_t> lastStamp;
    std::map<int, Ticks> lastArrival;
    std::map<int, int> lastLaps;
    Ticks arrival = origin;
    for (int64_t k = 0; k < kPolls; ++k) {
      const Ticks poll = origin + k * 100 * kTicksPerMs;
      const int64_t unitNow = unitStart + k * 100;
      for (int car = 1; car <= kCars; ++car) {
        for (; next[car] <= unitNow; next[car] += between(1500, 8000)) {
          auto at = pending.end();
          while (at != pending.begin() && std::prev(at)->second > next[car]) --at;
          pending.insert(at, {car, next[car]});
        }
      }
      QByteArray answer = light('7');
      int car = 0;
      int64_t stamp = 0;
      if (!pending.empty()) {
        car = pending.front().first;
        stamp = pending.front().second;
        answer = LapFrame(car, stamp);
        // The unit answers two polls with the same timer frame.
        if (++repeats == 2) {
          pending.pop_front();
          repeats = 0;
        }
      }
      arrival = std::max(arrival, poll + between(0, 100) * kTicksPerMs);
      time.advanceTo(arrival);
      feed(answer);
      if (car == 0 || (lastStamp.count(car) && lastStamp[car] == stamp)) continue;
      // A new crossing: the engine's lap against the unit's, and against the arrivals.
      const int laps = gLanes[car].iLaps;
      if (laps != lastLaps[car] && laps >= 2 && lastStamp.count(car)) {
        const double truth = static_cast<double>(stamp - lastStamp[car]) / 1000.0;
        worst = std::max(worst, std::abs(gLanes[car].dLastLapTime - truth) * 1000.0);
        worstArrival = std::max(
            worstArrival, std::abs(TicksToSeconds(arrival - lastArrival[car]) - truth) * 1000.0);
        ++counted;
      }
      lastLaps[car] = laps;
      lastStamp[car] = stamp;
      lastArrival[car] = arrival;
      if ((k & 1023) == 0) race.forget();
    }
  }
  state.counters["laps"] = static_cast<double>(counted);
  state.counters["worst_error_ms"] = worst;
  state.counters["arrival_error_ms"] = worstArrival;
  if (counted < 1000) state.SkipWithError("too few laps were counted to judge the lap times");
}
BENCHMARK(BM_LapTimesUnderAnswerDelays)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReceiverCorruptedFrames(benchmark::State& state) {
  CuRace race;

  int64_t laps = 0;
  SetCuLapListener([&laps](int16_t) { ++laps; });
  std::mt19937 random(20261214);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  constexpr int64_t kCharacters = 10'000'000;
  int64_t intact = 0;
  int64_t falseLaps = 0;
  int64_t stamp = 0;
  for (auto _ : state) {
    int64_t n = 0;
    while (n < kCharacters) {
      QByteArray out;
      if (below(2) == 0) {
        stamp += 1 + below(5000);
        out = LapFrame(1 + below(8), stamp);
      } else {
        QByteArray text = "?:";
        for (int i = 0; i < 6; ++i) text += static_cast<char>('0' + below(16));
        text += "00";
        text += static_cast<char>('0' + below(10));
        text += static_cast<char>('0' + below(16));
        text += "008";
        out = UnitFrame(text);
      }
      bool corrupted = false;
      for (char& c : out) {
        if (below(100) < 3) {
          const char was = c;
          c = static_cast<char>(below(256));
          corrupted = corrupted || c != was;
        }
      }
      const int64_t before = laps;
      for (char c : out) DRZ_Receive(QChar::fromLatin1(c));
      n += out.size();
      if (laps > before) (corrupted ? falseLaps : intact) += laps - before;
      if ((n & 0xFFFF) < out.size()) {
        race.time.advanceMs(50);
        race.forget();
      }
    }
  }
  state.counters["laps"] = static_cast<double>(intact);
  state.counters["false_laps"] = static_cast<double>(falseLaps);
  if (intact == 0) state.SkipWithError("no intact lap frame counted: the stream exercised nothing");
}
BENCHMARK(BM_ReceiverCorruptedFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
