// The main window's gap strip and its display settings.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <array>
#include <cmath>

#include "competition/service.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/modes.h"
#include "race/power.h"
#include "race/state.h"
#include "screen/chartview.h"
#include "screen/displaysettings.h"
#include "screen/griddelegate.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"
#include "screen/mainwindow.h"
#include "screen/mainwindowshared.h"
#include "screen/paneltexts.h"
#include "screen/pictures.h"
#include "screen/twolanescreen.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/lcdfont.h"
#include "ui/painting.h"
#include "ui/userstore.h"

using namespace frmmain;

// Loads, applies and stores the main window's display settings, and folds, colours and fills the
// gap strip. Lane colours live in the shared gLanes records: while lanes wear their drivers'
// colours, loading parks the lanes' own ones in laneOwnColours_, and saving swaps them back in for
// the write. Gap redraws enter through GAPAnzeigen, which picks the grid or the two-lane labels by
// display type. In the gap grid a row number is a lane's place, not its number, so pictures and
// colours are fetched by lane and written by place.
void FrmMain::ParameterLaden(bool bDefault) {
  DisplayTicks ticks{mnuSchriftSize_->isChecked(), mnuDiagramm_->isChecked(), mnuGap_->isChecked()};
  // A group race's rotation (or a lane change in a pause) moved each driver's colours with him
  // to his new lane; a rebuild keeps them there until the group race is over (or the next
  // Start).
  const bool keep = !bDefault && (Live().iGroupRunsLeft > 0 || gLaneColoursMoved);
  std::array<std::pair<int32_t, int32_t>, kMaxLanes + 1> kept{};
  // The copy has to be taken before LoadDisplaySettings, which puts the stored colours into the
  // same lane records.
  for (int i = 1; i <= kMaxLanes; ++i)
    kept[static_cast<size_t>(i)] = {gLanes[static_cast<size_t>(i)].lForeColor,
                                    gLanes[static_cast<size_t>(i)].lBackColor};
  LoadDisplaySettings(bDefault, ticks);
  if (keep) {
    for (int i = 1; i <= LaneCount(); ++i) {
      // At this point the records hold the freshly loaded colours, the lanes' own; they are set
      // aside before the drivers' colours go back in.
      laneOwnColours_[static_cast<size_t>(i)] = {gLanes[static_cast<size_t>(i)].lForeColor,
                                                 gLanes[static_cast<size_t>(i)].lBackColor};
      gLanes[static_cast<size_t>(i)].lForeColor = kept[static_cast<size_t>(i)].first;
      gLanes[static_cast<size_t>(i)].lBackColor = kept[static_cast<size_t>(i)].second;
    }
  }
  // Set on each load, so a load that keeps nothing also ends the swapping in ParameterSpeichern.
  groupColours_ = keep;
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    // Both colours are already in the record, so these calls change no value; they carry the
    // colours to the grid cells and the chart series.
    MorePlayerFarbeSetzen(static_cast<int16_t>(i), l.lForeColor, 1);
    MorePlayerFarbeSetzen(static_cast<int16_t>(i), l.lBackColor, 2);
  }
  MSChartType(chart_, Live().iChartType);
  // Chart type 3 leaves the box as it stands; nothing here unticks it.
  if (Live().iChartType != 3) chkMsChart_->setChecked(true);
  mnuSchriftSize_->setChecked(ticks.autoSize);
  mnuDiagramm_->setChecked(ticks.graph);
  mnuGap_->setChecked(ticks.gap);
}

