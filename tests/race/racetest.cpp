/*
 * Supplies the set-up and driving steps that the race-engine fixtures share. Settings and driver
 * names go in first, then start() resets the lanes and arms the race, release() opens it, and
 * crossings reach CarEvent() at the current virtual time. State lives in the global settings and
 * lanes, and release() resets nothing, so it has to follow start().
 */
#include "tests/race/racetest.h"

#include "core/messages.h"
#include "core/screenlayout.h"
#include "race/carevent.h"
#include "race/model.h"
#include "race/start.h"
#include "race/state.h"

namespace {
// The comma operator makes the registration an initialiser, so it runs once with this file's
// statics.
const bool kRegistered = (RegisterTestReset(&ResetRaceEngine), true);
}  // namespace

void PrepareRaceEngine() {
  (void)kRegistered;
  InitMessageTexts();
  InitGridLayouts();
}

void RaceTest::SetUp() {
  TalmekoTest::SetUp();
  PrepareRaceEngine();
  fakes.plug();
}

// `event` refers to the setting itself, and `number` also indexes aSounds without a range check.
void UseSound(int16_t& event, int number, const QString& file) {
  SettingsRecord& st = Live();
  st.bSoundOn = true;
  event = static_cast<int16_t>(number);
  st.aSounds[number].sFile = file;
}

void SetUpLaneRace(int lanes, int laps, double trackLength) {
  SettingsRecord& st = Live();
  st.iLaneCount = static_cast<int16_t>(lanes);
  st.iRaceLaps = static_cast<int16_t>(laps);
  st.iRaceType = 0;
  st.iDisplayType = 1;
  st.dDeadTime = 1.0;
  st.iScale = 32;
  st.dTrackLength = trackLength;
  st.dTrackRecord = kNoRecord;
  // Entry 0 is a filler because lanes count from 1.
  static const char* const kNames[kMaxLanes + 1] = {"",    "Anna", "Ben",  "Cleo", "Dirk",
                                                    "Eva", "Finn", "Gabi", "Hugo"};
  for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].sDriverName = QString::fromUtf8(kNames[i]);
}

void RaceTest::setUpRace(int lanes, int laps) {
  SetUpLaneRace(lanes, laps);
  SettingsRecord& st = s();
  UseSound(st.iSoundRaceEnd, 1, sounds::kRaceEnd);
  UseSound(st.iSoundLastLap, 2, sounds::kLastLap);
  UseSound(st.iSoundFalseStart, 3, sounds::kFalseStart);
  UseSound(st.iSoundTrackRecord, 4, sounds::kTrackRecord);
  UseSound(st.iSoundBestLap, 5, sounds::kBestLap);
  // Lane 3 gets sound 13, clear of the event numbers 1 to 5 above.
  for (int i = 1; i <= kMaxLanes; ++i) {
    st.aLaneSounds[i] = static_cast<int16_t>(10 + i);
    st.aSounds[10 + i].sFile = sounds::Lane(i);
  }
}

void RaceTest::start() {
  SettingsRecord& st = s();
  st.dRaceBestLap = kNoBestLap;
  st.sRaceBestLapDriver.clear();
  st.bStartPhase = false;
  st.bRaceReleased = false;
  st.bRaceOver = false;
  st.bWinnerShown = false;
  for (int i = 1; i <= LaneCount(); ++i) ResetLaneForStart(i);
  MainModel().CmdF[0].bEnabled = false;
  MainModel().CmdF[2].bEnabled = true;
  gRaceArmed = true;
  // Without lamps the laps run from Start itself; otherwise bStartPhase without bRaceReleased is
  // the countdown, when a crossing is a false start.
  if (gTrainingMode || gQualifyingMode) {
    for (int i = 1; i <= kMaxLanes; ++i) {
      gLanes[i].dLapStart = GetExactSeconds();
      gLanes[i].dLastContact = gLanes[i].dLapStart;
    }
  } else {
    st.bStartPhase = true;
  }
}

void RaceTest::release() {
  releasedAt = GetExactSeconds();
  for (int i = 1; i <= kMaxLanes; ++i) {
    gLanes[i].dLapStart = releasedAt;
    // Without this backdating, a crossing right at the release would fall within the dead time.
    gLanes[i].dLastContact = releasedAt - SecondsToTicks(s().dDeadTime);
  }
  s().bStartPhase = true;
  s().bRaceReleased = true;
}

void RaceTest::crossAfter(double seconds, int laneNumber, int contact) {
  time->advance(SecondsToTicks(seconds));
  cross(laneNumber, contact);
}

void RaceTest::cross(int laneNumber, int contact) {
  CarEvent(static_cast<int16_t>(laneNumber), static_cast<int16_t>(contact));
}

void RaceTest::firstCrossings() {
  for (int i = 1; i <= LaneCount(); ++i) cross(i);
}

void RaceTest::lap(int laneNumber, double seconds) {
  // A lap begun at 5 s and lasting 8 s is due at 13 s; at 6 s the clock moves on by 7 s.
  const Ticks due = lane(laneNumber).dLapStart + SecondsToTicks(seconds);
  ASSERT_GE(due, now()) << "laps must be driven in time order";
  time->advance(due - now());
  cross(laneNumber);
}
