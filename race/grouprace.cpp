#include "race/grouprace.h"

#include <QString>
#include <array>
#include <iterator>
#include <vector>

#include "core/hardware.h"
#include "core/msgbox2.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/pitdisplay.h"
#include "race/pitstop.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/services.h"
#include "race/state.h"
#include "race/stop.h"

namespace {

bool Active(int lane) { return !gLanes[lane].bInactive; }

// What moves from lane `from` to lane `to`.
void Move(int from, int to, bool withTimes) {
  if (withTimes) {
    gLanes[to] = gLanes[from];
    // The two-lane screen's pit widgets hold the tank and tyres there: they go with the car.
    MainWindowModel& m = MainModel();
    m.pit[static_cast<size_t>(to)] = m.pit[static_cast<size_t>(from)];
    m.lblTopSpeed[static_cast<size_t>(to)] = m.lblTopSpeed[static_cast<size_t>(from)];
    // So do the place badges the run ended with.
    m.picDriver[static_cast<size_t>(to)] = m.picDriver[static_cast<size_t>(from)];
    m.PicPlatz[static_cast<size_t>(to)] = m.PicPlatz[static_cast<size_t>(from)];
  } else {
    gLanes[to].sDriverName = gLanes[from].sDriverName;
    gLanes[to].sDriverPicture = gLanes[from].sDriverPicture;
  }
}

// Cars move when the lap source tells cars apart by their ID; otherwise the drivers do.
QString ChangeRequest() {
  const int16_t usbMode = gUsbBox[1].iMode;
  if (Live().iSensorMode > kSensorContacts || (usbMode >= kUsbCarIds && usbMode <= kUsbHoleCount)) {
    return QStringLiteral("Bitte, Autos wechseln!");
  }
  return QStringLiteral("Bitte, Spuren wechseln!");
}

bool gMessageOpen = false;

// The stop's message after a run. It does not block the main window, so the buttons that
// start a run or move drivers between lanes (Start, options, lane change, drivers, mode) are
// greyed while it is open: the lanes rotate once, after it is answered.
void RunMessage(const QString& text) {
  MainWindowModel& m = MainModel();
  static constexpr int kHeld[] = {0, 1, 3, 5, 6};
  bool enabled[std::size(kHeld)] = {};
  for (size_t i = 0; i < std::size(kHeld); ++i) {
    enabled[i] = m.CmdF[kHeld[i]].bEnabled;
    SetFunctionButton(kHeld[i], false);
  }
  gMessageOpen = true;
  struct Closed {
    ~Closed() { gMessageOpen = false; }
  } closed;
  MsgBox2(text, 0, AppTitle());
  for (size_t i = 0; i < std::size(kHeld); ++i) SetFunctionButton(kHeld[i], enabled[i]);
}

// Which lane each lane's record came from when the group race began (lanes 1..8): the
// roster goes back by it when the group race is left before its last run, and forward again
// when it is taken up once more.
std::array<int, kMaxLanes + 1> gOrigin = [] {
  std::array<int, kMaxLanes + 1> a{};
  for (int i = 0; i <= kMaxLanes; ++i) a[static_cast<size_t>(i)] = i;
  return a;
}();
// The group race was left: the lanes hold the roster from before it.
bool gLeft = false;

bool Rotated() {
  for (int i = 1; i <= kMaxLanes; ++i)
    if (gOrigin[static_cast<size_t>(i)] != i) return true;
  return false;
}

void ForgetRotation() {
  for (int i = 0; i <= kMaxLanes; ++i) gOrigin[static_cast<size_t>(i)] = i;
  gLeft = false;
}

// Lane k receives the whole record that lane from[k] held; each lane keeps its own active
// state, which belongs to the lane.
void Permute(const std::array<int, kMaxLanes + 1>& from) {
  const std::array<LaneRecord, kMaxLanes + 1> lanes = [] {
    std::array<LaneRecord, kMaxLanes + 1> a;
    for (int i = 1; i <= kMaxLanes; ++i) a[static_cast<size_t>(i)] = gLanes[i];
    return a;
  }();
  MainWindowModel& m = MainModel();
  const MainWindowModel before = m;
  for (int k = 1; k <= kMaxLanes; ++k) {
    const auto to = static_cast<size_t>(k);
    const auto src = static_cast<size_t>(from[to]);
    if (src == to) continue;
    const bool inactive = gLanes[k].bInactive;
    gLanes[k] = lanes[src];
    gLanes[k].bInactive = inactive;
    m.pit[to] = before.pit[src];
    m.lblTopSpeed[to] = before.lblTopSpeed[src];
    m.picDriver[to] = before.picDriver[src];
    m.PicPlatz[to] = before.PicPlatz[src];
  }
}

void Redraw(bool bMitZeiten);

// The runs of a group race that was left before its last run, as they stood when it was left:
// another mode clears the lanes for its own races, and going on with the runs takes them up.
struct KeptRuns {
  bool held = false;
  std::array<LaneRecord, kMaxLanes + 1> lanes;
  std::vector<LapLogEntry> log;
  double dRaceBestLap = 0;
  QString sRaceBestLapDriver;
  // What the lanes showed of them: place badges, pictures, tanks and tyres, top speeds.
  MainWindowModel shown;
};
KeptRuns gKeptRuns;

void KeepRuns() {
  const SettingsRecord& s = Live();
  if (gKeptRuns.held || s.iGroupRunsLeft <= 0) return;
  gKeptRuns.held = true;
  for (int k = 1; k <= kMaxLanes; ++k) gKeptRuns.lanes[static_cast<size_t>(k)] = gLanes[k];
  gKeptRuns.log = LapLog();
  gKeptRuns.dRaceBestLap = s.dRaceBestLap;
  gKeptRuns.sRaceBestLapDriver = s.sRaceBestLapDriver;
  gKeptRuns.shown = MainModel();
}

// Each lane whose driver is the one it had when the group race was left gets that driver's
// figures back; the roster itself (cars, colours, active state) stays as it is now. A lane
// with another driver meanwhile starts the runs left from nothing. True when the lanes changed.
bool TakeUpKeptRuns() {
  if (!gKeptRuns.held) return false;
  gKeptRuns.held = false;
  SettingsRecord& s = Live();
  // What a race under the other mode left on the lanes is not part of the group race.
  if (LastRaceShown()) ClearLastRace();
  for (int k = 1; k <= LaneCount(); ++k) {
    LaneRecord& l = gLanes[k];
    const LaneRecord& kept = gKeptRuns.lanes[static_cast<size_t>(k)];
    if (kept.sDriverName != l.sDriverName || kept.lDriverIdNum != l.lDriverIdNum) {
      // None of the kept laps is this driver's.
      l.iLapLogDriver = static_cast<int16_t>(kMaxLanes + k);
      continue;
    }
    LaneRecord figures = kept;
    figures.sDriverName = l.sDriverName;
    figures.lDriverIdNum = l.lDriverIdNum;
    figures.sDriverPicture = l.sDriverPicture;
    figures.sCarName = l.sCarName;
    figures.lCarIdNum = l.lCarIdNum;
    figures.sCarPicture = l.sCarPicture;
    figures.lForeColor = l.lForeColor;
    figures.lBackColor = l.lBackColor;
    figures.bInactive = l.bInactive;
    figures.iDriverTotalLaps = l.iDriverTotalLaps;
    figures.bFinished = false;
    l = figures;
    const auto at = static_cast<size_t>(k);
    MainWindowModel& m = MainModel();
    m.PicPlatz[at] = gKeptRuns.shown.PicPlatz[at];
    m.picDriver[at] = gKeptRuns.shown.picDriver[at];
    m.pit[at] = gKeptRuns.shown.pit[at];
    m.lblTopSpeed[at] = gKeptRuns.shown.lblTopSpeed[at];
  }
  // The last run's laps, under the keys the lanes' records carry again.
  for (const LapLogEntry& e : gKeptRuns.log) AddToLapLog(e);
  s.dRaceBestLap = gKeptRuns.dRaceBestLap;
  s.sRaceBestLapDriver = gKeptRuns.sRaceBestLapDriver;
  gKeptRuns = KeptRuns{};
  return true;
}

}  // namespace

