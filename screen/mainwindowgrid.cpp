// The main window's multi-lane grid: its layout, column widths, rows and the lap display.
#include <QChart>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLegend>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "competition/service.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "race/power.h"
#include "race/raceclock.h"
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
#include "screen/resizer.h"
#include "screen/startlight.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "ui/debugwindow.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/lcdfont.h"
#include "ui/painting.h"
#include "ui/plaintext.h"
#include "ui/userstore.h"

using namespace frmmain;

namespace {
constexpr int32_t kYellow = 0x00FFFF;
constexpr int32_t kBlue = 0xFF0000;
// The gap strip's best-lap label at the design size.
constexpr double kBestLapPoints = 12;
// What the chart's own layout keeps above and below its legend, beyond the chart's margins,
// and between two of its entries beyond a line of text.
constexpr double kLegendPadPx = 16;
constexpr double kLegendEntryGapPx = 10;

int ActiveLanes() {
  int n = 0;
  for (int i = 1; i <= LaneCount(); ++i) {
    if (!gLanes[static_cast<size_t>(i)].bInactive) ++n;
  }
  return n;
}
}  // namespace

int FrmMain::columnEdgeAt(const QPoint& pos) const {
  // The caption row's column borders can be dragged, as on a grid with a fixed row.
  if (GridMore_->rowCount() == 0 || pos.y() < 0 || pos.y() >= GridMore_->rowHeight(0)) return -1;
  for (int c = 0; c < GridMore_->columnCount(); ++c) {
    if (GridMore_->isColumnHidden(c) || GridMore_->columnWidth(c) == 0) continue;
    const int right = GridMore_->columnViewportPosition(c) + GridMore_->columnWidth(c);
    if (std::abs(pos.x() - right) <= 3) return c;
  }
  return -1;
}

bool FrmMain::columnDrag(QEvent* event) {
  auto* me = static_cast<QMouseEvent*>(event);
  const QPoint pos = me->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton) return false;
      dragColumn_ = columnEdgeAt(pos);
      if (dragColumn_ < 0) return false;
      dragStartX_ = pos.x();
      dragStartWidth_ = GridMore_->columnWidth(dragColumn_);
      return true;
    case QEvent::MouseMove:
      if (dragColumn_ >= 0) {
        GridMore_->setColumnWidth(dragColumn_,
                                  std::max(0, dragStartWidth_ + pos.x() - dragStartX_));
        return true;
      }
      GridMore_->viewport()->setCursor(columnEdgeAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
      return false;
    case QEvent::MouseButtonRelease:
      if (dragColumn_ < 0) return false;
      dragColumn_ = -1;
      return true;
    default: return false;
  }
}

int FrmMain::gridHeightTwips() const { return PixelsToTwips(GridMore_->height()); }

int FrmMain::headerRowTwips() const {
  // The row the fonts take their ratio from: one line of the grid's font. The caption row
  // itself is drawn taller where its captions need two lines.
  return GridMore_->rowCount() > 0 ? kHeaderRowTwips : 0;
}

