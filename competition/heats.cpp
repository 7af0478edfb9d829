#include "competition/heats.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <stdexcept>

#include "competition/data.h"
#include "competition/lineup.h"
#include "competition/raceconfig.h"
#include "competition/resultgrid.h"
#include "core/errorlog.h"
#include "core/msgbox2.h"
#include "core/settings.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/raceclock.h"
#include "race/roster.h"
#include "race/services.h"
#include "race/state.h"
#include "ui/namefit.h"
#include "ui/userstore.h"

namespace {
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

CompetitionClassRecord& TheClass() {
  CompetitionClassRecord* c = CurrentClass();
  if (!c) throw std::out_of_range("class");
  return *c;
}

// Runs f; a failure goes to the error log with a box under the procedure's name.
template <class F>
void Guarded(const QString& where, F&& f) {
  try {
    f();
  } catch (const std::exception&) {
    WriteLogFile(where, err::kSubscriptOutOfRange, true);
  }
}

void SetHeatCell(QTableWidget* grid, int heat, const QString& text, const QColor& colour) {
  if (heat < 1 || heat > grid->rowCount()) return;
  auto* item = new QTableWidgetItem(text);
  item->setBackground(colour);
  item->setForeground(Qt::black);
  grid->setItem(heat - 1, 0, item);
}

// The main window, when there is one.
// The heat's drivers on the lanes, each with the laps of the class so far; a lane without one
// is emptied.
void PutHeatOnTheLanes(const CompetitionClassRecord& c, const HeatRecord& heat) {
  for (int n = 1; n <= LaneCount(); ++n) {
    const int16_t d = heat.aLanes[static_cast<size_t>(n)].iDriver;
    const CompetitionDriverRecord* r = d <= c.iDriverCount ? DriverAt(gCurrentClass, d) : nullptr;
    if (r)
      SetDriverName(static_cast<int16_t>(n), r->sDriverName, r->lDriverIdNum, r->iLaps);
    else
      SetDriverName(static_cast<int16_t>(n), QString(), 0, 0);
  }
}

void RaiseMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) {
      w->raise();
      w->activateWindow();
    }
  }
}
}  // namespace