bool GroupRaceMessageOpen() { return gMessageOpen; }

void ResetGroupRaceState() {
  ForgetRotation();
  gKeptRuns = KeptRuns{};
}

void GruppenRennenVerlassen() {
  KeepRuns();
  if (gLeft || !Rotated()) return;
  // Every record goes home: the record now on lane k belongs to lane gOrigin[k].
  std::array<int, kMaxLanes + 1> from{};
  for (int i = 0; i <= kMaxLanes; ++i) from[static_cast<size_t>(i)] = i;
  for (int k = 1; k <= kMaxLanes; ++k)
    from[static_cast<size_t>(gOrigin[static_cast<size_t>(k)])] = k;
  Permute(from);
  gLeft = true;
  Redraw(true);
}

int32_t LaneOwnBackColor(int lane) {
  if (lane < 1 || lane > kMaxLanes) return 0;
  if (!gLeft) {
    for (int k = 1; k <= kMaxLanes; ++k)
      if (gOrigin[static_cast<size_t>(k)] == lane) return gLanes[k].lBackColor;
  }
  return gLanes[lane].lBackColor;
}

void GruppenRennenWiederAufnehmen() {
  const bool moved = gLeft;
  if (moved) {
    gLeft = false;
    Permute(gOrigin);
  }
  if (!TakeUpKeptRuns() && !moved) return;
  Redraw(true);
}

