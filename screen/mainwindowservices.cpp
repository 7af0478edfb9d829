// The main window's race-screen services: the lap chart, the lap-time window, pictures, the
// start light and the black screen.
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>

#include "competition/service.h"
#include "core/basic.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "screen/chartview.h"
#include "screen/displaysettings.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"
#include "screen/mainwindow.h"
#include "screen/mainwindowshared.h"
#include "screen/modewindow.h"
#include "screen/paneltexts.h"
#include "screen/picturelookup.h"
#include "screen/pictures.h"
#include "screen/startlight.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "ui/debugwindow.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/painting.h"
#include "ui/userstore.h"

using namespace frmmain;

// Serves the race screen with its lap chart, lap-time window, pictures, start light and black
// screen. Lap values go into the chart_ model first and MSChart1_ then draws from it, point by
// point or as a whole. When the lanes outgrow the chart, it is set up again and refilled from the
// lap log. The extra windows are created at first use and kept. Place pictures are labels laid
// over the grid's cells, so they have to be placed again when the cells move.
void FrmMain::DiagrammDisplay(bool bOn, bool bOFF) {
  // The tick is first set to the opposite of what is wanted, and the toggle below then turns it
  // round. With neither flag the present state is toggled; with both, bOFF wins, as it is applied
  // last.
  if (bOn) mnuDiagramm_->setChecked(false);
  if (bOFF) mnuDiagramm_->setChecked(true);
  if (mnuDiagramm_->isChecked()) {
    chartShown_ = false;
    cmdMinChart_->setText(QStringLiteral("^"));
    mnuDiagramm_->setChecked(false);
  } else {
    chartShown_ = true;
    cmdMinChart_->setText(QStringLiteral("X"));
    mnuDiagramm_->setChecked(true);
  }
  layoutGridScreen();
  ParameterSpeichern();
  InitGridMorePlayerResize();
}

// ---- lap chart ----

void FrmMain::InitChart() {
  const SettingsRecord& s = Live();
  // With the lap chart switched off the widget is only hidden, and chart_ keeps its content.
  if (!s.bLapChart) {
    MSChart1_->hide();
    return;
  }
  MSChart1_->show();
  // Rebuilt in a race (a lane switched off, a display menu), the chart keeps the race's points.
  const bool keep = keepsRaceValues();
  // Copied before the set-up below, which the old points would not outlive.
  const ChartModel old = chart_;
  // The automatic axis follows the laps on the chart: set up empty, it starts from none, so an
  // earlier race's slow laps do not squash the new race's.
  chart_.tag.clear();
  MSChartIni(chart_, LaneCount(), 10, 10, s.iChartType == 9 ? 9 : 3);
  // The old points fit only the same number of columns. They are put back after MSChartIni, while
  // the chart type stays the one just set from the settings.
  if (keep && old.columns == chart_.columns) {
    chart_.tag = old.tag;
    chart_.rows = old.rows;
    chart_.data = old.data;
    chart_.rowLabels = old.rowLabels;
    chart_.autoScale = old.autoScale;
    chart_.yMax = old.yMax;
    chart_.divisions = old.divisions;
  }
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    // An inactive lane keeps its column, so the other lanes' numbers do not shift, but it loses
    // its name and turns grey (128 for each colour part).
    if (l.bInactive) {
      ::MSChartSetName_Color(chart_, i, QString(), 128 | 128 << 8 | 128 << 16);
    } else {
      ::MSChartSetName_Color(chart_, i, l.sDriverName, l.lBackColor);
    }
  }
  chkMsChart_->setChecked(chart_.chartType == 9);
  MSChart1_->rebuild(chart_);
}

void FrmMain::MSChartSetName_Color(int16_t iSeries, const QString& sName, int32_t lColor) {
  ::MSChartSetName_Color(chart_, iSeries, sName, lColor);
  MSChart1_->seriesChanged(chart_);
}

void FrmMain::chkMsChart_Click() {
  SettingsRecord& s = Live();
  s.iChartType = chkMsChart_->isChecked() ? 9 : 3;
  MSChartType(chart_, s.iChartType);
  MSChart1_->rebuild(chart_);
  // While start-up runs the choice is not written to the settings file.
  if (!s.bStartingUp) ParameterSpeichern();
}

