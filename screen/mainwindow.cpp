#include "screen/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/basic.h"
#include "core/debugwindow.h"
#include "core/errorlog.h"
#include "core/gridhelpers.h"
#include "core/hardware.h"
#include "core/paths.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/modewindow.h"
#include "screen/griddelegate.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"

namespace {
constexpr int32_t kYellow = 0x00FFFF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kBlack = 0;
constexpr int kHeaderRowTwips = 240;
constexpr const char* kFormName = "frmMain";

QColor ToQColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString FontFamily(const QString& face) {
  if (face.compare(QStringLiteral("LCDfont"), Qt::CaseInsensitive) == 0) return LcdFontFamily();
  return face;
}

int ActiveLanes() {
  int n = 0;
  for (int i = 1; i <= LaneCount(); ++i) {
    if (!gLanes[static_cast<size_t>(i)].bInactive) ++n;
  }
  return n;
}
}  // namespace

QString GridCellDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  QString text = CellPictureDelegate::displayText(value, locale);
  text.remove(QLatin1Char('\r'));
  return text;
}

FrmMain::FrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Talmeko"));
  buildControls();
  resize(TwipsToPixels(12000), TwipsToPixels(8595));
  SetModelListener([this](ModelPart part, int index) { render(part, index); });
  render(ModelPart::Label, 0);
  render(ModelPart::FunctionButton, -1);
  render(ModelPart::Frames, 0);
  render(ModelPart::ClockLabel, 0);
  qApp->installEventFilter(this);
}

FrmMain::~FrmMain() {
  qApp->removeEventFilter(this);
  SetModelListener(nullptr);
  if (&Screen() == this) SetRaceScreen(nullptr);
}