void FrmMain::layoutGridScreen() {
  const int W = fraMore_->width(), H = fraMore_->height();
  // The gap strip grows with the window as the columns do.
  const int gapW =
      gapShown_
          ? std::min(W, static_cast<int>(std::lround(TwipsToPixels(gapWidthTwips_) * gridScale())))
          : 0;
  const int chartH = chartShown_ ? H * 2 / 5 : 0;
  fraGAPMore_->setGeometry(0, 0, gapW, H);
  // The clock and the best lap grow with the strip, their texts with them.
  const double k = gapLabelScale();
  const int bestH = std::min(H, static_cast<int>(std::lround(TwipsToPixels(900) * k)));
  const int clockH = std::min(H - bestH, static_cast<int>(std::lround(TwipsToPixels(600) * k)));
  // In their style sheets, so that the window's resizer (whose fonts never grow) keeps off.
  const QString bestStyle =
      QStringLiteral("color: yellow; background: black; font: bold %1pt 'Arial';")
          .arg(kBestLapPoints * k, 0, 'f', 1);
  if (lblRundenBestZeit_->styleSheet() != bestStyle) lblRundenBestZeit_->setStyleSheet(bestStyle);
  lblZeitMore_->setGeometry(0, 0, gapW, clockH);
  fitClock();
  cmdMinGAP_->setGeometry(gapW - kCloseBoxPx, 0, kCloseBoxPx, kCloseBoxPx);
  cmdMinGAP_->raise();
  GridGAPMore_->setGeometry(0, clockH, gapW, std::max(0, H - bestH - clockH));
  lblRundenBestZeit_->setGeometry(0, H - bestH, gapW, bestH);
  GridMore_->setGeometry(gapW, 0, W - gapW, H - chartH);
  lblGraph_->setGeometry(gapW, H - chartH, W - gapW, chartH);
  lblGraph_->setVisible(chartShown_);
  MSChart1_->setGeometry(0, 0, lblGraph_->width(), lblGraph_->height());
  const QSize box = chkMsChart_->sizeHint();
  chkMsChart_->setGeometry(lblGraph_->width() - box.width() - 4,
                           lblGraph_->height() - box.height() - 2, box.width(), box.height());
  // The legend ends above "Balken", in a font small enough for every lane's entry.
  QChart* chart = MSChart1_->chart();
  chart->setMargins(QMargins(4, 4, 4, box.height() + 2));
  // Where the lanes' entries do not fit one above the other, they go in a row under the plot:
  // each entry takes a line of the legend's font and the space the chart keeps between them,
  // so the last name is never cut.
  QLegend* legend = chart->legend();
  const QMargins m = chart->margins();
  const double entry = QFontMetricsF(legend->font()).height() + kLegendEntryGapPx;
  const double room = lblGraph_->height() - m.top() - m.bottom() - kLegendPadPx;
  const int entries = std::max(1, LaneCount());
  const Qt::Alignment side = entries * entry <= room ? Qt::AlignRight : Qt::AlignBottom;
  if (legend->alignment() != side) legend->setAlignment(side);
  chkMsChart_->raise();
  const int bw = kCloseBoxPx, bh = kCloseBoxPx;
  cmdMinChart_->setGeometry(chartShown_ ? gapW + 1 : gapW + 1,
                            chartShown_ ? H - chartH + 1 : H - bh, bw, bh);
  cmdMinChart_->raise();
  fraGAPMore_->setVisible(gapShown_);
  if (gapShown_ && GridGAPMore_->columnCount() > 0) rebuildGapWidths();
  applyColumnScale();
}

void FrmMain::placeMessageLabel() {
  // The message stands in the top bar, which holds nothing a driver needs, so that it hides
  // no lane of the grid or the two-lane screen while it shows (a record stays until the next
  // start). The font shrinks from its 24 points until the text fits the bar.
  const QRect bar = fra0_->geometry();
  const int w = bar.width() * 4 / 5;
  QFont f = lbl0_->font();
  f.setPointSize(kMessagePoints);
  const int frame = 2 * lbl0_->frameWidth() + 4;
  while (f.pointSize() > 6) {
    const QFontMetrics fm(f);
    if (fm.height() + frame <= bar.height() && fm.horizontalAdvance(lbl0_->text()) + frame + 8 <= w)
      break;
    f.setPointSize(f.pointSize() - 1);
  }
  lbl0_->setFont(f);
  lbl0_->setGeometry(bar.x() + (bar.width() - w) / 2, bar.y(), w, bar.height());
  lbl0_->raise();
}

void FrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (lbl0_->isVisible()) placeMessageLabel();
  Form_Resize();
}

void FrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Minimising and coming back raise the resize handling as a new size does.
  resize1_->Adapt();
  Form_Resize();
}

// ---- the multi-lane grid ----