void FrmMain::chartRightClick() {
  MSChart1_->setToolTip(QString());
  if (Live().bStartPhase) return;
  PromptRequest r;
  r.kind = PromptKind::InputBox;
  r.text = QStringLiteral("Zeit-Achsen Skalierung in sec.");
  r.title = QStringLiteral("Y-Achse (0=Autoskalierung)");
  r.defaultText = QStringLiteral("0");
  const PromptAnswer a = AskPrompt(r);
  // A cancelled or empty box keeps the scaling as it was; so does an answer outside the
  // axis' range, which says so.
  const QString typed = a.text.trimmed();
  if (!a.accepted || typed.isEmpty()) return;
  const auto v = basic::CDbl(typed);
  // Written as a negated range so that a value that is not a number, for which every comparison is
  // false, is refused as well.
  if (!v || !(*v >= 0 && *v <= kChartMostMaxY)) {
    MsgBox(QStringLiteral("„%1“ ist für die Y-Achse kein gültiger Wert.\r\nBitte eine Zahl von 0 "
                          "(Autoskalierung) bis %2 Sekunden eingeben.")
               .arg(typed, basic::NumToText(kChartMostMaxY)),
           vb::OKOnly | vb::Exclamation, r.title);
    return;
  }
  // Only the setting changes here, the chart is not redrawn. chartFromLapLog reads it when it next
  // runs: 0 scales automatically, any other value is the fixed top of the axis.
  Live().dChartMaxY = *v;
}

// ---- lap-time window ----

FrmTimeChart* FrmMain::timeChart() {
  // Creating the window does not show it, so RundenzeitEinfuegen and RoundTimes can use it unseen.
  // Showing and hiding follow bTimeChartVisible in render.
  if (!timeChart_) {
    timeChart_ = new FrmTimeChart(this);
    // Keeps the model's flag in step when the window is hidden by other means than the model.
    timeChart_->onHidden = [] { MainModel().bTimeChartVisible = false; };
  }
  return timeChart_;
}

void FrmMain::RundenzeitEinfuegen(int16_t iSpur, int16_t iRunde, const QString& sZeit) {
  timeChart()->RundenzeitEinfuegen(iSpur, iRunde, sZeit);
}

bool FrmMain::RoundTimes(int16_t iDriver) { return timeChart()->RoundTimes(iDriver); }

void FrmMain::MSChartAddValue(int16_t iColumn, int16_t iRow, double dValue, bool bAutoScale,
                              double vMaxY) {
  // A lane beyond the lanes in use has no series to add to.
  if (iColumn < 1 || iColumn > LaneCount()) return;
  if (iColumn > chart_.columns) {
    // The lanes grew since the chart was set up (a control unit found as the race started):
    // it is set up for them and drawn from the lap log, which holds this lap already.
    InitChart();
    // With the lap chart switched off InitChart returns early and the columns stay too few, so the
    // count is tested again before the refill.
    if (iColumn <= chart_.columns) chartFromLapLog();
    return;
  }
  ::MSChartAddValue(chart_, iColumn, iRow, dValue, bAutoScale, vMaxY);
  // A row of 0 or less goes to the model but has no point to draw.
  if (iRow > 0) {
    if (lapRedraws_) {
      MSChart1_->pointLater(chart_, iRow, iColumn);
      // The delayed redraw is asked for only if the chart really holds points back.
      if (MSChart1_->pointsWaiting()) chartLater();
    } else {
      MSChart1_->flushPoints();  // the points before it first
      MSChart1_->pointChanged(chart_, iRow, iColumn);
    }
  }
}

void FrmMain::chartKeepLaps(int16_t iColumn, int16_t iLaps) {
  // The chart is drawn anew only if the model reports a change.
  if (::ChartKeepLaps(chart_, iColumn, iLaps)) MSChart1_->rebuild(chart_);
}