// Does nothing until the group race has no runs left and no moved colours remain. Those are the
// conditions ParameterLaden tests, so the call below reloads the lanes' own colours and clears
// groupColours_, and a second call returns at once.
void FrmMain::groupRaceColoursBack() {
  if (!groupColours_ || Live().iGroupRunsLeft > 0 || gLaneColoursMoved) return;
  ParameterLaden(false);
  if (Live().iDisplayType != 1) return;
  // The gap panel's places take their lanes' colours; its texts stay as the last run left them.
  const int16_t choice = GapPictureChoice();
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    const int p = l.iPlace;
    // Row 0 is no place, and a place at or beyond the row count has no row; such lanes are passed
    // over and the rest still get their colours.
    if (l.bInactive || p <= 0 || p >= GridGAPMore_->rowCount()) continue;
    paneltexts::GapCell c = paneltexts::GapCellFor(l, choice, Live().sTimeFormat);
    if (l.lForeColor > 0) c.placeFore = ReadableForeColor(i, c.placeFore, c.placeBack);
    QTableWidgetItem* place = cell(GridGAPMore_, p, 0);
    place->setForeground(ToQColor(c.placeFore));
    place->setBackground(ToQColor(c.placeBack));
  }
}

// Stores one colour but repaints with both, because the readable text colour depends on the
// background. A kind other than 1 or 2 stores nothing and only repaints.
void FrmMain::MorePlayerFarbeSetzen(int16_t iSpur, int32_t vFarbe, int16_t iArt) {
  if (iSpur < 1 || iSpur > kMaxLanes) return;
  LaneRecord& l = gLanes[static_cast<size_t>(iSpur)];
  if (iArt == 1) l.lForeColor = vFarbe;
  if (iArt == 2) l.lBackColor = vFarbe;
  const GridColumnsRecord& g = gGridColumns;
  for (int16_t col : {g.iColName, g.iColLane}) {
    CellState& c = GridCell(iSpur, col);
    // Black stays in the lane record but leaves the cell as it is.
    if (l.lForeColor > 0) c.lForeColor = ReadableForeColor(iSpur, l.lForeColor, l.lBackColor);
    if (l.lBackColor > 0) c.lBackColor = l.lBackColor;
    renderCell(iSpur, col);
  }
  // An inactive lane keeps its chart series, but without a name and in mid grey.
  MSChartSetName_Color(iSpur, l.bInactive ? QString() : l.sDriverName,
                       l.bInactive ? 0x808080 : l.lBackColor);
}

void FrmMain::GAPDisplay(bool bOn, bool bOFF) {
  // The tick is set to the opposite of the wish because the branch below flips it: unticked leads
  // to unfolding, ticked to folding. With neither flag the call toggles; with both, bOFF wins as
  // it runs last.
  if (bOn) mnuGap_->setChecked(false);
  if (bOFF) mnuGap_->setChecked(true);
  if (mnuGap_->isChecked()) {
    // Fold: remember the width to unfold to; a strip already folded keeps the earlier one,
    // so unfolding never leaves it invisible under a ticked menu.
    const int w =
        gapShown_ ? static_cast<int>(std::lround(PixelsToTwips(fraGAPMore_->width()) / gridScale()))
                  : 0;
    // The width is kept at design scale, so it stays right if the window is resized while folded:
    // a strip of 3006 twips at scale 1.2 is stored as 2505.
    if (w > 0) gapWidthTwips_ = w;
    gapShown_ = false;
    mnuGap_->setChecked(false);
  } else {
    mnuGap_->setChecked(true);
    gapShown_ = true;
  }
  layoutGridScreen();
  // Has to follow layoutGridScreen, since the column widths are worked out from the frame's
  // current width.
  if (gapShown_) rebuildGapWidths();
  ParameterSpeichern();
}

void FrmMain::ParameterSpeichern() {
  // In a group race the lanes show their drivers' colours; the lanes' own ones are stored.
  auto swapOwn = [this] {
    // Swapping is its own inverse, so the second call restores the drivers' colours and the parked
    // ones exactly. Both calls must see the same groupColours_ and lane count.
    if (!groupColours_) return;
    for (int i = 1; i <= LaneCount(); ++i) {
      LaneRecord& l = gLanes[static_cast<size_t>(i)];
      auto& own = laneOwnColours_[static_cast<size_t>(i)];
      std::swap(l.lForeColor, own.first);
      std::swap(l.lBackColor, own.second);
    }
  };
  swapOwn();
  SaveDisplaySettings(
      {mnuSchriftSize_->isChecked(), mnuDiagramm_->isChecked(), mnuGap_->isChecked()});
  swapOwn();
}

