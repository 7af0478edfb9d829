#include "competition/service.h"

#include "competition/data.h"
#include "competition/database.h"
#include "competition/heatengine.h"
#include "competition/raceconfig.h"
#include "core/prompt.h"
#include "race/laplog.h"
#include "ui/questionowner.h"

namespace {
HeatRecord* CurrentHeat() {
  const CompetitionClassRecord* c = CurrentClass();
  return c ? HeatAt(gCurrentClass, c->iCurrentHeat) : nullptr;
}
}  // namespace

CompetitionService& CompetitionServices() {
  static CompetitionService service;
  return service;
}

const char* const kNoHeatHandedNotice =
    "Im Wettkampf startet ein Rennen nur aus dem Fenster \"Wettkampf Konfiguration\":\n"
    "Rennen in der Aufstellung wählen und \"Start\" drücken.";

void CompetitionService::RaceOver() {
  gHeatHandedOver = false;
  Heats().RaceOver();
  // Shown and raised only, a window manager that guards the focus may leave it behind the
  // main window, which had the laps' keys: it asks to be the active window.
  frmRaceConfig().BringToFront();
}

void CompetitionService::ShowRaceConfig() {
  FrmRaceConfig& w = frmRaceConfig();
  if (!w.isVisible()) w.Form_Load();
  // Back from another mode with the window still open: the lanes' drivers are kept again.
  KeepLaneNames();
  w.show();
  w.raise();
}

int16_t CompetitionService::CurrentHeatStatus() {
  const HeatRecord* h = CurrentHeat();
  return h ? h->iStatus : heat::kOpen;
}

void CompetitionService::SetCurrentHeatStatus(int16_t iStatus) {
  if (HeatRecord* h = CurrentHeat()) h->iStatus = iStatus;
}

void CompetitionService::StoreHeatLane(int16_t iLane, double dTotalTime, int16_t iLaps,
                                       int16_t iPlace, double dBestLap,
                                       const std::vector<double>& aLapTimes) {
  const CompetitionClassRecord* c = CurrentClass();
  if (!c) return;
  HeatLaneRecord* slot = SlotAt(gCurrentClass, c->iCurrentHeat, iLane);
  if (!slot) return;
  slot->dTotalTime = dTotalTime;
  slot->iLaps = iLaps;
  slot->iPlace = iPlace;
  slot->dBestLap = dBestLap;
  // Element 0 is no lap; the list exists even without laps.
  slot->aLapTimes = aLapTimes.empty() ? std::vector<double>{0.0} : aLapTimes;
  // The laps that do not count are in the total too: the heat keeps them, marked, so that its
  // lap lists add up to it.
  slot->aTakenLaps.clear();
  int16_t counted = 0;
  for (const LapLogEntry& e : LapsOf(iLane)) {
    if (Counts(e)) {
      counted = e.iLap;
      continue;
    }
    const LapKind kind = e.kind == LapKind::Counted ? LapKind::Penalty : e.kind;
    slot->aTakenLaps.push_back(TakenLap{counted, TicksToSeconds(e.lapTime), kind});
  }
}

// Left with the window still open: the next race counts on every lane under the drivers it
// had before the competition.
void CompetitionService::ModeLeft() {
  gHeatHandedOver = false;
  RestoreLaneNames();
}

bool CompetitionService::TakeStart() {
  if (gHeatHandedOver) return true;
  // The competition window comes to the front, its notice above it: the main window takes no
  // keys until it is answered.
  FrmRaceConfig& w = frmRaceConfig();
  if (w.isVisible())
    w.BringToFront();
  else
    ShowRaceConfig();
  const QuestionOwner owner(&w);
  MsgBox(QString::fromUtf8(kNoHeatHandedNotice), vb::Information);
  return false;
}

bool EndCompetitionAtClose() {
  if (!AskSaveCompetitionData()) return false;
  RestoreLaneNames();
  return true;
}