std::vector<int> FrmMain::restoredColumnWidths(const std::vector<int>* unstored) {
  const UserStoreBatch batch;
  LoadColumnWidths(GridMore_, QString::fromLatin1(kFormName));
  const QString section = QString::fromLatin1(kFormName) + GridMore_->objectName();
  std::vector<int> w(static_cast<size_t>(GridMore_->columnCount()));
  for (int c = 0; c < GridMore_->columnCount(); ++c) {
    // A column the user never sized gets its design width, so the first start shows every
    // column readable instead of all at 1000.
    const bool stored = !GetUserSetting(ProgramFileName(), section, QString::number(c)).isEmpty();
    const size_t i = static_cast<size_t>(c);
    w[i] = stored                                 ? ColumnWidthTwips(GridMore_, c)
           : unstored && i < unstored->size() ? (*unstored)[i]
                                                  : gridlayout::DesignColumnWidth(gGridColumns, c);
  }
  return w;
}

void FrmMain::applyColumnWidths(const std::vector<int>& widths) {
  colTwips_ = widths;
  applyColumnScale();
}

double FrmMain::gridScale() const {
  if (designFrameWidth_ <= 0 || fraMore_->width() <= 0) return 1.0;
  return static_cast<double>(fraMore_->width()) / designFrameWidth_;
}

void FrmMain::fitClock() {
  // The clock grows with the strip; a longer time (ten minutes and more) takes a smaller
  // face, so that its digits stay clear of the fold button in the corner.
  double points = kClockPoints * gapLabelScale();
  const int room = lblZeitMore_->width() - 2 * kCloseBoxPx;
  QFont face(LcdFontFamily());
  face.setPointSizeF(points);
  const int wide = QFontMetrics(face).horizontalAdvance(lblZeitMore_->text());
  if (room > 0 && wide > room) points = std::max(1.0, std::floor(points * room / wide * 10) / 10);
  const QString style =
      QStringLiteral("color: yellow; background: black; font-family: '%1'; font-size: %2pt;")
          .arg(LcdFontFamily())
          .arg(points, 0, 'f', 1);
  if (lblZeitMore_->styleSheet() != style) lblZeitMore_->setStyleSheet(style);
}

double FrmMain::gapLabelScale() const {
  if (designFrameWidth_ <= 0 || designFrameHeight_ <= 0 || fraMore_->height() <= 0) return 1.0;
  const double sy = static_cast<double>(fraMore_->height()) / designFrameHeight_;
  // Never below half: the clock stays readable in a small window.
  return std::max(0.5, std::min(gridScale(), sy));
}

void FrmMain::applyColumnScale() {
  // The columns grow and shrink with the grid in proportion to their stored widths; the
  // stored widths stay those of the design size.
  const double k = gridScale();
  scalingColumns_ = true;
  for (int c = 0; c < static_cast<int>(colTwips_.size()) && c < GridMore_->columnCount(); ++c) {
    const int w = colTwips_[static_cast<size_t>(c)];
    SetColumnWidthTwips(GridMore_, c, w < 0 ? w : static_cast<int>(std::lround(w * k)));
  }
  shareColumnWidth();
  scalingColumns_ = false;
}

void FrmMain::shareColumnWidth() {
  // The grid does not scroll: columns that together are wider than it (the pit-stop columns
  // on) give up width in proportion to what they have beyond their caption's longest word.
  const int room = GridMore_->width() - 2 * GridMore_->frameWidth();
  std::vector<int> shown, width, least;
  long total = 0, leastTotal = 0;
  for (int c = 0; c < GridMore_->columnCount(); ++c) {
    if (GridMore_->isColumnHidden(c) || GridMore_->columnWidth(c) <= 0) continue;
    int word = 0;
    if (const QTableWidgetItem* head = GridMore_->item(0, c)) {
      const QFontMetrics fm(head->font());
      for (const QString& part : head->text().split(QRegularExpression(QStringLiteral("\\s+"))))
        word = std::max(word, fm.horizontalAdvance(part));
    }
    shown.push_back(c);
    width.push_back(GridMore_->columnWidth(c));
    least.push_back(std::min(width.back(), word + 6));
    total += width.back();
    leastTotal += least.back();
  }
  if (room <= 0 || total <= room) return;
  const bool keepLeast = leastTotal < room;
  const double f = keepLeast ? static_cast<double>(room - leastTotal) / (total - leastTotal)
                             : static_cast<double>(room) / total;
  int used = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const int w = keepLeast ? least[i] + static_cast<int>((width[i] - least[i]) * f)
                            : static_cast<int>(width[i] * f);
    GridMore_->setColumnWidth(shown[i], std::max(1, w));
    used += std::max(1, w);
  }
  // What the rounding left over goes to the widest column, never past the grid's edge.
  if (!shown.empty() && used < room) {
    const auto widest = std::max_element(width.begin(), width.end()) - width.begin();
    const int c = shown[static_cast<size_t>(widest)];
    GridMore_->setColumnWidth(c, GridMore_->columnWidth(c) + room - used);
  }
}

