/*
 * Decides what an accepted lap means for the race: lane finish, last lap or ordinary lap, with the
 * speech and sound that go with it. AfterAcceptedLap compares the lane's lap count with the race
 * laps and leaves a finish to LapRaceFinish, which sets bFinished and, once the end condition
 * holds, bRaceOver; Stop is pressed after that. Time races are judged by CrossedAfterTimeUp, from
 * the crossing's stamp or from the side a living SideOfTheEnd has told.
 */
#include "race/finish.h"

#include "core/hardware.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/places.h"
#include "race/power.h"
#include "race/services.h"
#include "race/state.h"

namespace {

bool TwoLaneScreen() { return Live().iDisplayType == 0; }

// Looks at bFinished alone, so a lane that takes no part holds the race open unless that flag is
// set for it.
bool AnyLaneRunning() {
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    if (!gLanes[lane].bFinished) return true;
  }
  return false;
}

void StopPitTimer(int16_t lane) {
  if (Live().tPitStop.bPitStopsActive) BoxStoppTimerStoppen(lane);
}

void SetDriverPicture(int16_t lane, int16_t picture) {
  MainModel().picDriver[lane].iPicture = picture;
  ModelChanged(ModelPart::DriverPicture, lane);
}

// Step B: the lane completed the race laps. False when the call ends without announcement.
bool LapRaceFinish(int16_t lane) {
  SettingsRecord& s = Live();
  LaneRecord& l = gLanes[lane];
  // Set before AnyLaneRunning is asked, or the lane would wait for itself.
  l.bFinished = true;
  if (s.bBestLapRanking) {
    // False also makes AfterAcceptedLap skip the sound, the Stop press and the power cut for this
    // lane.
    if (!s.bEndAtFirstFinish && AnyLaneRunning()) return false;
    BestRoundTime();
    for (int i = 1; i <= LaneCount(); ++i) {
      ShowPlace(static_cast<int16_t>(i));
      if (TwoLaneScreen()) StopPitTimer(static_cast<int16_t>(i));
    }
    s.bRaceOver = true;
  } else {
    if (TwoLaneScreen()) {
      // The first lane home gets picture 5 and the second 6, the same numbers ShowPlace gives
      // places 1 and 2 (4 + place).
      if (!s.bWinnerShown) {
        s.bWinnerShown = true;
        SetDriverPicture(lane, 5);
        // A lane without a driver (a heat of an odd field) has nobody left to wait for.
        if (!AnyLaneRunning()) s.bRaceOver = true;
      } else {
        SetDriverPicture(lane, 6);
        s.bRaceOver = true;
      }
      StopPitTimer(lane);
    } else {
      ShowPlace(lane);
      StopPitTimer(lane);
      if (!AnyLaneRunning()) s.bRaceOver = true;
    }
    if (s.bEndAtFirstFinish) s.bRaceOver = true;
    if (s.bRaceOver) {
      for (int i = 1; i <= LaneCount(); ++i) {
        ShowPlace(static_cast<int16_t>(i));
        StopPitTimer(static_cast<int16_t>(i));
      }
    }
  }
  return true;
}

}  // namespace

void ShowPlace(int16_t lane) {
  LaneRecord& l = gLanes[lane];
  MainWindowModel& m = MainModel();
  if (TwoLaneScreen()) {
    m.picDriver[lane].iPicture = static_cast<int16_t>(4 + l.iPlace);
    m.picDriver[lane].bVisible = true;
    ModelChanged(ModelPart::DriverPicture, lane);
  } else {
    m.PicPlatz[lane].iPicture = static_cast<int16_t>(7 + l.iPlace);
    if (!l.bInactive) m.PicPlatz[lane].bVisible = true;
    ModelChanged(ModelPart::PlacePicture, lane);
    Screen().PicPLATZGridSetzen(lane, gGridColumns.iColLane, lane);
  }
}

namespace {
// The side of the end a lap source told for the crossing being handed over (-1: none told).
int gSideOfTheEnd = -1;
}  // namespace

// The previous side is kept and put back by the destructor, so nested objects work and the
// outermost one restores -1.
SideOfTheEnd::SideOfTheEnd(bool after) : outer_(gSideOfTheEnd) { gSideOfTheEnd = after ? 1 : 0; }
SideOfTheEnd::~SideOfTheEnd() { gSideOfTheEnd = outer_; }

bool CrossedAfterTimeUp(Ticks crossing) {
  const SettingsRecord& s = Live();
  if (s.iRaceType != 1 || gTrainingMode || gQualifyingMode) return false;
  // A told side overrides the time comparison, but not the race type and mode checks above.
  if (gSideOfTheEnd >= 0) return gSideOfTheEnd == 1;
  // Exactly at the end counts as after it: with a start at 100 s and a duration of 300 s, a
  // crossing at 400 s gives 300 >= 300, true.
  return TicksMinus(crossing, SecondsToTicks(s.dRaceStartTime)) >= SecondsToTicks(s.dRaceDuration);
}

bool AfterAcceptedLap(int16_t lane, Ticks crossing, bool stopSpeech, bool recordSound) {
  SettingsRecord& s = Live();
  LaneRecord& l = gLanes[lane];

  // A time race that waits for every lane finishes each lane at its first lap after time.
  if (s.bEndWhenAllFinished && CrossedAfterTimeUp(crossing)) l.bFinished = true;

  // Equality is enough because TakeEvent turns away further crossings of a finished lane.
  if (s.iRaceType == 0 && l.iLaps == s.iRaceLaps) {
    if (!LapRaceFinish(lane)) return false;
    if (TwoLaneScreen()) {
      MainModel().picDriver[lane].bVisible = true;
      ModelChanged(ModelPart::DriverPicture, lane);
    }
    if (gReporterOn) {
      RaceReporter().AgentSpeak(
          l.sDriverName + QStringLiteral(" im Ziel. Auf Platz ") + QString::number(l.iPlace),
          QString(), false, false);
    }
    PlaySound(s.iSoundRaceEnd);
    if (s.bRaceOver) {
      // bRaceOver is already set here, so a crossing that arrives while Stop is being handled
      // changes no lap.
      CmdF_Click(2);
      if (gReporterOn) {
        RaceReporter().InitAgnetTextfeld(ReporterEventRaceEnd, 0);
        RaceReporter().AgentSpeakField(ReporterEventRaceEnd, 0, stopSpeech, false, true);
      }
    }
  } else if (s.iRaceType == 0 && l.iLaps == s.iRaceLaps - 1) {
    if (gReporterOn) {
      RaceReporter().AgentSpeak(l.sDriverName + QStringLiteral(" ist in der letzten Runde."),
                                QString(), false, false);
    }
    PlaySound(s.iSoundLastLap);
  } else {
    if (gReporterOn) {
      RaceReporter().InitAgnetTextfeld(ReporterEventPosition, lane);
      RaceReporter().AgentSpeakField(ReporterEventPosition, 0, stopSpeech, false, false);
    }
    // A record sound already played for this lap takes the place of the lane's own sound.
    if (!recordSound) PlaySound(s.aLaneSounds[lane]);
  }

  // The finished lane loses its power.
  if (l.bFinished && s.tTrackPower.bPowerOffAtFinish) SwitchLanePower(lane, true);
  return true;
}