void FrmMain::buildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  setCentralWidget(central);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  fra0_ = new QLabel(central);
  fra0_->setObjectName(QStringLiteral("fra0"));
  fra0_->setFixedHeight(TwipsToPixels(495));
  fra0_->setContentsMargins(8, 0, 8, 0);
  fra0_->setStyleSheet(QStringLiteral(
      "QLabel#fra0 { color: white; font: bold 11pt 'Arial';"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #10205a, stop:1 #3a5fb0); }"));
  v->addWidget(fra0_);

  fraMore_ = new QWidget(central);
  fraMore_->setObjectName(QStringLiteral("fraMore"));
  fraMore_->installEventFilter(this);
  v->addWidget(fraMore_, 1);

  fraGAPMore_ = new QFrame(fraMore_);
  fraGAPMore_->setObjectName(QStringLiteral("fraGAPMore"));
  fraGAPMore_->setStyleSheet(QStringLiteral("QFrame#fraGAPMore { background: black; }"));
  GridGAPMore_ = new QTableWidget(fraGAPMore_);
  GridGAPMore_->setObjectName(QStringLiteral("GridGAPMore"));
  lblRundenBestZeit_ = new QLabel(QStringLiteral("Bestzeit:"), fraGAPMore_);
  lblRundenBestZeit_->setObjectName(QStringLiteral("lblRundenBestZeit"));
  lblRundenBestZeit_->setWordWrap(true);
  lblRundenBestZeit_->setAlignment(Qt::AlignCenter);
  lblRundenBestZeit_->setStyleSheet(QStringLiteral("color: yellow; background: black; font: bold 9pt 'Arial';"));

  GridMore_ = new QTableWidget(fraMore_);
  GridMore_->setObjectName(QStringLiteral("GridMore"));
  for (QTableWidget* g : {GridMore_, GridGAPMore_}) {
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setMinimumSectionSize(0);
    g->horizontalHeader()->setMinimumSectionSize(0);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setFocusPolicy(Qt::NoFocus);
    g->setWordWrap(true);
    g->setTextElideMode(Qt::ElideNone);
    g->setItemDelegate(new GridCellDelegate(g));
    g->setStyleSheet(QStringLiteral("QTableWidget { background: black; gridline-color: #606060; }"));
  }

  lblGraph_ = new QFrame(fraMore_);
  lblGraph_->setObjectName(QStringLiteral("lblGraph"));
  lblGraph_->setFrameShape(QFrame::StyledPanel);

  fra3_ = new QFrame(central);
  fra3_->setObjectName(QStringLiteral("fra3"));
  fra3_->setFixedHeight(TwipsToPixels(600));
  auto* keys = new QHBoxLayout(fra3_);
  keys->setContentsMargins(4, 3, 4, 3);
  keys->setSpacing(3);
  for (int i = 0; i < 8; ++i) {
    auto* b = new QPushButton(fra3_);
    b->setObjectName(QStringLiteral("CmdF%1").arg(i));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(10);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    b->setFont(QFont(QStringLiteral("Arial"), 8));
    connect(b, &QPushButton::clicked, this, [i] { CmdF_Click(static_cast<int16_t>(i)); });
    CmdF_[static_cast<size_t>(i)] = b;
    keys->addWidget(b, 1);
  }
  lblZeitMore_ = new QLabel(fra3_);
  lblZeitMore_->setObjectName(QStringLiteral("lblZeitMore"));
  lblZeitMore_->setAlignment(Qt::AlignCenter);
  lblZeitMore_->setMinimumWidth(TwipsToPixels(1500));
  lblZeitMore_->setFont(LcdFont(16));
  lblZeitMore_->setStyleSheet(QStringLiteral("color: yellow; background: black;"));
  keys->addWidget(lblZeitMore_);
  v->addWidget(fra3_);

  lbl0_ = new QLabel(central);
  lbl0_->setObjectName(QStringLiteral("lbl0"));
  lbl0_->setAlignment(Qt::AlignCenter);
  lbl0_->setWordWrap(true);
  QFont big(QStringLiteral("Arial"), 24);
  big.setBold(true);
  lbl0_->setFont(big);
  lbl0_->setAutoFillBackground(true);
  lbl0_->setFrameShape(QFrame::Box);
  lbl0_->hide();

  auto check = [this](const QString& text, bool on) {
    auto* a = new QAction(text, this);
    a->setCheckable(true);
    a->setChecked(on);
    return a;
  };
  mnuBild_ = check(QStringLiteral("Bild anzeigen"), false);
  mnuBildMax_ = check(QStringLiteral("Bild maximieren"), false);
  mnuDiagramm_ = check(QStringLiteral("Diagramm"), true);
  mnuGap_ = check(QStringLiteral("GAP"), true);
  mnuSchriftSize_ = check(QStringLiteral("automatische Schriftgrösse"), true);
  mnuRZ_V_[0] = check(QStringLiteral("Zeiten"), true);
  mnuRZ_V_[1] = check(QStringLiteral("Geschwindigkeit"), false);

  GridMore_->setColumnCount(std::max<int>(1, gGridColumns.iLastColumn + 1));
  GridMore_->setRowCount(1);
  GridMore_->viewport()->setMouseTracking(true);
  GridMore_->viewport()->installEventFilter(this);
}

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
        GridMore_->setColumnWidth(dragColumn_, std::max(0, dragStartWidth_ + pos.x() - dragStartX_));
        return true;
      }
      GridMore_->viewport()->setCursor(columnEdgeAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
      return false;
    case QEvent::MouseButtonRelease:
      if (dragColumn_ < 0) return false;
      dragColumn_ = -1;
      return true;
    default:
      return false;
  }
}

int FrmMain::gridHeightTwips() const { return PixelsToTwips(GridMore_->height()); }

int FrmMain::headerRowTwips() const {
  return GridMore_->rowCount() > 0 ? PixelsToTwips(GridMore_->rowHeight(0)) : 0;
}

void FrmMain::layoutGridScreen() {
  const int W = fraMore_->width(), H = fraMore_->height();
  const int gapW = gapShown_ ? std::min(W, TwipsToPixels(gapWidthTwips_)) : 0;
  const int chartH = chartShown_ ? H * 2 / 5 : 0;
  fraGAPMore_->setGeometry(0, 0, gapW, H);
  const int bestH = std::min(H, TwipsToPixels(900));
  GridGAPMore_->setGeometry(0, 0, gapW, H - bestH);
  lblRundenBestZeit_->setGeometry(0, H - bestH, gapW, bestH);
  GridMore_->setGeometry(gapW, 0, W - gapW, H - chartH);
  lblGraph_->setGeometry(gapW, H - chartH, W - gapW, chartH);
  lblGraph_->setVisible(chartShown_);
  fraGAPMore_->setVisible(gapShown_);
}