void FrmMain::rebuildGapWidths() {
  const auto [w0, w1] =
      gridlayout::GapColumnWidths(gapShown_ ? PixelsToTwips(fraGAPMore_->width()) : 0);
  SetColumnWidthTwips(GridGAPMore_, 0, w0);
  if (GridGAPMore_->columnCount() > 1) SetColumnWidthTwips(GridGAPMore_, 1, w1);
}

// ---- gap panel ----

QLabel* FrmMain::panel(const QString& key) const { return statusBar()->findChild<QLabel*>(key); }

void FrmMain::GAPAnzeigen() {
  if (Live().iDisplayType == 1) {
    // While laps leave their drawing to the refresh, only a flag is set, so several laps between
    // two refreshes cost one redraw. The two-lane labels are written at once.
    if (lapRedraws_) {
      pendingGap_ = true;
      refreshLater();
      return;
    }
    // Drawing now also settles a redraw that was still waiting.
    pendingGap_ = false;
    gapGrid();
  } else {
    gapTwoLane();
  }
}

// Works in two passes: rows of places nobody holds are emptied first, then each active lane with a
// place fills its row. With places 1, 2 and 4 taken, row 3 is emptied. If two lanes share a place,
// the higher lane number is written last and its text stands.
void FrmMain::gapGrid() {
  const SettingsRecord& s = Live();
  QTableWidget* G = GridGAPMore_;
  const int16_t choice = GapPictureChoice();
  // A place no lane holds now (penalty laps took a lane's laps) shows nobody: its former
  // holder would otherwise stand there beside his new row.
  std::array<bool, kMaxLanes + 1> held{};
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    if (!l.bInactive && l.iPlace > 0 && l.iPlace <= kMaxLanes)
      held[static_cast<size_t>(l.iPlace)] = true;
  }
  for (int p = 1; p < G->rowCount() && p <= kMaxLanes && G->columnCount() >= 2; ++p) {
    if (held[static_cast<size_t>(p)]) continue;
    cell(G, p, 1)->setText(QString());
    SetGridCellPicture(G, QPixmap(), p, 1, 1, 0, 0, 0, true, false);
    cell(G, p, 0)->setForeground(QColor(Qt::yellow));
    cell(G, p, 0)->setBackground(QColor(Qt::black));
  }
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    const int p = l.iPlace;
    if (l.bInactive || p <= 0) continue;
    // Lanes handled before this one stay drawn; the later ones keep their old rows.
    if (p >= G->rowCount() || G->columnCount() < 2) {
      // A place without its row: the redraw ends here, as any failure of it does.
      WriteLogFile(QStringLiteral("GAPAnzeigen"), err::kSubscriptOutOfRange, false);
      return;
    }
    paneltexts::GapCell c = paneltexts::GapCellFor(l, choice, s.sTimeFormat);
    // A text colour of 0 leaves the place cell with the colour GapCellFor chose.
    if (l.lForeColor > 0) c.placeFore = ReadableForeColor(i, c.placeFore, c.placeBack);
    QTableWidgetItem* gap = cell(G, p, 1);
    gap->setForeground(QColor(Qt::yellow));
    switch (c.picture) {
      case paneltexts::GapCell::Picture::Driver:
        SetGridCellPicture(G, PicFahrer_[static_cast<size_t>(i)], p, 1, 1, 0, 0, 3, false, false);
        break;
      case paneltexts::GapCell::Picture::Car:
        SetGridCellPicture(G, PicCar_[static_cast<size_t>(i)], p, 1, 1, 0, 0, 3, false, false);
        break;
      case paneltexts::GapCell::Picture::Clear:
        SetGridCellPicture(G, QPixmap(), p, 1, 1, 0, 0, 0, true, false);
        break;
      // The picture already in the row stays, whoever it belongs to.
      case paneltexts::GapCell::Picture::Keep: break;
    }
    gap->setText(c.text);
    QTableWidgetItem* place = cell(G, p, 0);
    place->setForeground(ToQColor(c.placeFore));
    place->setBackground(ToQColor(c.placeBack));
  }
}