void FrmMain::chartFromLapLog() {
  const SettingsRecord& s = Live();
  // Each column is emptied and refilled in the model, and the widget is rebuilt once at the end
  // rather than for each point.
  for (int c = 1; c <= chart_.columns; ++c) {
    ::ChartKeepLaps(chart_, c, 0);
    const std::vector<double> laps = laptexts::TimedLapsOf(c);
    // The index in the list is also the chart's row: laps[3] goes to row 3. Element 0 is left out.
    for (size_t k = 1; k < laps.size(); ++k) {
      // A lap without a positive time adds no value, so the later laps keep their rows. Only a
      // first lap without one is entered as having no point.
      if (!(laps[k] > 0)) {
        if (k == 1) ::ChartNoPoint(chart_, c, 1);
        continue;
      }
      const double v = std::abs(laptexts::Round3(laps[k]));
      if (s.dChartMaxY != 0) {
        ::MSChartAddValue(chart_, c, static_cast<int32_t>(k), v, false, s.dChartMaxY);
      } else {
        ::MSChartAddValue(chart_, c, static_cast<int32_t>(k), v, true, 0);
      }
    }
    // Limits the index to the lane table, should the chart have more columns than there are lanes.
    const LaneRecord& l = gLanes[static_cast<size_t>(std::min(c, kMaxLanes))];
    if (l.bInactive) {
      ::MSChartSetName_Color(chart_, c, QString(), 128 | 128 << 8 | 128 << 16);
    } else {
      ::MSChartSetName_Color(chart_, c, l.sDriverName, l.lBackColor);
    }
  }
  MSChartDataPoints(chart_, chart_.chartType != 3);
  MSChart1_->rebuild(chart_);
}

namespace {
PictureLookup gNoPictures;
PictureLookup* gPictures = nullptr;

// A file that exists but does not load counts as no picture.
QPixmap LoadPicture(const QString& path, QString& kept) {
  QPixmap pm;
  if (!path.isEmpty()) pm.load(path);
  // The path is kept only if the picture loaded, so the lane record does not name a file that
  // cannot be shown.
  kept = pm.isNull() ? QString() : path;
  return pm;
}
}  // namespace

// The lookup is not owned: it must outlive its use here, or be replaced by null first. With null,
// Pictures() falls back on gNoPictures, so callers need no test.
void SetPictureLookup(PictureLookup* p) { gPictures = p; }
PictureLookup& Pictures() { return gPictures ? *gPictures : gNoPictures; }

void FrmMain::FahrerBildZuweisung(int16_t iIndex) {
  if (iIndex < 1 || iIndex > kMaxLanes) return;
  LaneRecord& l = gLanes[static_cast<size_t>(iIndex)];
  // The pixmap is stored here, and LoadPicture writes the path into the lane record through its
  // second argument.
  PicFahrer_[static_cast<size_t>(iIndex)] =
      LoadPicture(Pictures().SetFahrerBild(l.sDriverName, l.lDriverIdNum), l.sDriverPicture);
}

void FrmMain::CarBildZuweisung(int16_t iIndex) {
  if (iIndex < 1 || iIndex > kMaxLanes) return;
  LaneRecord& l = gLanes[static_cast<size_t>(iIndex)];
  PicCar_[static_cast<size_t>(iIndex)] =
      LoadPicture(Pictures().SetCarBild(l.sCarName, l.lCarIdNum), l.sCarPicture);
}

// ---- start light, black screen, place pictures ----

FrmsAmpel* FrmMain::frmsAmpel() {
  if (!ampel_) ampel_ = new FrmsAmpel(this);
  return ampel_;
}

FrmBlack* FrmMain::frmBlack() {
  if (!black_) {
    black_ = new FrmBlack;
    // A switch made on the black screen itself takes the same path as one from the main window, so
    // the focus is handed back there too.
    black_->onSwitch = [this](bool on) { BlackScreen(on); };
  }
  return black_;
}

void FrmMain::hideGivingBackFocus(QWidget* w) {
  // The window manager would pass the focus on to any window, or to none.
  const bool hadFocus = QApplication::activeWindow() == w;
  // The active window was asked for before this line, as a hidden window is no longer the active
  // one.
  w->hide();
  // If another window had the focus, it keeps it, and the main window does not push itself to the
  // front.
  if (hadFocus && isVisible()) {
    raise();
    activateWindow();
  }
}

