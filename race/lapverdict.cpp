/*
 * Holds laps accepted provisionally until the verdict on their crossing comes in. AwaitVerdict
 * appends to one shared list; LapVerdict finds the entry by folded lane and exact crossing,
 * removes it, and either updates best lap and records or marks the lap untimed. Both outcomes end
 * in AfterAcceptedLap, so while the race is on its decision on the lap is delayed, not dropped.
 */
#include "race/lapverdict.h"

#include <algorithm>
#include <vector>

#include "core/errorlog.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/finish.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/services.h"
#include "race/trace.h"

namespace {

std::vector<AwaitedLap>& Awaited() {
  static std::vector<AwaitedLap> laps;
  return laps;
}

}  // namespace

void AwaitVerdict(const AwaitedLap& lap) { Awaited().push_back(lap); }

bool AwaitsFinishVerdict(int16_t lane) {
  const SettingsRecord& s = Live();
  if (s.iRaceType != 0) return false;
  return std::any_of(Awaited().begin(), Awaited().end(), [&](const AwaitedLap& a) {
    // With 20 laps set, a waiting lap 20 blocks the lane and a waiting lap 19 does not.
    return a.lane == lane && a.lap >= s.iRaceLaps;
  });
}

void ClearAwaitedLaps() { Awaited().clear(); }

void LapVerdict(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bStands) {
  if (iIndex < 1 || iIndex > kMaxLanes) return;
  try {
    const FoldedInput in = FoldInput(iIndex, iPROX_Kontakt, EventKind());
    std::vector<AwaitedLap>& laps = Awaited();
    const auto it = std::find_if(laps.begin(), laps.end(), [&](const AwaitedLap& a) {
      return a.lane == in.lane && a.crossing == tCrossing;
    });
    if (it == laps.end()) return;  // no lap came of it
    const AwaitedLap lap = *it;
    // Copied first, since erasing invalidates `it`. Erasing before the race check drops the entry
    // even when the race is over, and a repeated verdict finds nothing.
    laps.erase(it);
    const SettingsRecord& s = Live();
    // A race over, or another one begun, has taken its laps as they stood.
    if (s.bRaceOver || !s.bStartPhase) return;
    LaneRecord& l = gLanes[lap.lane];
    bool stopSpeech = true;
    bool recordSound = false;
    if (!bStands) {
      if (lap.timed && MarkLapUntimed(lap.lane, lap.crossing))
        ModelChanged(ModelPart::LapLog, lap.lane);
    } else if (lap.counts) {
      if (l.dBestLap > lap.lapTime) {
        l.dBestLap = lap.lapTime;
        l.lBestLapNumber = lap.lap;
      }
      LapRecords(lap.lane, lap.lapTime, lap.crossing, stopSpeech, recordSound);
      double speed = l.dLapSpeed;
      Screen().InGrid(lap.lane, l.iLaps, l.dLastLapTime, l.dBestLap, l.dTotalTime, speed, true);
    }
    AfterAcceptedLap(lap.lane, lap.crossing, stopSpeech, recordSound);
  } catch (...) {
    LogCurrentException(QStringLiteral("CarEvent(%1)").arg(iIndex));
  }
}