void FrmMain::placeMessageLabel() {
  const QWidget* c = centralWidget();
  const int w = c->width() * 4 / 5;
  const int h = std::max(lbl0_->heightForWidth(w), lbl0_->sizeHint().height()) + 8;
  lbl0_->setGeometry((c->width() - w) / 2, fra0_->height() + TwipsToPixels(1200), w, h);
  lbl0_->raise();
}

void FrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  placeMessageLabel();
}

// ---- model rendering ----

void FrmMain::render(ModelPart part, int index) {
  const MainWindowModel& m = MainModel();
  switch (part) {
    case ModelPart::Label:
      renderLabel();
      break;
    case ModelPart::FunctionButton:
      renderButtons(index);
      break;
    case ModelPart::GridCell:
      if (index < 0) {
        for (int r = 0; r < GridMore_->rowCount(); ++r) renderGridRow(r);
      } else {
        renderGridRow(index);
      }
      break;
    case ModelPart::ClockLabel:
      lblZeitMore_->setText(m.lblZeitMore);
      break;
    case ModelPart::Frames:
      if (index <= 0) fra0_->setText(m.fra[0]);
      break;
    default:
      break;
  }
}

void FrmMain::renderLabel() {
  const LabelState& l = MainModel().lbl0;
  lbl0_->setText(l.sCaption);
  QPalette p = lbl0_->palette();
  p.setColor(QPalette::WindowText, ToQColor(l.lForeColor));
  lbl0_->setPalette(p);
  lbl0_->setVisible(l.bVisible);
  if (l.bVisible) placeMessageLabel();
}

void FrmMain::renderButtons(int index) {
  for (int i = 0; i < 8; ++i) {
    if (index >= 0 && index != i) continue;
    const ButtonState& b = MainModel().CmdF[static_cast<size_t>(i)];
    CmdF_[static_cast<size_t>(i)]->setText(b.sCaption);
    CmdF_[static_cast<size_t>(i)]->setEnabled(b.bEnabled);
  }
}

QTableWidgetItem* FrmMain::cell(QTableWidget* grid, int row, int col) {
  QTableWidgetItem* it = grid->item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    it->setFlags(Qt::ItemIsEnabled);
    it->setTextAlignment(Qt::AlignCenter);
    grid->setItem(row, col, it);
  }
  return it;
}

void FrmMain::renderGridRow(int row) {
  if (row < 0 || row >= GridMore_->rowCount()) return;
  const auto& cells = MainModel().GridMore;
  auto it = cells.lower_bound({static_cast<int16_t>(row), INT16_MIN});
  for (; it != cells.end() && it->first.first == row; ++it) renderCell(row, it->first.second);
}

void FrmMain::renderCell(int row, int col) {
  if (row < 0 || row >= GridMore_->rowCount() || col < 0 || col >= GridMore_->columnCount()) return;
  const auto& cells = MainModel().GridMore;
  const auto found = cells.find({static_cast<int16_t>(row), static_cast<int16_t>(col)});
  const CellState empty;
  const CellState& c = found == cells.end() ? empty : found->second;
  QTableWidgetItem* it = cell(GridMore_, row, col);
  it->setText(c.sText);
  BaseColours b;
  if (static_cast<size_t>(row) < base_.size() && static_cast<size_t>(col) < base_[row].size()) {
    b = base_[row][col];
  }
  it->setForeground(ToQColor(c.lForeColor != -1 ? c.lForeColor : b.fore));
  it->setBackground(ToQColor(c.lBackColor != -1 ? c.lBackColor : b.back));
  QFont f = it->font();
  if (f.strikeOut() != c.bStrikeThrough) {
    f.setStrikeOut(c.bStrikeThrough);
    it->setFont(f);
  }
}