void FrmMain::saveGridColumnWidths() {
  const QString section = QString::fromLatin1(kFormName) + GridMore_->objectName();
  for (int c = 0; c < static_cast<int>(colTwips_.size()) && c < GridMore_->columnCount(); ++c) {
    const int w = colTwips_[static_cast<size_t>(c)];
    if (w >= 0) SaveUserSetting(ProgramFileName(), section, QString::number(c), QString::number(w));
  }
  if (colTwips_.empty()) ::SaveColumnWidths(GridMore_, QString::fromLatin1(kFormName));
}

namespace {
gridlayout::ColumnFlags CurrentColumnFlags() {
  const SettingsRecord& s = Live();
  return {s.tPitStop.bPitStopHardware, s.tPitStop.bRefuel, s.tPitStop.bTyreChange,
          s.tPitStop.bTopSpeed, s.iRaceMode};
}

int32_t ClassForeColour() { return kYellow; }
int32_t ClassBackColour(int32_t cls) { return cls == 1 || cls == 2 ? kBlack : kBlue; }
}  // namespace

void FrmMain::IntGridMorePlayer() {
  const GridColumnsRecord& g = gGridColumns;
  const SettingsRecord& s = Live();
  const int lanes = LaneCount();
  const int cols = g.iLastColumn + 1;
  const bool keep = keepsRaceValues();

  // 1: the grid is hidden while it is built, and empty (but for the race's own cells).
  showScreen(true);
  if (QLayout* l = centralWidget()->layout()) l->activate();
  layoutGridScreen();
  GridMore_->setUpdatesEnabled(false);
  GridMore_->hide();
  GridMore_->clearContents();
  GridMore_->setColumnCount(std::max(1, cols));
  if (!keep) MainModel().GridMore.clear();
  base_.assign(static_cast<size_t>(lanes) + 1,
               std::vector<BaseColours>(static_cast<size_t>(std::max(1, cols))));

  // 2: caption row; the lane column reads "Auto ID" where cars are told apart by ID.
  GridMore_->setRowCount(lanes + 1);
  QFont headerFont(QStringLiteral("Arial"), 7);
  GridMore_->setRowHeight(
      0, std::max(TwipsToPixels(kHeaderRowTwips), 2 * QFontMetrics(headerFont).height() + 4));
  const QColor face = palette().color(QPalette::Button);
  for (int c = 0; c < cols; ++c) {
    QTableWidgetItem* it = cell(GridMore_, 0, c);
    it->setFont(headerFont);
    it->setText(g.aCaption[static_cast<size_t>(c)]);
    it->setBackground(face);
    it->setForeground(QColor(Qt::black));
    if (static_cast<size_t>(c) < base_[0].size()) {
      base_[0][static_cast<size_t>(c)] = {
          0, static_cast<int32_t>(face.red() | face.green() << 8 | face.blue() << 16)};
    }
  }
  if (g.iColLane >= 0 && g.iColLane < cols) {
    cell(GridMore_, 0, g.iColLane)
        ->setText(gridlayout::LaneColumnHeader(s.iSensorMode, gUsbBox[1].iMode));
  }

  // 3 and 4: font ratio from the caption row, lane rows sharing the height less 550.
  const double r = gridlayout::FontRatio(headerRowTwips());
  const auto h = gridlayout::RebuildRowHeight(gridHeightTwips(), lanes);
  if (!h) {
    WriteLogFile(QStringLiteral("IntGridMorePlayer"), err::kDivisionByZero, false);
    GridMore_->setUpdatesEnabled(true);
    GridMore_->show();
    return;
  }

  // 5: the lanes' identity, row heights, fonts and colours by column class.
  for (int i = 1; i <= lanes; ++i) {
    const LaneRecord& lane = gLanes[static_cast<size_t>(i)];
    GridCell(static_cast<int16_t>(i), g.iColName).sText = lane.sDriverName;
    GridCell(static_cast<int16_t>(i), g.iColCar).sText = lane.sCarName;
    GridCell(static_cast<int16_t>(i), g.iColLane).sText = QString::number(i);
    GridCell(static_cast<int16_t>(i), g.iColTotalLaps).sText =
        QString::number(lane.iDriverTotalLaps);
    GridMore_->setRowHeight(i, TwipsToPixels(*h));
    for (int j = 0; j < cols; ++j) {
      const int32_t cls = g.aColumnClass[static_cast<size_t>(j)];
      const int16_t size =
          gridlayout::RebuildFontSize(*h, r, g.aFontScale[static_cast<size_t>(j)], lanes);
      setCellFormat(i, j, gridlayout::ClassFontName(g, cls), size, ClassForeColour(),
                    ClassBackColour(cls));
    }
    if (QLabel* pic = PicPlatz_[static_cast<size_t>(std::min(i, kMaxLanes))]) pic->hide();
    FahrerBildZuweisung(static_cast<int16_t>(i));
    CarBildZuweisung(static_cast<int16_t>(i));
    cellPictures(i);
    GridCell(static_cast<int16_t>(i), g.iColName).bStrikeThrough = lane.bInactive;
    GridCell(static_cast<int16_t>(i), g.iColLane).bStrikeThrough = lane.bInactive;
    renderGridRow(i);
  }

  // 6: widths, then the optional columns by their features.
  applyColumnWidths(
      gridlayout::RebuildColumnWidths(restoredColumnWidths(), g, CurrentColumnFlags()));

  // 7: lane colours, then the grid is shown once.
  ParameterLaden(false);
  GridMore_->setUpdatesEnabled(true);
  GridMore_->show();

  // 8 to 10: the gap grid and the folded panels.
  rebuildGapGrid();
  if (!mnuDiagramm_->isChecked()) DiagrammDisplay(false, true);
  if (!mnuGap_->isChecked()) GAPDisplay(false, true);
  GridGAPMore_->show();

  // 11
  InitChart();
  lblRundenBestZeit_->setText(QStringLiteral("Bestzeit:"));
  if (keep) showRaceValues();
}