void FrmMain::SetStartAmpelLOGO() { frmsAmpel()->SetStartAmpelLOGO(); }

void FrmMain::BlackScreen(bool bOn) {
  FrmBlack* b = frmBlack();
  if (bOn) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Covers the screen the main window is on, else the primary one. Without any screen a fixed
    // size serves.
    b->setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    b->show();
    b->raise();
    b->activateWindow();
  } else {
    hideGivingBackFocus(b);
    // The small size does not last: switching on sets the full geometry each time.
    b->resize(1, 1);
  }
}

void FrmMain::PicPLATZGridSetzen(int16_t iRow, int16_t iCol, int16_t iPic) {
  if (iRow < 1 || iRow > kMaxLanes || iPic < 1 || iPic > kMaxLanes) return;
  if (iRow >= GridMore_->rowCount() || iCol < 0 || iCol >= GridMore_->columnCount()) return;
  // An empty lane has no place to show, and a lane that drove nothing no "-" either.
  const int16_t picture = MainModel().PicPlatz[static_cast<size_t>(iPic)].iPicture;
  const LaneRecord& lane = gLanes[static_cast<size_t>(iRow)];
  // Picture 7 is the "-". A lane with laps or a total time still shows it; with 0 laps and no time
  // it is hidden.
  if (laptexts::EmptyLane(iRow) ||
      (picture == 7 && lane.iLaps == 0 && !(lane.dTotalTime > 0))) {
    if (QLabel* l = PicPlatz_[static_cast<size_t>(iPic)]) l->hide();
    return;
  }
  // The rectangle is in viewport coordinates, which suit the label because it is a child of the
  // viewport.
  const QRect cellPx = GridMore_->visualRect(GridMore_->model()->index(iRow, iCol));
  // PlaceBox works in twips, so the cell is converted for it and the box is converted back to
  // pixels below.
  const QRect cellTwips(PixelsToTwips(cellPx.x()), PixelsToTwips(cellPx.y()),
                        PixelsToTwips(cellPx.width()), PixelsToTwips(cellPx.height()));
  const auto box =
      pictures::PlaceBox(cellTwips, isMinimized(), gLanes[static_cast<size_t>(iRow)].bInactive);
  // Without a box the label stays as it was, neither moved nor hidden.
  if (!box) return;
  // A reference to the array's entry, so that a label created here is found again by the next
  // call.
  QLabel*& l = PicPlatz_[static_cast<size_t>(iPic)];
  if (!l) {
    l = new QLabel(GridMore_->viewport());
    l->setObjectName(QStringLiteral("PicPlatz%1").arg(iPic));
    l->setScaledContents(true);
  }
  l->setPixmap(pictures::PlacePicture(MainModel().PicPlatz[static_cast<size_t>(iPic)].iPicture));
  // The widths and heights are held at 0 or more, as the box may come out negative for a tiny
  // cell.
  l->setGeometry(TwipsToPixels(box->x()), TwipsToPixels(box->y()),
                 std::max(0, TwipsToPixels(box->width())),
                 std::max(0, TwipsToPixels(box->height())));
  l->show();
  l->raise();
}

void FrmMain::PicPLATZReiheSetzen() {
  if (Live().iDisplayType != 1) return;
  for (int i = 1; i <= kMaxLanes; ++i) {
    // Only pictures on show are placed again; a hidden one stays hidden. Picture i belongs to row
    // i, the row of its lane.
    if (PicPlatz_[static_cast<size_t>(i)] && PicPlatz_[static_cast<size_t>(i)]->isVisible()) {
      PicPLATZGridSetzen(static_cast<int16_t>(i), gGridColumns.iColLane, static_cast<int16_t>(i));
    }
  }
}

void FrmMain::ShowModeWindow() { ::ShowModeWindow(this); }
// The leading :: reaches the free function; without it the method would call itself without end.
void FrmMain::ShowDebugWindow() { ::ShowDebugWindow(); }
void FrmMain::Beep() { QApplication::beep(); }
