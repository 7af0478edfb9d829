// The lap events as the inputs hand them to the race engine: any lane number, any contact,
// any spacing, through a real start and release.
#include <array>

#include "core/clock.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "fuzz/fuzztarget.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/start.h"
#include "race/state.h"

// Input: lane count and laps, the dead time, then pairs of (lane and contact, ms before it).
void FuzzLapEvents(const QByteArray& data) {
  if (data.size() < 2) return;
  auto* time = dynamic_cast<VirtualTime*>(&CurrentTimeBackend());
  if (!time) return;
  const auto u = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
  ResetRaceEngine();
  InitMessageTexts();
  InitGridLayouts();
  SettingsRecord& s = Live();
  s.iLaneCount = static_cast<int16_t>(1 + u(0) % 8);
  s.iRaceLaps = static_cast<int16_t>(1 + u(0) / 8);
  s.iRaceType = 0;
  s.iDisplayType = 1;
  s.iSensorMode = 0;
  s.tPitStop.bPitStopHardware = false;
  s.dDeadTime = u(1) / 64.0;  // 0 to 4 s
  s.lStartDelayMax = 1;
  for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].sDriverName = QStringLiteral("Fahrer %1").arg(i);
  if (!CmdF_Start()) return;
  for (int step = 0; step < 2000 && !s.bRaceReleased; ++step) time->advanceMs(10);
  if (!s.bRaceReleased) return;

  const Ticks deadTime = SecondsToTicks(s.dDeadTime);
  std::array<int16_t, kMaxLanes + 1> laps{};
  std::array<Ticks, kMaxLanes + 1> counted{};
  for (int i = 1; i <= kMaxLanes; ++i) laps[i] = gLanes[i].iLaps;
  for (qsizetype i = 2; i + 1 < data.size(); i += 2) {
    time->advanceMs(u(i + 1) * 4);
    CarEvent(static_cast<int16_t>(u(i) % 11 - 1), static_cast<int16_t>(u(i) / 11 % 5));
    const Ticks now = GetExactSeconds();
    for (int l = 1; l <= kMaxLanes; ++l) {
      const int added = gLanes[l].iLaps - laps[l];
      if (added == 0) continue;
      FuzzCheck(added == 1, "laps: more than one lap from one event", QString::number(l));
      // Lanes above the lane count are not refused without pit contacts: the engine takes any
      // lane number there, so only the dead time and the single lap are checked for them.
      if (counted[l] != 0)
        FuzzCheck(now - counted[l] >= deadTime, "laps: two laps inside the dead time",
                  QString::number(l));
      counted[l] = now;
      laps[l] = gLanes[l].iLaps;
    }
  }
}