void FrmMain::IntGridMorePlayerKeepingRace() { IntGridMorePlayer(); }

bool FrmMain::keepsRaceValues() const {
  // Figures, places and clock go together: while the lanes hold a race's figures, a rebuild
  // (a register closed without a pick, a display menu) shows them again. A start has reset
  // the lanes before it rebuilds, and clearing the last race resets them first too.
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    if (l.iLaps != 0 || l.dTotalTime > 0) return true;
  }
  return false;
}

void FrmMain::showRaceValues() {
  const SettingsRecord& s = Live();
  if (const auto best =
          laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)) {
    lblRundenBestZeit_->setText(*best);
  }
  GAPAnzeigen();
  // The chart may come from a screen that kept no points (the two-lane screen): the race's laps
  // are all in the lap log.
  if (s.bLapChart) chartFromLapLog();
  placeBadges();
}

void FrmMain::placeBadges() {
  const MainWindowModel& m = MainModel();
  for (int i = 1; i <= kMaxLanes; ++i) {
    QLabel* pic = PicPlatz_[static_cast<size_t>(i)];
    if (m.PicPlatz[static_cast<size_t>(i)].bVisible && i < GridMore_->rowCount() &&
        !gLanes[static_cast<size_t>(i)].bInactive) {
      PicPLATZGridSetzen(static_cast<int16_t>(i), gGridColumns.iColLane, static_cast<int16_t>(i));
    } else if (pic) {
      pic->hide();
    }
  }
}

