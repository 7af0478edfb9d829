// Feeds ten million random characters to the control-unit receiver: runs of random bytes
// between lap and status frames with random cars, levels and lights, each character
// corrupted now and then, with the race engine behind it on recording fakes. No character may crash
// it, no lap event may name a car outside 1..8 and the frame buffer never grows past 64 characters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "controlunit/culink.h"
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

void BM_ReceiverRandomCharacters(benchmark::State& state) {
  VirtualTime time;
  RecordingSound sound;
  ScriptedPrompts prompts;
  InitExactTimer();
  ResetSettings();
  ResetHardwareRecords();
  ResetRaceEngine();
  ResetControlUnitLink();
  InitMessageTexts();
  SettingsRecord& s = Live();
  s.iLaneCount = 8;
  s.iDisplayType = 1;
  s.iRaceLaps = 30000;
  s.dDeadTime = 0.5;
  s.bSoundOn = true;
  for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].sDriverName = QStringLiteral("Fahrer %1").arg(i);
  fake::Services fakes;
  fakes.plug();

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
          time.advanceMs(50);
          fakes.log.clear();
          sound.played.clear();
          prompts.clear();
          for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].iLaps = 0;  // stay inside 16 bits
        }
      }
    }
  }
  state.counters["laps"] = static_cast<double>(laps);
  if (outside > 0) state.SkipWithError("a lap event named a car outside 1..8");
  if (longest > static_cast<size_t>(kCuRxBufferMax))
    state.SkipWithError("the frame buffer grew past 64 characters");
  if (laps == 0) state.SkipWithError("no lap frame formed: the stream exercised nothing");
  SetCuLapListener(nullptr);
  ResetControlUnitLink();
  fakes.unplug();
}
BENCHMARK(BM_ReceiverRandomCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