bool SpurWechsel(bool bMitZeiten) {
  const int n = LaneCount();
  int first = 0;
  for (int lane = 1; lane <= n; ++lane) {
    if (Active(lane)) {
      first = lane;
      break;
    }
  }
  // Element 0 is the scratch slot; with no active lane nothing moves at all.
  if (first > 0) {
    Move(first, 0, bMitZeiten);
    int last = 0;
    int k = first;
    while (k <= n - 1) {
      int next = 0;
      for (int j = k + 1; j <= n; ++j) {
        if (Active(j)) {
          next = j;
          break;
        }
      }
      if (next == 0) break;
      Move(next, k, bMitZeiten);
      last = next;
      k = next;
    }
    if (last > 0) Move(0, last, bMitZeiten);
    // The whole records moved, the colours with them; the group race keeps its own account.
    if (last > 0 && bMitZeiten && Live().iRaceMode != kModeGroupRace) gLaneColoursMoved = true;
    if (last > 0 && bMitZeiten && Live().iRaceMode == kModeGroupRace) {
      if (Live().iGroupRunsLeft > 0 && !gLeft) {
        // Each lane's origin moved as its record did.
        const std::array<int, kMaxLanes + 1> was = gOrigin;
        for (int at = first, j = 0; at <= n; at = j) {
          j = 0;
          for (int i = at + 1; i <= n; ++i)
            if (Active(i)) {
              j = i;
              break;
            }
          gOrigin[static_cast<size_t>(at)] = was[static_cast<size_t>(j > 0 ? j : first)];
          if (j == 0) break;
        }
      } else {
        // No group race under way: the lanes as they are now are where the next one begins.
        ForgetRotation();
      }
    }
  }
  Redraw(bMitZeiten);
  return false;
}

