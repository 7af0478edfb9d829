// The least the race end needs of the stop: a decided race hands its results to the records,
// the race flags and finish marks are cleared and the buttons come back. The full stop with
// its questions, clean-up and follow-ups replaces this file.
#include "race/stop.h"

#include "core/settings.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/services.h"
#include "race/state.h"

void RennenStopp(bool NoQuestion) {
  (void)NoQuestion;
  SettingsRecord& s = Live();
  const bool keep = s.bRaceReleased && s.bRaceOver && s.iRaceMode != 1 && s.iRaceMode != 2;
  if (keep && s.iRaceMode < 4) {
    s.bRaceClockRunning = false;
    Screen().SetStatusBar();
    for (int lane = 1; lane <= LaneCount(); ++lane) {
      LaneRecord& l = gLanes[lane];
      if (l.bInactive) continue;
      if (s.tPitStop.bPitStopsActive) BoxStoppTimerStoppen(static_cast<int16_t>(lane));
      if (!l.sDriverName.isEmpty()) {
        RaceRecords().RangListe(l.sDriverName, l.iPlace, l.dBestLap);
        RaceRecords().AppendRaceLog(s.sRaceLogFolder, s.sRaceLogFile, static_cast<int16_t>(lane),
                                    l.iPlace, s.iRaceType);
      }
    }
    RaceRecords().TabelleListeNeu();
  }
  s.bRaceOver = false;
  s.bRaceReleased = false;
  s.bStartPhase = false;
  gRaceArmed = false;
  MainWindowModel& m = MainModel();
  m.CmdF[2].bEnabled = false;
  for (int i : {1, 0, 3, 5, 6}) m.CmdF[i].bEnabled = true;
  ModelChanged(ModelPart::FunctionButton, -1);
  for (int lane = 1; lane <= LaneCount(); ++lane) gLanes[lane].bFinished = false;
}
