#pragma once
// Fixture for the pit stop, the fuel model and the pit contacts: a race with pit-stop
// hardware, refuelling and tyre changes on, a stand time of 2 s, 25 % per service tick, and
// a sound file for refuelling and for the full tank.
#include <QString>

#include "core/colors.h"
#include "core/screenlayout.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/state.h"
#include "tests/race/racetest.h"

namespace sounds {
inline const QString kRefuel = QStringLiteral("tanken.wav");
inline const QString kTankFull = QStringLiteral("voll.wav");
}  // namespace sounds

class PitTest : public RaceTest {
 protected:
  // displayType 0: the two-lane screen; 1: the grid.
  void setUpPits(int lanes, int displayType = 1, int laps = 10) {
    setUpRace(lanes, laps);
    SettingsRecord& st = s();
    st.iDisplayType = static_cast<int16_t>(displayType);
    PitStopSettingsRecord& p = st.tPitStop;
    p.bPitStopHardware = true;
    p.bRefuel = true;
    p.bTyreChange = true;
    p.bPitStopsActive = true;
    p.dPitStandTime = 2.0;
    p.dRefuelRate = 25;
    p.dTyreChangeRate = 25;
    p.lPitStopCount = 1;
    p.dPitDebounce = 0.09;
    p.dTopSpeedDistance = 350;
    st.tTrackPower.dTankLimit = 5;
    st.tTrackPower.dTyreLimit = 5;
    st.tTrackPower.iStutterTime = 300;
    st.iSoundRefuel = 6;
    st.iSoundTankFull = 7;
    st.aSounds[6].sFile = sounds::kRefuel;
    st.aSounds[7].sFile = sounds::kTankFull;
    gReporterOn = true;
  }
  // Start, then the pit-stop set-up as Start runs it.
  void startPits() {
    start();
    InitBoxenstopp();
  }

  CellState& tankCell(int lane) {
    return GridCell(static_cast<int16_t>(lane), gGridColumns.iColTank);
  }
  CellState& tyreCell(int lane) {
    return GridCell(static_cast<int16_t>(lane), gGridColumns.iColTyres);
  }
  PitWidgets& widgets(int lane) { return MainModel().pit[static_cast<size_t>(lane)]; }
  QStringList spoken() const { return fakes.log.calls("AgentSpeak"); }
};