namespace {
void Redraw(bool bMitZeiten) {
  const int n = LaneCount();
  RaceScreen& screen = Screen();
  screen.initPlayer();
  if (bMitZeiten) {
    // The laps went with their drivers: every list shows them under their new lanes.
    ModelChanged(ModelPart::LapsMoved, -1);
    for (int lane = 1; lane <= n; ++lane) {
      LaneRecord& l = gLanes[lane];
      screen.InGrid(static_cast<int16_t>(lane), l.iLaps, l.dLapTime, l.dBestLap, l.dTotalTime,
                    l.dLapSpeed, true);
    }
    screen.GAPAnzeigen();
    // The pause panel's ticks name drivers, and the drivers have moved.
    PausePanelLanesMoved();
    ModelChanged(ModelPart::DriverPicture, -1);
    ModelChanged(ModelPart::PlacePicture, -1);
    for (int lane = 1; lane <= n; ++lane) {
      if (!pit::TwoLaneScreen() && MainModel().PicPlatz[static_cast<size_t>(lane)].bVisible)
        screen.PicPLATZGridSetzen(static_cast<int16_t>(lane), gGridColumns.iColLane,
                                  static_cast<int16_t>(lane));
    }
  }
  // The display was rebuilt: tanks, tyres and top speeds show what each lane now holds.
  for (int lane = 1; lane <= n; ++lane) ShowPitFigures(static_cast<int16_t>(lane));
  // Power cuts and pulsing belonged to the lanes' former drivers.
  InitComPort2FKT();
}
}  // namespace

void GruppenRennenReset() {
  Live().iGroupRunsLeft = 0;
  // Ended after its last run, the roster stays as the runs left it; the next group race
  // begins from there.
  ForgetRotation();
  gKeptRuns = KeptRuns{};
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    gLanes[lane].dTotalTime = 0;
    gLanes[lane].iLaps = 0;
    gLanes[lane].dEarlierTime = 0;
    gLanes[lane].iEarlierLaps = 0;
    gLanes[lane].dEarlierBestLap = kNoLaneBestLap;
  }
  MainWindowModel& m = MainModel();
  for (int i : {0, 1, 3, 4, 5, 6}) m.CmdF[i].bEnabled = true;
  m.CmdF[2].bEnabled = false;
  ModelChanged(ModelPart::FunctionButton, -1);
}

void GruppenRennenNachLauf(bool bCountdownStop) {
  SettingsRecord& s = Live();
  if (s.iRaceMode != kModeGroupRace || bCountdownStop) return;
  if (s.iGroupRunsLeft < 2) {
    RunMessage(QStringLiteral("Das Gruppenrennen ist fertig!"));
    GruppenRennenReset();
    return;
  }
  --s.iGroupRunsLeft;
  const int n = LaneCount();
  RunMessage(ChangeRequest() + QStringLiteral("\r\nDurchlauf ") +
             QString::number(n - s.iGroupRunsLeft) + QStringLiteral(" von ") + QString::number(n) +
             QStringLiteral(" ist beendet!"));
  SpurWechsel(true);
}

void GruppenRennenResetFrage() {
  const SettingsRecord& s = Live();
  if (s.iRaceMode != kModeGroupRace || s.iGroupRunsLeft <= 0) return;
  // "Ja" wipes the runs driven so far: a reflex Return must not.
  if (MsgBox(QStringLiteral(" Gruppenrennen zurücksetzten ?"),
             vb::YesNo | vb::Question | vb::DefaultButton2) != vb::Yes) {
    // Taken up again: the drivers go back to the lanes the runs had brought them to.
    GruppenRennenWiederAufnehmen();
    return;
  }
  // A run that started while the question was open (a control unit's start light) ends by its
  // own stop, with its questions, before anything is reset; a run kept going resets nothing.
  if (RaceUnderWay()) {
    RennenStopp(false);
    if (RaceUnderWay()) return;
  }
  // Reset before its last run: the drivers, cars and colours are back where they were before
  // the group race.
  GruppenRennenVerlassen();
  GruppenRennenReset();
}