void FrmMain::setCellText(int row, int col, const QString& text) {
  GridCell(static_cast<int16_t>(row), static_cast<int16_t>(col)).sText = text;
  renderCell(row, col);
}

void FrmMain::setCellFormat(int row, int col, const QString& family, int16_t size, int32_t fore,
                            int32_t back) {
  if (static_cast<size_t>(row) >= base_.size()) base_.resize(static_cast<size_t>(row) + 1);
  auto& r = base_[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= r.size()) r.resize(static_cast<size_t>(col) + 1);
  r[static_cast<size_t>(col)] = {fore, back};
  QTableWidgetItem* it = cell(GridMore_, row, col);
  QFont f(FontFamily(family));
  f.setPointSize(std::max<int>(1, size));
  f.setStrikeOut(it->font().strikeOut());
  it->setFont(f);
  it->setTextAlignment(Qt::AlignCenter);
  renderCell(row, col);
}

// ---- the multi-lane grid ----

std::vector<int> FrmMain::restoredColumnWidths() {
  LoadColumnWidths(GridMore_, QString::fromLatin1(kFormName));
  const QString section = QString::fromLatin1(kFormName) + GridMore_->objectName();
  std::vector<int> w(static_cast<size_t>(GridMore_->columnCount()));
  for (int c = 0; c < GridMore_->columnCount(); ++c) {
    // A column the user never sized gets its design width, so the first start shows every
    // column readable instead of all at 1000.
    const bool stored = !GetUserSetting(ProgramFileName(), section, QString::number(c)).isEmpty();
    w[static_cast<size_t>(c)] = stored ? ColumnWidthTwips(GridMore_, c) : gridlayout::DesignColumnWidth(gGridColumns, c);
  }
  return w;
}

void FrmMain::applyColumnWidths(const std::vector<int>& widths) {
  for (int c = 0; c < static_cast<int>(widths.size()) && c < GridMore_->columnCount(); ++c) {
    SetColumnWidthTwips(GridMore_, c, widths[static_cast<size_t>(c)]);
  }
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

  // 1: the grid is hidden while it is built, and empty.
  fraMore_->show();
  if (QLayout* l = centralWidget()->layout()) l->activate();
  layoutGridScreen();
  GridMore_->setUpdatesEnabled(false);
  GridMore_->hide();
  GridMore_->clearContents();
  GridMore_->setColumnCount(std::max(1, cols));
  auto& model = MainModel().GridMore;
  model.clear();
  base_.assign(static_cast<size_t>(lanes) + 1, std::vector<BaseColours>(static_cast<size_t>(std::max(1, cols))));

  // 2: caption row; the lane column reads "Auto ID" where cars are told apart by ID.
  GridMore_->setRowCount(lanes + 1);
  GridMore_->setRowHeight(0, TwipsToPixels(kHeaderRowTwips));
  QFont headerFont(QStringLiteral("Arial"), 7);
  const QColor face = palette().color(QPalette::Button);
  for (int c = 0; c < cols; ++c) {
    QTableWidgetItem* it = cell(GridMore_, 0, c);
    it->setFont(headerFont);
    it->setText(g.aCaption[static_cast<size_t>(c)]);
    it->setBackground(face);
    it->setForeground(QColor(Qt::black));
    if (static_cast<size_t>(c) < base_[0].size()) {
      base_[0][static_cast<size_t>(c)] = {0, static_cast<int32_t>(face.red() | face.green() << 8 | face.blue() << 16)};
    }
  }
  if (g.iColLane >= 0 && g.iColLane < cols) {
    cell(GridMore_, 0, g.iColLane)->setText(gridlayout::LaneColumnHeader(s.iSensorMode, gUsbBox[1].iMode));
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
    GridCell(static_cast<int16_t>(i), g.iColTotalLaps).sText = QString::number(lane.iDriverTotalLaps);
    GridMore_->setRowHeight(i, TwipsToPixels(*h));
    for (int j = 0; j < cols; ++j) {
      const int32_t cls = g.aColumnClass[static_cast<size_t>(j)];
      const int16_t size = gridlayout::RebuildFontSize(*h, r, g.aFontScale[static_cast<size_t>(j)], lanes);
      setCellFormat(i, j, gridlayout::ClassFontName(g, cls), size, ClassForeColour(), ClassBackColour(cls));
    }
    FahrerBildZuweisung(static_cast<int16_t>(i));
    CarBildZuweisung(static_cast<int16_t>(i));
    cellPictures(i);
    GridCell(static_cast<int16_t>(i), g.iColName).bStrikeThrough = lane.bInactive;
    GridCell(static_cast<int16_t>(i), g.iColLane).bStrikeThrough = lane.bInactive;
    renderGridRow(i);
  }

  // 6: widths, then the optional columns by their features.
  applyColumnWidths(gridlayout::RebuildColumnWidths(restoredColumnWidths(), g, CurrentColumnFlags()));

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
}