// The current texts are read first and all written back afterwards, so any that TwoLaneGapTexts
// leaves alone stay as they were. Calling two() builds the two-lane screen if it does not exist
// yet.
void FrmMain::gapTwoLane() {
  const SettingsRecord& s = Live();
  paneltexts::TwoLaneGap g;
  for (int i = 1; i <= 2; ++i) {
    g.fraPosition[static_cast<size_t>(i)] = two()->fraPosition[i]->title();
    g.lblName[static_cast<size_t>(i)] = two()->lblName[i]->text();
    g.lblPOSGAP[static_cast<size_t>(i)] = two()->lblPOSGAP[i]->text();
    g.lblGAP[static_cast<size_t>(i)] = two()->lblGAP[i]->text();
  }
  paneltexts::TwoLaneGapTexts(g, LaneCount(), s.bBestLapRanking, s.sTimeFormat);
  for (int i = 1; i <= 2; ++i) {
    two()->fraPosition[i]->setTitle(g.fraPosition[static_cast<size_t>(i)]);
    two()->lblName[i]->setText(g.lblName[static_cast<size_t>(i)]);
    two()->lblPOSGAP[i]->setText(g.lblPOSGAP[static_cast<size_t>(i)]);
    two()->lblGAP[i]->setText(g.lblGAP[static_cast<size_t>(i)]);
  }
}

// Returns -1 when no entry is ticked. Should several be ticked, the highest index wins.
int16_t FrmMain::GapPictureChoice() const {
  for (int i = 2; i >= 0; --i) {
    if (mnuGAPPicShow_[static_cast<size_t>(i)]->isChecked()) return static_cast<int16_t>(i);
  }
  return -1;
}

// A stored number outside the menu ticks no entry; the panel then leaves its pictures alone.
void FrmMain::SetGapPictureChoice(int16_t iIndex) {
  for (int i = 0; i < 3; ++i) mnuGAPPicShow_[static_cast<size_t>(i)]->setChecked(i == iIndex);
}

void FrmMain::mnuGAPPicShow_Click(int16_t Index) {
  // The ticks must be set first, because GAP_Pic reads them to choose between driver and car
  // pictures. Entry 2 removes the pictures.
  SetGapPictureChoice(Index);
  GAP_Pic(Index == 0 || Index == 1);
}

void FrmMain::GAP_Pic(bool bOn) {
  QTableWidget* G = GridGAPMore_;
  // The counter is a lane number when pictures are put in and a row number when they are removed,
  // so removal also reaches rows whose place no lane holds.
  for (int i = 1; i < G->rowCount() && i <= kMaxLanes; ++i) {
    if (bOn) {
      const int p = gLanes[static_cast<size_t>(i)].iPlace;
      if (p <= 0) continue;  // a lane without a place has no row
      if (mnuGAPPicShow_[0]->isChecked()) {
        SetGridCellPicture(G, PicFahrer_[static_cast<size_t>(i)], p, 1, 1, 0, 0, 3, false, false);
      } else if (mnuGAPPicShow_[1]->isChecked()) {
        SetGridCellPicture(G, PicCar_[static_cast<size_t>(i)], p, 1, 1, 0, 0, 3, false, false);
      }
    } else {
      SetGridCellPicture(G, QPixmap(), i, 1, 1, 0, 0, 0, true, false);
    }
  }
}