void FrmMain::cellPictures(int lane) {
  const GridColumnsRecord& g = gGridColumns;
  const LaneRecord& l = gLanes[static_cast<size_t>(lane)];
  if (mnuBild_->isChecked() && (!l.sDriverPicture.isEmpty() || !l.sCarPicture.isEmpty())) {
    const bool stretch = mnuBildMax_->isChecked();
    PicFahrer_[static_cast<size_t>(lane)] =
        l.sDriverPicture.isEmpty() ? QPixmap() : QPixmap(l.sDriverPicture);
    PicCar_[static_cast<size_t>(lane)] =
        l.sCarPicture.isEmpty() ? QPixmap() : QPixmap(l.sCarPicture);
    const std::pair<int, const QPixmap*> pics[] = {
        {g.iColName, &PicFahrer_[static_cast<size_t>(lane)]},
        {g.iColCar, &PicCar_[static_cast<size_t>(lane)]}};
    for (const auto& [col, pm] : pics) {
      if (pm->isNull()) {
        SetGridCellPicture(GridMore_, QPixmap(), lane, col, 1, 0, 0, 0, true, false);
      } else {
        SetGridCellPicture(GridMore_, *pm, lane, col, 0.5, 0, 0, 0, false, stretch);
      }
    }
  } else {
    SetGridCellPicture(GridMore_, QPixmap(), lane, g.iColName, 1, 0, 0, 0, true, false);
    SetGridCellPicture(GridMore_, QPixmap(), lane, g.iColCar, 1, 0, 0, 0, true, false);
  }
}

void FrmMain::rebuildGapGrid() {
  const GridColumnsRecord& gap = gGapColumns;
  QTableWidget* G = GridGAPMore_;
  G->hide();
  G->clearContents();
  G->clearSpans();
  const int cols = std::max<int>(1, gap.iLastColumn);
  G->setColumnCount(cols);
  const int n = ActiveLanes();
  G->setRowCount(n + 1);
  G->setRowHeight(0, TwipsToPixels(kHeaderRowTwips));
  // The caption row: both captions over the two columns.
  QTableWidgetItem* head = cell(G, 0, 0);
  head->setText(gap.aCaption.size() > 1 ? gap.aCaption[1] : QString());
  head->setForeground(QColor(Qt::yellow));
  head->setBackground(QColor(Qt::black));
  head->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
  if (cols > 1) G->setSpan(0, 0, 1, cols);
  if (refitGapRows()) {
    for (int k = 1; k <= n; ++k) {
      for (int j = 0; j < cols; ++j) {
        QTableWidgetItem* it = cell(G, k, j);
        it->setForeground(QColor(Qt::yellow));
        it->setBackground(QColor(Qt::black));
        it->setTextAlignment(Qt::AlignCenter);
        SetGridCellPicture(G, QPixmap(), k, gGridColumns.iColName, 1, 0, 0, 0, true, false);
      }
      cell(G, k, 0)->setText(QString::number(k));
    }
  }
  // 9: 18 % and 72 % of the panel.
  rebuildGapWidths();
}

bool FrmMain::refitGapRows() {
  // The place rows share the gap grid's height, and their fonts follow the row height, so the
  // texts grow and shrink with the panel as the lane grid's do.
  QTableWidget* G = GridGAPMore_;
  const int n = G->rowCount() - 1;
  if (n < 1) return false;
  const double ratio = G->font().pointSizeF() / std::max(1, PixelsToTwips(G->rowHeight(0)));
  const auto hg =
      gridlayout::GapRowHeight(PixelsToTwips(G->height()), PixelsToTwips(G->rowHeight(0)), n);
  if (!hg) return false;
  const GridColumnsRecord& gap = gGapColumns;
  const QString numbers = gridlayout::ClassFontName(gGridColumns, 1);
  const QString texts = gridlayout::ClassFontName(gGridColumns, 0);
  for (int k = 1; k <= n; ++k) {
    G->setRowHeight(k, TwipsToPixels(*hg));
    for (int j = 0; j < G->columnCount(); ++j) {
      const int16_t scale = static_cast<size_t>(j) < gap.aFontScale.size()
                                ? gap.aFontScale[static_cast<size_t>(j)]
                                : 50;
      QFont f(FontFamily(j == 0 ? numbers : texts));
      f.setPointSize(j == 0 ? gridlayout::GapPlaceFontSize(*hg, ratio, scale)
                            : gridlayout::GapTextFontSize(*hg, ratio, scale));
      cell(G, k, j)->setFont(f);
    }
  }
  return true;
}

