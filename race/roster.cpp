#include "race/roster.h"

#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/raceclock.h"
#include "race/state.h"
#include "race/services.h"

namespace {
bool IsLane(int16_t index) { return index >= 1 && index <= kMaxLanes; }
bool TwoLaneScreen() { return Live().iDisplayType == 0; }
}  // namespace

void SetDriverName(int16_t Index, const QString& sName, int32_t iIDNUM, int16_t iTotalRound) {
  // While the group race's run message is open the lanes are still to rotate: a driver put on
  // a lane now would take over another driver's laps and times.
  if (!IsLane(Index) || GroupRaceMessageOpen()) return;
  LaneRecord& l = gLanes[Index];
  const SettingsRecord& s = Live();
  // Another driver after a race: the last race's figures would stand under his name while the
  // position panel names the driver before him. A group race under way keeps its totals; a
  // competition's heat sets its lanes itself.
  const bool underWay = gRaceArmed || s.bStartPhase || s.bRaceReleased;
  const bool groupRuns = s.iRaceMode == kModeGroupRace && s.iGroupRunsLeft > 0;
  if (l.sDriverName != sName && !underWay && !groupRuns && s.iRaceMode != kModeCompetition &&
      !s.bStartingUp && LastRaceShown()) {
    l.sDriverName = sName;
    ClearLastRace();
  }
  l.sDriverName = sName;
  l.lDriverIdNum = iIDNUM;
  if (TwoLaneScreen()) {
    // The two-lane screen has driver buttons for lanes 1 and 2 only.
    MainWindowModel& m = MainModel();
    if (Index < static_cast<int16_t>(m.CmdCaption.size())) {
      m.CmdCaption[Index] = sName;
      ModelChanged(ModelPart::DriverButton, Index);
    }
    return;
  }
  GridCell(Index, gGridColumns.iColName).sText = l.sDriverName;
  ModelChanged(ModelPart::GridCell, Index);
  l.iDriverTotalLaps = iTotalRound > 0 ? iTotalRound : 0;
  Screen().MSChartSetName_Color(Index, l.sDriverName, l.lBackColor);
  Screen().FahrerBildZuweisung(Index);
}

void SetCarName(int16_t Index, const QString& sName, int32_t iIDNUM) {
  if (!IsLane(Index) || GroupRaceMessageOpen()) return;
  LaneRecord& l = gLanes[Index];
  l.sCarName = sName;
  l.lCarIdNum = iIDNUM;
  if (TwoLaneScreen()) return;  // it shows no car
  GridCell(Index, gGridColumns.iColCar).sText = l.sCarName;
  ModelChanged(ModelPart::GridCell, Index);
  Screen().CarBildZuweisung(Index);
}

bool RegisterPickAllowed() { return !RaceUnderWay() && !GroupRaceMessageOpen(); }

void mnuAktiv_Click(int16_t Index) {
  // The group race's rotation after a run waits for its message: the lanes it rotates over
  // stay as they are until then.
  if (GroupRaceMessageOpen()) return;
  if (IsLane(Index)) {
    LaneRecord& l = gLanes[Index];
    MainWindowModel& m = MainModel();
    l.bInactive = !l.bInactive;
    m.mnuAktivChecked[Index] = !l.bInactive;
    GridCell(Index, gGridColumns.iColName).bStrikeThrough = l.bInactive;
    GridCell(Index, gGridColumns.iColLane).bStrikeThrough = l.bInactive;
    ModelChanged(ModelPart::LaneMenu, Index);
    ModelChanged(ModelPart::GridCell, Index);
    // The lane's row goes; its place badge would otherwise stay over the next lane's row.
    if (l.bInactive && m.PicPlatz[Index].bVisible) {
      m.PicPlatz[Index].bVisible = false;
      ModelChanged(ModelPart::PlacePicture, Index);
    }
  }
  Screen().InitGridMorePlayerResize();
  Screen().InitChart();
  Screen().TimeGridResize_Set();
}