void FrmMain::cellPictures(int lane) {
  const GridColumnsRecord& g = gGridColumns;
  const LaneRecord& l = gLanes[static_cast<size_t>(lane)];
  if (mnuBild_->isChecked() && (!l.sDriverPicture.isEmpty() || !l.sCarPicture.isEmpty())) {
    const bool stretch = mnuBildMax_->isChecked();
    PicFahrer_[static_cast<size_t>(lane)] = l.sDriverPicture.isEmpty() ? QPixmap() : QPixmap(l.sDriverPicture);
    PicCar_[static_cast<size_t>(lane)] = l.sCarPicture.isEmpty() ? QPixmap() : QPixmap(l.sCarPicture);
    const std::pair<int, const QPixmap*> pics[] = {{g.iColName, &PicFahrer_[static_cast<size_t>(lane)]},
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
  const double ratio = G->font().pointSizeF() / std::max(1, PixelsToTwips(G->rowHeight(0)));
  const auto hg = gridlayout::GapRowHeight(PixelsToTwips(G->height()), PixelsToTwips(G->rowHeight(0)), n);
  if (hg) {
    const QString numbers = gridlayout::ClassFontName(gGridColumns, 1);
    const QString texts = gridlayout::ClassFontName(gGridColumns, 0);
    for (int k = 1; k <= n; ++k) {
      G->setRowHeight(k, TwipsToPixels(*hg));
      for (int j = 0; j < cols; ++j) {
        QTableWidgetItem* it = cell(G, k, j);
        const int16_t scale = static_cast<size_t>(j) < gap.aFontScale.size() ? gap.aFontScale[static_cast<size_t>(j)] : 50;
        QFont f(FontFamily(j == 0 ? numbers : texts));
        f.setPointSize(j == 0 ? gridlayout::GapPlaceFontSize(*hg, ratio, scale)
                              : gridlayout::GapTextFontSize(*hg, ratio, scale));
        it->setFont(f);
        it->setForeground(QColor(Qt::yellow));
        it->setBackground(QColor(Qt::black));
        it->setTextAlignment(Qt::AlignCenter);
        SetGridCellPicture(G, QPixmap(), k, gGridColumns.iColName, 1, 0, 0, 0, true, false);
      }
      cell(G, k, 0)->setText(QString::number(k));
    }
  }
  // 9: 18 % and 72 % of the panel.
  const auto [w0, w1] = gridlayout::GapColumnWidths(gapShown_ ? PixelsToTwips(fraGAPMore_->width()) : 0);
  SetColumnWidthTwips(G, 0, w0);
  if (cols > 1) SetColumnWidthTwips(G, 1, w1);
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
    base_.resize(static_cast<size_t>(lanes) + 1, std::vector<BaseColours>(static_cast<size_t>(std::max(1, cols))));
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
        const int16_t size = gridlayout::ResizeFontSize(*h, r, g.aFontScale[static_cast<size_t>(j)], n);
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
}

void FrmMain::IntGridMorePlayerTank() {
  applyColumnWidths(gridlayout::TankColumnWidths(restoredColumnWidths(), gGridColumns, CurrentColumnFlags()));
}

// ---- the lap display ----

void FrmMain::InGrid(int16_t Index, int16_t iRound, double dTime, double dBestTime, double dGesTime,
                     double& dGeschwindigKeit, bool bAnsichtAktuallisieren) {
  (void)dGeschwindigKeit;
  (void)bAnsichtAktuallisieren;
  if (Index < 1 || Index > kMaxLanes) return;
  const SettingsRecord& s = Live();
  if (s.iDisplayType == 1) {
    const GridColumnsRecord& g = gGridColumns;
    const laptexts::GridLapCells c =
        laptexts::GridCellsForLap(Index, iRound, dTime, dBestTime, dGesTime, mnuRZ_V_[1]->isChecked());
    setCellText(Index, g.iColLaps, c.laps);
    if (c.totalLaps) setCellText(Index, g.iColTotalLaps, *c.totalLaps);
    setCellText(Index, g.iColLapTimes, c.lapTimes);
    setCellText(Index, g.iColTotalTime, c.total);
    setCellText(Index, g.iColSpeed, c.average);
    if (const auto best = laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)) {
      lblRundenBestZeit_->setText(*best);
    }
    if (s.bLapChart) {
      const double v = std::abs(laptexts::Round3(dTime));
      if (s.dChartMaxY != 0) {
        MSChartAddValue(Index, iRound, v, false, s.dChartMaxY);
      } else {
        MSChartAddValue(Index, iRound, v, true, 0);
      }
    }
  }
  RundenzeitEinfuegen(Index, iRound, basic::Format(dTime, s.sTimeFormat));
}

// ---- panels that later parts of the screen fill ----

void FrmMain::ParameterLaden(bool bDefault) { (void)bDefault; }

void FrmMain::GAPDisplay(bool bOn, bool bOFF) {
  if (bOFF) gapShown_ = false;
  if (bOn) gapShown_ = true;
  mnuGap_->setChecked(gapShown_);
  layoutGridScreen();
}

void FrmMain::DiagrammDisplay(bool bOn, bool bOFF) {
  if (bOFF) chartShown_ = false;
  if (bOn) chartShown_ = true;
  mnuDiagramm_->setChecked(chartShown_);
  layoutGridScreen();
  InitGridMorePlayerResize();
}

void FrmMain::InitChart() {}

void FrmMain::MSChartAddValue(int16_t iColumn, int16_t iRow, double dValue, bool bAutoScale, double vMaxY) {
  (void)iColumn; (void)iRow; (void)dValue; (void)bAutoScale; (void)vMaxY;
}

void FrmMain::RundenzeitEinfuegen(int16_t iSpur, int16_t iRunde, const QString& sZeit) {
  (void)iSpur; (void)iRunde; (void)sZeit;
}

void FrmMain::FahrerBildZuweisung(int16_t iIndex) { (void)iIndex; }
void FrmMain::CarBildZuweisung(int16_t iIndex) { (void)iIndex; }

void FrmMain::ShowModeWindow() { ::ShowModeWindow(this); }
void FrmMain::ShowDebugWindow() { ::ShowDebugWindow(); }
void FrmMain::Beep() { QApplication::beep(); }

// ---- keys ----

bool FrmMain::handleKey(QKeyEvent* event) {
  VirtualKey k = VirtualKeyFromQt(*event);
  if (k.KeyCode == 0) return false;
  const int16_t before = k.KeyCode;
  Form_KeyDown(k.KeyCode, k.Shift);
  // Space became the pause key: the focused control does not see it as a click.
  return before == vk::kSpace && k.KeyCode != before;
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fraMore_ && event->type() == QEvent::Resize && lblGraph_) {
    layoutGridScreen();
    return false;
  }
  if (GridMore_ && watched == GridMore_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease)) {
    return columnDrag(event);
  }
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // The window sees each key once, before the control that has the focus.
    QWidget* w = static_cast<QWidget*>(watched);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (w == target && w->window() == this && isEnabled()) {
      return handleKey(static_cast<QKeyEvent*>(event));
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