void FrmMain::InitGridMorePlayerResize() {
  const GridColumnsRecord& g = gGridColumns;
  const int lanes = LaneCount();
  const int cols = g.iLastColumn + 1;
  const bool autoSize = mnuSchriftSize_->isChecked();
  GridMore_->setUpdatesEnabled(false);
  const double r = gridlayout::FontRatio(headerRowTwips());
  const int n = ActiveLanes();
  GridMore_->setRowCount(lanes + 1);
  if (base_.size() < static_cast<size_t>(lanes) + 1) {
    base_.resize(static_cast<size_t>(lanes) + 1,
                 std::vector<BaseColours>(static_cast<size_t>(std::max(1, cols))));
  }
  const auto h = gridlayout::ResizeRowHeight(gridHeightTwips(), n);
  if (h) {
    for (int i = 1; i <= lanes; ++i) {
      const LaneRecord& lane = gLanes[static_cast<size_t>(i)];
      if (lane.bInactive) continue;
      GridCell(static_cast<int16_t>(i), g.iColName).sText = lane.sDriverName;
      GridCell(static_cast<int16_t>(i), g.iColLane).sText = QString::number(i);
      GridMore_->setRowHeight(i, TwipsToPixels(*h));
      for (int j = 0; j < cols; ++j) {
        const int16_t size =
            gridlayout::ResizeFontSize(*h, r, g.aFontScale[static_cast<size_t>(j)], n);
        const gridlayout::CellFont f = gridlayout::SizedCellFont(g, j, size, autoSize);
        QTableWidgetItem* it = cell(GridMore_, i, j);
        QFont font(FontFamily(f.family));
        font.setPointSize(f.size);
        font.setStrikeOut(it->font().strikeOut());
        it->setFont(font);
        it->setTextAlignment(Qt::AlignCenter);
      }
    }
  }
  for (int i = 1; i <= lanes; ++i) {
    const bool off = gLanes[static_cast<size_t>(i)].bInactive;
    GridCell(static_cast<int16_t>(i), g.iColName).bStrikeThrough = off;
    GridCell(static_cast<int16_t>(i), g.iColLane).bStrikeThrough = off;
    if (off) GridMore_->setRowHeight(i, 0);
    renderGridRow(i);
  }
  GridMore_->setUpdatesEnabled(true);
  GridMore_->show();
  // New row heights are no new race: the places the race gave stay over their rows.
  if (h) placeBadges();
}

void FrmMain::IntGridMorePlayerTank() {
  // Columns the user never sized keep what the last build gave them: their design width
  // would bring back columns the build switched off (tyres, top speed, total laps).
  const std::vector<int> current = colTwips_;
  applyColumnWidths(gridlayout::TankColumnWidths(restoredColumnWidths(&current), gGridColumns,
                                                 CurrentColumnFlags()));
}

// ---- the lap display ----