QColor ColourOf(int32_t lColour) {
  const auto c = static_cast<uint32_t>(lColour);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

CompetitionHeats& CompetitionHeatEngine() {
  static CompetitionHeats heats;
  return heats;
}

void CompetitionHeats::InitRaceConfig() {
  Guarded(QStringLiteral("InitRaceConfig"), [] {
    FrmRaceConfig& w = frmRaceConfig();
    QTableWidget* g = w.sevRace;
    g->setUpdatesEnabled(false);
    g->clear();
    g->setRowCount(0);
    const int L = LaneCount();
    g->setColumnCount(L + 1);
    g->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Rennen")));
    const QString caption = CarIdMode() ? QStringLiteral("Auto ID ") : QStringLiteral("SPUR ");
    for (int n = 1; n <= L; ++n) {
      auto* h = new QTableWidgetItem(caption + QString::number(n));
      // The lane's own colour, not a group race's driver's that stands on it for the moment.
      const QColor colour = ColourOf(LaneOwnBackColor(n));
      h->setBackground(colour);
      h->setForeground(ReadableTextOn(colour));
      h->setData(Qt::UserRole, QString::number(n));  // the column's key
      g->setHorizontalHeaderItem(n, h);
    }
    g->horizontalHeaderItem(0)->setData(Qt::UserRole, QStringLiteral("0"));
    g->setUpdatesEnabled(true);
    LoadGridLayout(g);
    QComboBox* view = w.cmbKlasseAnsicht;
    view->clear();
    for (int k = 1; k <= 9; ++k)
      if (gClasses[static_cast<size_t>(k)].iDriverCount > 0) view->addItem(QString::number(k));
    view->setEditText(QString::number(gCurrentClass));
  });
}

void CompetitionHeats::RennAufstellung() {
  bool refused = false;
  Guarded(QStringLiteral("RennAufstellung"), [&] {
    CompetitionClassRecord& c = TheClass();
    // Drivers joining a class whose heats exist are lined up by the class's own kind: its heats
    // were made by it, and the kind the class is shown and stored with stays the one it drives.
    const bool keepsKind = c.iHeatCount > 0 && c.iDistributionKind >= 1 && c.iDistributionKind <= 4;
    if (!LineUpClass(c, keepsKind ? c.iDistributionKind : gDistributionKind, LaneCount())) {
      refused = true;
      return;
    }
    if (c.iDriverCount > 0 && c.iDistributionKind >= 1 && c.iDistributionKind <= 4)
      RennAufstellungAnzeigen();
  });
  if (refused) {
    MsgBox2(QStringLiteral("Fahrer müssen ein vielfaches der Spuranzahl sein!"), 0, QString());
    frmRaceConfig().cmdRace_Click(5);
  }
}

void CompetitionHeats::RennAufstellungAnzeigen() {
  Guarded(QStringLiteral("RennAufstellungAnzeigen"), [this] {
    InitRaceConfig();
    CompetitionClassRecord& c = TheClass();
    FrmRaceConfig& w = frmRaceConfig();
    QTableWidget* g = w.sevRace;
    const int L = LaneCount();
    EnsureHeats(c, c.iHeatCount);
    EnsureDrivers(c, c.iDriverCount);
    g->setRowCount(c.iHeatCount);
    for (int i = 1; i <= c.iHeatCount; ++i) {
      HeatRecord& h = c.aHeats[static_cast<size_t>(i)];
      SetHeatCell(g, i, QString::number(i), kWhite);
      for (int n = 1; n <= L; ++n) {
        HeatLaneRecord& s = h.aLanes[static_cast<size_t>(n)];
        const CompetitionDriverRecord* d = DriverAt(gCurrentClass, s.iDriver);
        auto* item =
            new QTableWidgetItem(d && s.iDriver <= c.iDriverCount ? d->sDriverName : QString());
        g->setItem(i - 1, n, item);
        if (n < static_cast<int>(c.aLaneColours.size()))
          s.lColour = c.aLaneColours[static_cast<size_t>(n)];
      }
      if (h.iStatus == heat::kFinished)
        SetHeatCell(g, i, QStringLiteral("OK"), kYellow);
      else if (h.iStatus == heat::kLocked)
        SetHeatCell(g, i, QStringLiteral("X"), kRed);
    }
    if (c.iHeatCount > 0) g->setCurrentCell(0, 0);
    Platzierung();
    NewFillRace();
    const int kind = c.iDistributionKind;
    const QString name =
        kind >= 0 && kind <= 5 ? gDistributionNames[static_cast<size_t>(kind)] : QString();
    w.fraRace->setTitle(QStringLiteral("Rennaufstellung <") + name + QStringLiteral("> | Titel :") +
                        Verbatim(c.sTitle));
    w.fraAKlasse->setTitle(QStringLiteral("aktuelle Klasse:") + QString::number(gCurrentClass));
  });
}

void CompetitionHeats::StartRace() {
  Guarded(QStringLiteral("StartRace"), [this] {
    CompetitionClassRecord& c = TheClass();
    FrmRaceConfig& w = frmRaceConfig();
    const int h = HeatToStart(c, w.CurrentGridRow());
    if (h == 0) {
      MsgBox2(QStringLiteral("Wettkampf Ende!"), 0, QString());
      return;
    }
    c.iCurrentHeat = static_cast<int16_t>(h);
    const HeatRecord& heat = c.aHeats[static_cast<size_t>(h)];
    // New drivers on the lanes: the last heat's figures go, as for any new driver.
    ClearLastRace();
    PutHeatOnTheLanes(c, heat);
    // The main window shows this heat, not the clock and banner of the one before.
    ShowNewRace();
    w.hide();
    w.fraDriver->move(0, 0);
    w.fraRace->move(0, 0);
    w.SetHeatControlsEnabled(false);
    gHeatHandedOver = true;
    ShowResults();
    RaiseMainWindow();
    if (Live().iDisplayType == 1)
      Screen().IntGridMorePlayer();
    else
      Screen().InitTwoPlayerScreen();
  });
}

void CompetitionHeats::ShowNextHeat() {
  Guarded(QStringLiteral("ShowNextHeat"), [this] {
    CompetitionClassRecord& c = TheClass();
    FrmRaceConfig& w = frmRaceConfig();
    const int h = HeatToStart(c, 0);
    if (h == 0 || h > w.sevRace->rowCount()) return;
    w.sevRace->setCurrentCell(h - 1, 0);
    w.sevRace->scrollToItem(w.sevRace->item(h - 1, 0));
    // The lanes show who drives next, not the line-up the last heat (of another day) left
    // there. A race under way keeps its drivers, and a race's figures still shown keep the
    // names they were driven under ("&Start" puts the next drivers on the lanes).
    const SettingsRecord& s = Live();
    if (gRaceArmed || s.bStartPhase || s.bRaceReleased || LastRaceShown()) return;
    const HeatRecord& heat = c.aHeats[static_cast<size_t>(h)];
    PutHeatOnTheLanes(c, heat);
  });
}

void CompetitionHeats::DelRaceNR(int16_t iRaceNummer) {
  Guarded(
      QStringLiteral("DelRaceNR (iRaceNummer =") + QString::number(iRaceNummer) + QLatin1Char(')'),
      [&] {
        if (iRaceNummer == 0) return;
        CompetitionClassRecord& c = TheClass();
        ClearHeat(c, iRaceNummer, LaneCount());
        SetHeatCell(frmRaceConfig().sevRace, iRaceNummer, QString::number(iRaceNummer), kWhite);
      });
}

void CompetitionHeats::Platzierung() {
  Guarded(QStringLiteral("Platzierung"), [this] {
    PlaceAndScore(TheClass(), LaneCount());
    NewFillRace();
  });
}

void CompetitionHeats::RaceOver() {
  Guarded(QStringLiteral("RaceOver"), [this] {
    FrmRaceConfig& w = frmRaceConfig();
    w.show();
    w.SetHeatControlsEnabled(true);
    w.raise();
    CompetitionClassRecord& c = TheClass();
    const int h = c.iCurrentHeat;
    const HeatRecord* heat = HeatAt(gCurrentClass, h);
    if (!heat || heat->iStatus != heat::kFinished) {
      DelRaceNR(static_cast<int16_t>(h));
      Platzierung();
      return;
    }
    SetHeatCell(w.sevRace, h, QStringLiteral("OK"), kYellow);
    SumDriverTotals(c, LaneCount());
    Platzierung();
    MoveOnFrom(h);
  });
}

void CompetitionHeats::MoveOnFrom(int h) {
  CompetitionClassRecord& c = TheClass();
  FrmRaceConfig& w = frmRaceConfig();
  // The next open heat after the one just saved, else the first still open.
  const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
  int next = 0;
  for (int k = h + 1; k <= heats && next == 0; ++k)
    if (c.aHeats[static_cast<size_t>(k)].iStatus == heat::kOpen) next = k;
  if (next == 0) next = HeatToStart(c, 0);
  if (next == 0 || next > w.sevRace->rowCount()) return;
  w.sevRace->setCurrentCell(next - 1, 0);
  w.sevRace->scrollToItem(w.sevRace->item(next - 1, 0));
  const SettingsRecord& s = Live();
  if (gRaceArmed || s.bStartPhase || s.bRaceReleased) return;
  // The saved heat's figures are in its results; the lanes show who drives next, and the
  // clock that heat's start.
  ClearLastRace();
  PutHeatOnTheLanes(c, c.aHeats[static_cast<size_t>(next)]);
  ShowNewRace();
}