void FrmMain::InGrid(int16_t Index, int16_t iRound, double dTime, double dBestTime, double dGesTime,
                     double& dGeschwindigKeit, bool bAnsichtAktuallisieren) {
  if (Index < 1 || Index > kMaxLanes) return;
  const SettingsRecord& s = Live();
  if (s.iDisplayType == 1) {
    const GridColumnsRecord& g = gGridColumns;
    const laptexts::GridLapCells c = laptexts::GridCellsForLap(Index, iRound, dTime, dBestTime,
                                                               dGesTime, mnuRZ_V_[1]->isChecked());
    // A lap's cells go to the model now and to the grid at the next refresh.
    auto put = [this, Index](int col, const QString& text) {
      if (!lapRedraws_) {
        setCellText(Index, col, text);
        return;
      }
      GridCell(Index, static_cast<int16_t>(col)).sText = text;
      pendingCells_.emplace_back(Index, col);
    };
    put(g.iColLaps, c.laps);
    if (c.totalLaps) put(g.iColTotalLaps, *c.totalLaps);
    put(g.iColLapTimes, c.lapTimes);
    put(g.iColTotalTime, c.total);
    put(g.iColSpeed, c.average);
    // A best lap taken back with the lap that set it leaves the race without one.
    if (lapRedraws_) {
      pendingBest_ = true;
      refreshLater();
    } else {
      lblRundenBestZeit_->setText(
          laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)
              .value_or(QStringLiteral("Bestzeit:")));
    }
    // A redraw (penalty laps, lane rotation, a lap driven on an empty tank or burst tyres)
    // plots no point of its own: its time is no counted lap and would overwrite the lap the
    // lane now stands on. Laps taken away leave the chart with the lane's counted laps.
    if (s.bLapChart && bAnsichtAktuallisieren) {
      chartKeepLaps(Index, iRound);
    } else if (s.bLapChart && iRound >= 1 && !laptexts::ShownLapUntimed(Index, dTime)) {
      // A lap that brings a lane back from below 0 laps counts no lap number of its own, and
      // a lap without a time has no height to plot.
      const double v = std::abs(laptexts::Round3(dTime));
      if (s.dChartMaxY != 0) {
        MSChartAddValue(Index, iRound, v, false, s.dChartMaxY);
      } else {
        MSChartAddValue(Index, iRound, v, true, 0);
      }
    } else if (s.bLapChart && iRound == 1) {
      // An untimed first lap: the set-up's zero would read as its time.
      if (::ChartNoPoint(chart_, Index, 1)) MSChart1_->rebuild(chart_);
    }
  } else if (Index <= 2) {
    const paneltexts::TwoLaneLabels t =
        paneltexts::TwoLaneLabelsFor(Index, iRound, dTime, dBestTime, dGesTime);
    two()->lblRound[Index]->setText(t.lblRound);
    two()->lblLRunde[Index]->setText(t.lblLRunde);
    two()->lblSRunde[Index]->setText(t.lblSRunde);
    two()->lblGesZeit[Index]->setText(t.lblGesZeit);
    if (!bAnsichtAktuallisieren && iRound < 1) {
      twoLaneLapList(Index);  // it pays back penalty laps: listed as such
    } else if (!bAnsichtAktuallisieren) {
      QTableWidget* g = two()->Grid[Index];
      g->insertRow(1);
      const QStringList parts =
          paneltexts::LapListLine(iRound, dTime, dGeschwindigKeit, s.sTimeFormat,
                                  laptexts::ShownLapUntimed(Index, dTime))
              .split(QLatin1Char('\t'));
      for (int c = 0; c < parts.size() && c < g->columnCount(); ++c)
        cell(g, 1, c)->setText(parts[c]);
    }
    const paneltexts::Comparison c = paneltexts::CompareLanes();
    setLabelColour(two()->lblLRunde[1], c.lapSpeedLane1 ? paneltexts::kDarkBlue : kBlack);
    setLabelColour(two()->lblLRunde[2], c.lapSpeedLane1 ? kBlack : paneltexts::kDarkBlue);
    setLabelColour(two()->lblSRunde[1], c.bestLapLane1 ? paneltexts::kDarkBlue : kBlack);
    setLabelColour(two()->lblSRunde[2], c.bestLapLane1 ? kBlack : paneltexts::kDarkBlue);
    two()->lblDurchSpeed[Index]->setText(t.lblDurchSpeed);
    setLabelColour(two()->lblDurchSpeed[1], c.averageLane1 ? paneltexts::kDarkBlue : kBlack);
    setLabelColour(two()->lblDurchSpeed[2], c.averageLane1 ? kBlack : paneltexts::kDarkBlue);
    two()->lblRundenBestzeitAnzeigenInGap->setText(
        laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)
            .value_or(QStringLiteral("Bestzeit:")));
  }
  // A lap's total is shown at once, the clock at its next tick (a second apart with light
  // barriers): the clock comes along, so it never reads less than a total beside it.
  if (!bAnsichtAktuallisieren) ShowRaceTimeNow();
}
