#include "screen/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "competition/service.h"
#include "core/basic.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/messages.h"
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
#include "race/state.h"
#include "screen/chartview.h"
#include "screen/displaysettings.h"
#include "screen/griddelegate.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"
#include "screen/modewindow.h"
#include "screen/paneltexts.h"
#include "screen/picturelookup.h"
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

namespace {
constexpr int32_t kYellow = 0x00FFFF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kBlack = 0;
constexpr int kHeaderRowTwips = 240;
constexpr int kMessagePoints = 24;  // the message label's design size
constexpr const char* kFormName = "frmMain";
// The folding buttons "X": room for the letter in the window's button frame.
constexpr int kCloseBoxPx = 17;
// The gap strip's clock and best-lap label at the design size.
constexpr double kClockPoints = 18;
constexpr double kBestLapPoints = 12;

// A left click on the info label or picture opens the about window modally.
class ClickOpensInfo : public QObject {
 public:
  ClickOpensInfo(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      ShowInfoWindow(window_);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
};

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

namespace {
// A function button whose caption takes a second line where one is too narrow for it (the
// track-power switch beside the buttons leaves them less room).
class FunctionButton : public QPushButton {
 public:
  explicit FunctionButton(QWidget* parent) : QPushButton(parent) { setProperty("wordWrap", true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    PaintWrappedButton(this, opt);
  }
};
}  // namespace

// The window's filter on the whole application.
class ApplicationEvents : public QObject {
 public:
  explicit ApplicationEvents(FrmMain* window) : QObject(window), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    return window_->applicationEvent(watched, event);
  }

 private:
  FrmMain* window_;
};

FrmMain::FrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Talmeko"));
  buildControls();
  buildMenus();
  buildPausePanel();
  resize(TwipsToPixels(12000), TwipsToPixels(8595));
  placeDesign();
  SetModelListener([this](ModelPart part, int index) { render(part, index); });
  render(ModelPart::Label, 0);
  render(ModelPart::FunctionButton, -1);
  render(ModelPart::Frames, 0);
  render(ModelPart::ClockLabel, 0);
  render(ModelPart::PowerSwitch, 0);
  render(ModelPart::PitWidgets, -1);
  render(ModelPart::LaneMenu, -1);
  render(ModelPart::PausePanel, 0);
  // Driver names reach the message label, the best-lap labels, the position blocks and the
  // status bar: they show as typed, never as HTML.
  ShowLabelsPlain(this);
  appEvents_ = new ApplicationEvents(this);
  qApp->installEventFilter(appEvents_);
}

FrmMain::~FrmMain() {
  qApp->removeEventFilter(appEvents_);
  delete black_;
  SetModelListener(nullptr);
  if (&Screen() == this) SetRaceScreen(nullptr);
}

void FrmMain::buildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  setCentralWidget(central);
  central->installEventFilter(this);

  fra0_ = new QLabel(central);
  fra0_->setObjectName(QStringLiteral("fra0"));
  fra0_->setContentsMargins(8, 0, 8, 0);
  fra0_->setFont(QFont(QStringLiteral("Arial"), 11, QFont::Bold));
  fra0_->setStyleSheet(QStringLiteral(
      "QLabel#fra0 { color: white;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #10205a, stop:1 #3a5fb0); }"));
  // "Info ..." and the picture beside it open the about window (placed by placeDesign).
  auto* picInfo = new QLabel(fra0_);
  picInfo->setObjectName(QStringLiteral("picInfo"));
  picInfo->setToolTip(QStringLiteral("Info/Hilfe"));
  picInfo->setScaledContents(true);
  picInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* lblInfo = new QLabel(QStringLiteral("Info ..."), fra0_);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  for (QLabel* l : {picInfo, lblInfo}) {
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(new ClickOpensInfo(this, l));
  }

  fraMore_ = new QWidget(central);
  fraMore_->setObjectName(QStringLiteral("fraMore"));
  fraMore_->installEventFilter(this);
  twoHost_ = new QWidget(central);
  twoHost_->setObjectName(QStringLiteral("twoLaneHost"));
  twoHost_->hide();

  fraGAPMore_ = new QFrame(fraMore_);
  fraGAPMore_->setObjectName(QStringLiteral("fraGAPMore"));
  fraGAPMore_->setStyleSheet(QStringLiteral("QFrame#fraGAPMore { background: black; }"));
  GridGAPMore_ = new QTableWidget(fraGAPMore_);
  GridGAPMore_->setObjectName(QStringLiteral("GridGAPMore"));
  lblRundenBestZeit_ = new QLabel(QStringLiteral("Bestzeit:"), fraGAPMore_);
  lblRundenBestZeit_->setObjectName(QStringLiteral("lblRundenBestZeit"));
  lblRundenBestZeit_->setWordWrap(true);
  lblRundenBestZeit_->setAlignment(Qt::AlignCenter);
  lblRundenBestZeit_->setStyleSheet(
      QStringLiteral("color: yellow; background: black; font: bold 12pt 'Arial';"));
  lblZeitMore_ = new QLabel(fraGAPMore_);
  lblZeitMore_->setObjectName(QStringLiteral("lblZeitMore"));
  lblZeitMore_->setAlignment(Qt::AlignCenter);
  lblZeitMore_->setFont(LcdFont(kClockPoints));
  lblZeitMore_->setStyleSheet(QStringLiteral("color: yellow; background: black;"));
  cmdMinGAP_ = new QPushButton(QStringLiteral("X"), fraGAPMore_);
  cmdMinGAP_->setObjectName(QStringLiteral("cmdMinGAP"));
  cmdMinGAP_->setFocusPolicy(Qt::NoFocus);
  cmdMinGAP_->setFont(QFont(QStringLiteral("Arial"), 6, QFont::Bold));
  connect(cmdMinGAP_, &QPushButton::clicked, this, [this] { GAPDisplay(false, false); });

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
    g->setStyleSheet(
        QStringLiteral("QTableWidget { background: black; gridline-color: #606060; }"));
  }

  lblGraph_ = new QFrame(fraMore_);
  lblGraph_->setObjectName(QStringLiteral("lblGraph"));
  lblGraph_->setFrameShape(QFrame::StyledPanel);
  MSChart1_ = new LapChartView(lblGraph_);
  MSChart1_->setObjectName(QStringLiteral("MSChart1"));
  MSChart1_->installEventFilter(this);
  MSChart1_->viewport()->installEventFilter(this);
  MSChart1_->onPointClicked = [this](int row, int col) {
    if (!chart_.hasValue(row, col)) return;
    const QString text = chart_.data[static_cast<size_t>(row)][static_cast<size_t>(col)];
    MSChart1_->setToolTip(text);
    QToolTip::showText(QCursor::pos(), text, MSChart1_);
  };
  chkMsChart_ = new QCheckBox(QStringLiteral("Balken"), lblGraph_);
  chkMsChart_->setObjectName(QStringLiteral("chkMsChart"));
  chkMsChart_->setFocusPolicy(Qt::NoFocus);
  connect(chkMsChart_, &QCheckBox::clicked, this, [this] { chkMsChart_Click(); });
  cmdMinChart_ = new QPushButton(QStringLiteral("X"), fraMore_);
  cmdMinChart_->setObjectName(QStringLiteral("cmdMinChart"));
  cmdMinChart_->setFocusPolicy(Qt::NoFocus);
  cmdMinChart_->setFont(QFont(QStringLiteral("Arial"), 6, QFont::Bold));
  connect(cmdMinChart_, &QPushButton::clicked, this, [this] { DiagrammDisplay(false, false); });

  fra3_ = new QFrame(central);
  fra3_->setObjectName(QStringLiteral("fra3"));
  auto* keys = new QHBoxLayout(fra3_);
  keys->setContentsMargins(4, 3, 4, 3);
  keys->setSpacing(3);
  for (int i = 0; i < 8; ++i) {
    auto* b = new FunctionButton(fra3_);
    b->setObjectName(QStringLiteral("CmdF%1").arg(i));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(10);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    b->setFont(QFont(QStringLiteral("Arial"), 8));
    connect(b, &QPushButton::clicked, this, [i] { CmdF_Click(static_cast<int16_t>(i)); });
    CmdF_[static_cast<size_t>(i)] = b;
    keys->addWidget(b, 1);
  }
  chkBSMaster_ = new QCheckBox(QStringLiteral("Bahnstrom aus"), fra3_);
  chkBSMaster_->setObjectName(QStringLiteral("chkBSMaster"));
  chkBSMaster_->setToolTip(QStringLiteral("Bahnstrom aktivieren, wenn kein Rennen läuft."));
  chkBSMaster_->setFocusPolicy(Qt::NoFocus);
  chkBSMaster_->hide();
  connect(chkBSMaster_, &QCheckBox::clicked, this, [](bool on) {
    MainModel().chkBSMaster = on;
    chkBSMaster_Click();
  });
  keys->addWidget(chkBSMaster_);
  buildStatusBar();

  lbl0_ = new QLabel(central);
  lbl0_->setObjectName(QStringLiteral("lbl0"));
  lbl0_->setAlignment(Qt::AlignCenter);
  QFont big(QStringLiteral("Arial"), kMessagePoints);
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
  mnuBild_ = check(QStringLiteral("Bild anzeigen"), true);
  mnuBildMax_ = check(QStringLiteral("Bild maximieren"), false);
  mnuDiagramm_ = check(QStringLiteral("Diagramm"), true);
  mnuGap_ = check(QStringLiteral("GAP"), true);
  mnuSchriftSize_ = check(QStringLiteral("automatische Schriftgrösse"), true);
  mnuRZ_V_[0] = check(QStringLiteral("Zeiten"), true);
  mnuRZ_V_[1] = check(QStringLiteral("Geschwindigkeit"), false);
  connect(mnuDiagramm_, &QAction::triggered, this, [this](bool) {
    mnuDiagramm_->setChecked(chartShown_);  // DiagrammDisplay sets the tick itself
    DiagrammDisplay(false, false);
  });
  connect(mnuGap_, &QAction::triggered, this, [this](bool) {
    mnuGap_->setChecked(gapShown_);  // GAPDisplay sets the tick itself
    GAPDisplay(false, false);
  });

  mnuFBD_ = new QMenu(this);
  mnuFBD_->setObjectName(QStringLiteral("mnuFBD"));
  QMenu* pics = mnuFBD_->addMenu(QStringLiteral("Bild anzeigen"));
  const char* const kPicEntries[3] = {"Fahrerbild zeigen", "Autobild zeigen", "ohne"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = pics->addAction(QString::fromUtf8(kPicEntries[i]));
    a->setCheckable(true);
    a->setChecked(i == 0);
    connect(a, &QAction::triggered, this,
            [this, i](bool) { mnuGAPPicShow_Click(static_cast<int16_t>(i)); });
    mnuGAPPicShow_[static_cast<size_t>(i)] = a;
  }
  GridGAPMore_->viewport()->installEventFilter(this);

  GridMore_->setColumnCount(std::max<int>(1, gGridColumns.iLastColumn + 1));
  GridMore_->setRowCount(1);
  // A width the user gives a column at any size is kept as its width at the design size.
  connect(GridMore_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int col, int, int px) {
            if (scalingColumns_ || col < 0 || static_cast<size_t>(col) >= colTwips_.size()) return;
            colTwips_[static_cast<size_t>(col)] =
                GridMore_->isColumnHidden(col)
                    ? 0
                    : static_cast<int>(std::lround(PixelsToTwips(px) / gridScale()));
          });
  // The window filters every event of the application (for its keys), the grid's too.
  GridMore_->viewport()->setMouseTracking(true);
  // The grid takes the focus when pressed, so that leaving it saves the column widths.
  GridMore_->setFocusPolicy(Qt::ClickFocus);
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
  // Where the lanes' entries do not fit one above the other, they go in a row under the plot.
  const int entries = std::max(1, LaneCount());
  const double room = lblGraph_->height() - box.height() - 14;
  const Qt::Alignment side = entries * 22.0 <= room ? Qt::AlignRight : Qt::AlignBottom;
  if (chart->legend()->alignment() != side) chart->legend()->setAlignment(side);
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

// ---- model rendering ----

void FrmMain::render(ModelPart part, int index) {
  const MainWindowModel& m = MainModel();
  switch (part) {
    case ModelPart::Label: renderLabel(); break;
    case ModelPart::FunctionButton: renderButtons(index); break;
    case ModelPart::GridCell:
      if (index < 0) {
        for (int r = 0; r < GridMore_->rowCount(); ++r) renderGridRow(r);
      } else {
        renderGridRow(index);
      }
      break;
    case ModelPart::ClockLabel:
      lblZeitMore_->setText(m.lblZeitMore);
      fitClock();
      break;
    case ModelPart::Frames:
      if (index <= 0) fra0_->setText(m.fra[0]);
      break;
    case ModelPart::PlacePicture:
      for (int i = 1; i <= kMaxLanes; ++i) {
        if (index >= 0 && index != i) continue;
        const PictureState& p = m.PicPlatz[static_cast<size_t>(i)];
        if (QLabel* l = PicPlatz_[static_cast<size_t>(i)]) {
          l->setPixmap(pictures::PlacePicture(p.iPicture));
          if (!p.bVisible) l->hide();
        }
      }
      break;
    default: break;
  }
  switch (part) {
    case ModelPart::ClockLabel:
    case ModelPart::Frames:
    case ModelPart::PitWidgets:
    case ModelPart::TopSpeedLabel:
    case ModelPart::DriverButton:
    case ModelPart::DriverPicture:
    case ModelPart::PlacePicture:
      onTwoLane(static_cast<int>(part) * 100 + std::max(index, -1) + 1,
                [this, part, index](TwoLaneScreen&) { renderTwoLane(part, index); });
      return;
    default: break;
  }
  switch (part) {
    case ModelPart::LapLog:
      if (!LapLog().empty() && LapLog().back().iLane == index)
        timeChart()->ShowLap(LapLog().back());
      break;
    case ModelPart::TimeChart: {
      FrmTimeChart* t = timeChart();
      t->Cmd(1)->setEnabled(m.bTimeChartCopyEnabled);
      if (m.bTimeChartVisible && (!t->isVisible() || t->isMinimized())) {
        t->setWindowState(t->windowState() & ~Qt::WindowMinimized);
        t->show();
        t->raise();
      } else if (!m.bTimeChartVisible && t->isVisible()) {
        t->hide();
      }
      break;
    }
    case ModelPart::StartLight: {
      FrmsAmpel* a = frmsAmpel();
      a->render(m.ampel);
      if (m.ampel.bVisible) {
        if (!a->isVisible()) a->show();
        a->raise();
      } else if (a->isVisible()) {
        hideGivingBackFocus(a);
      }
      break;
    }
    case ModelPart::PowerSwitch:
      chkBSMaster_->setChecked(m.chkBSMaster);
      chkBSMaster_->setEnabled(m.chkBSMasterEnabled);
      break;
    case ModelPart::LaneMenu: renderLaneMenu(index); break;
    case ModelPart::PausePanel: renderPausePanel(); break;
    default: break;
  }
}

namespace {
// Keys of the two-lane screen's waiting work beside the model's parts (part * 100 + lane + 1).
constexpr int kTwoLaneNamesKey = -1;
constexpr int kTwoLaneCaptionsKey = -2;
}  // namespace

void FrmMain::renderTwoLane(ModelPart part, int index) {
  const MainWindowModel& m = MainModel();
  TwoLaneScreen* t = two();
  switch (part) {
    case ModelPart::ClockLabel:
      t->lblZeit->setText(m.lblZeit.isEmpty() ? QStringLiteral("ZEIT") : m.lblZeit);
      break;
    case ModelPart::Frames:
      if (index == 1) t->fra[1]->setTitle(m.fra[1]);
      break;
    case ModelPart::PitWidgets:
      for (int lane = 1; lane <= 2; ++lane) {
        if (index < 0 || index == lane) renderPit(lane);
      }
      break;
    case ModelPart::TopSpeedLabel:
      for (int lane = 1; lane <= 2; ++lane) {
        if (index < 0 || index == lane)
          t->lblTopSpeed[lane]->setText(m.lblTopSpeed[static_cast<size_t>(lane)]);
      }
      break;
    case ModelPart::DriverButton:
      for (int i = 1; i <= 2; ++i) {
        if (index >= 0 && index != i) continue;
        t->Cmd[i]->setText(m.CmdCaption[static_cast<size_t>(i)]);
        t->Cmd[i]->setVisible(m.CmdVisible[static_cast<size_t>(i)]);
      }
      break;
    case ModelPart::DriverPicture:
      for (int i = 1; i <= 2; ++i) {
        if (index < 0 || index == i) {
          const PictureState& p = m.picDriver[static_cast<size_t>(i)];
          t->picDriver[i]->setPixmap(pictures::PlacePicture(p.iPicture));
          t->picDriver[i]->setVisible(p.bVisible);
        }
      }
      break;
    case ModelPart::PlacePicture:
      for (int i = 1; i <= 2; ++i) {
        if (index >= 0 && index != i) continue;
        t->picDriver[i]->setPixmap(
            pictures::PlacePicture(m.picDriver[static_cast<size_t>(i)].iPicture));
      }
      break;
    default: break;
  }
}

TwoLaneScreen* FrmMain::two() {
  if (two_) return two_;
  two_ = new TwoLaneScreen(twoHost_);
  ShowLabelsPlain(two_);
  auto* fill = new QVBoxLayout(twoHost_);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(two_);
  // The position panel grows its texts with the screen by itself.
  if (resize1_) {
    resize1_->KeepFonts(two_->fraPos);
    // So do the lanes' lap counters, total times and statistics.
    for (int i = 1; i <= 2; ++i) {
      for (QLabel* l :
           {static_cast<QLabel*>(two_->lblRound[i]), two_->lblGesZeit[i], two_->lblLRunde[i],
            two_->lblSRunde[i], two_->lblDurchSpeed[i], two_->lblGAP[i], two_->lblTopSpeed[i]})
        resize1_->KeepFonts(l);
    }
    // Its design fonts are taken now, before its own fitting changes them.
    resize1_->Adapt();
  }
  // What the screen would show had it been there from the start.
  auto pending = std::move(pendingTwo_);
  pendingTwo_.clear();
  for (auto& p : pending) p.second(*two_);
  return two_;
}

void FrmMain::onTwoLane(int key, std::function<void(TwoLaneScreen&)> act) {
  if (two_) {
    act(*two_);
    return;
  }
  std::erase_if(pendingTwo_, [key](const auto& p) { return p.first == key; });
  pendingTwo_.emplace_back(key, std::move(act));
}

void FrmMain::SetTwoLaneNames(const QString& text) {
  onTwoLane(kTwoLaneNamesKey, [text](TwoLaneScreen& t) {
    for (int lane = 1; lane <= 2; ++lane) t.lblName[static_cast<size_t>(lane)]->setText(text);
  });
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
  const UserStoreBatch batch;
  LoadColumnWidths(GridMore_, QString::fromLatin1(kFormName));
  const QString section = QString::fromLatin1(kFormName) + GridMore_->objectName();
  std::vector<int> w(static_cast<size_t>(GridMore_->columnCount()));
  for (int c = 0; c < GridMore_->columnCount(); ++c) {
    // A column the user never sized gets its design width, so the first start shows every
    // column readable instead of all at 1000.
    const bool stored = !GetUserSetting(ProgramFileName(), section, QString::number(c)).isEmpty();
    w[static_cast<size_t>(c)] =
        stored ? ColumnWidthTwips(GridMore_, c) : gridlayout::DesignColumnWidth(gGridColumns, c);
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

  // 1: the grid is hidden while it is built, and empty.
  showScreen(true);
  if (QLayout* l = centralWidget()->layout()) l->activate();
  layoutGridScreen();
  GridMore_->setUpdatesEnabled(false);
  GridMore_->hide();
  GridMore_->clearContents();
  GridMore_->setColumnCount(std::max(1, cols));
  auto& model = MainModel().GridMore;
  model.clear();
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
      if (QLabel* pic = PicPlatz_[static_cast<size_t>(std::min(i, kMaxLanes))]) pic->hide();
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
  applyColumnWidths(
      gridlayout::TankColumnWidths(restoredColumnWidths(), gGridColumns, CurrentColumnFlags()));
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
    setCellText(Index, g.iColLaps, c.laps);
    if (c.totalLaps) setCellText(Index, g.iColTotalLaps, *c.totalLaps);
    setCellText(Index, g.iColLapTimes, c.lapTimes);
    setCellText(Index, g.iColTotalTime, c.total);
    setCellText(Index, g.iColSpeed, c.average);
    if (const auto best =
            laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)) {
      lblRundenBestZeit_->setText(*best);
    }
    // A redraw without a lap of its own (penalty laps, lane rotation) has no point to plot;
    // its zero would overwrite the time of the lap the lane now stands on.
    if (s.bLapChart && !(bAnsichtAktuallisieren && dTime <= 0)) {
      const double v = std::abs(laptexts::Round3(dTime));
      if (s.dChartMaxY != 0) {
        MSChartAddValue(Index, iRound, v, false, s.dChartMaxY);
      } else {
        MSChartAddValue(Index, iRound, v, true, 0);
      }
    }
  } else if (Index <= 2) {
    const paneltexts::TwoLaneLabels t =
        paneltexts::TwoLaneLabelsFor(Index, iRound, dTime, dBestTime, dGesTime);
    two()->lblRound[Index]->setText(t.lblRound);
    two()->lblLRunde[Index]->setText(t.lblLRunde);
    two()->lblSRunde[Index]->setText(t.lblSRunde);
    two()->lblGesZeit[Index]->setText(t.lblGesZeit);
    if (!bAnsichtAktuallisieren) {
      QTableWidget* g = two()->Grid[Index];
      g->insertRow(1);
      const QStringList parts =
          paneltexts::LapListLine(iRound, dTime, dGeschwindigKeit, s.sTimeFormat)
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
    if (const auto best =
            laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)) {
      two()->lblRundenBestzeitAnzeigenInGap->setText(*best);
    }
  }
}

// ---- panels that later parts of the screen fill ----

void FrmMain::ParameterLaden(bool bDefault) {
  DisplayTicks ticks{mnuSchriftSize_->isChecked(), mnuDiagramm_->isChecked(), mnuGap_->isChecked()};
  LoadDisplaySettings(bDefault, ticks);
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    MorePlayerFarbeSetzen(static_cast<int16_t>(i), l.lForeColor, 1);
    MorePlayerFarbeSetzen(static_cast<int16_t>(i), l.lBackColor, 2);
  }
  MSChartType(chart_, Live().iChartType);
  if (Live().iChartType != 3) chkMsChart_->setChecked(true);
  mnuSchriftSize_->setChecked(ticks.autoSize);
  mnuDiagramm_->setChecked(ticks.graph);
  mnuGap_->setChecked(ticks.gap);
}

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
  MSChartSetName_Color(iSpur, l.bInactive ? QString() : l.sDriverName,
                       l.bInactive ? 0x808080 : l.lBackColor);
}

void FrmMain::GAPDisplay(bool bOn, bool bOFF) {
  if (bOn) mnuGap_->setChecked(false);
  if (bOFF) mnuGap_->setChecked(true);
  if (mnuGap_->isChecked()) {
    // Fold: remember the width to unfold to; a strip already folded keeps the earlier one,
    // so unfolding never leaves it invisible under a ticked menu.
    const int w =
        gapShown_ ? static_cast<int>(std::lround(PixelsToTwips(fraGAPMore_->width()) / gridScale()))
                  : 0;
    if (w > 0) gapWidthTwips_ = w;
    gapShown_ = false;
    mnuGap_->setChecked(false);
  } else {
    mnuGap_->setChecked(true);
    gapShown_ = true;
  }
  layoutGridScreen();
  if (gapShown_) rebuildGapWidths();
  ParameterSpeichern();
}

void FrmMain::ParameterSpeichern() {
  SaveDisplaySettings(
      {mnuSchriftSize_->isChecked(), mnuDiagramm_->isChecked(), mnuGap_->isChecked()});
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
    gapGrid();
  } else {
    gapTwoLane();
  }
}

void FrmMain::gapGrid() {
  const SettingsRecord& s = Live();
  QTableWidget* G = GridGAPMore_;
  const int16_t choice = GapPictureChoice();
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    const int p = l.iPlace;
    if (l.bInactive || p <= 0) continue;
    if (p >= G->rowCount() || G->columnCount() < 2) {
      // A place without its row: the redraw ends here, as any failure of it does.
      WriteLogFile(QStringLiteral("GAPAnzeigen"), err::kSubscriptOutOfRange, false);
      return;
    }
    paneltexts::GapCell c = paneltexts::GapCellFor(l, choice, s.sTimeFormat);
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
      case paneltexts::GapCell::Picture::Keep: break;
    }
    gap->setText(c.text);
    QTableWidgetItem* place = cell(G, p, 0);
    place->setForeground(ToQColor(c.placeFore));
    place->setBackground(ToQColor(c.placeBack));
  }
}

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

int16_t FrmMain::GapPictureChoice() const {
  for (int i = 2; i >= 0; --i) {
    if (mnuGAPPicShow_[static_cast<size_t>(i)]->isChecked()) return static_cast<int16_t>(i);
  }
  return 0;
}

void FrmMain::SetGapPictureChoice(int16_t iIndex) {
  if (iIndex < 0 || iIndex > 2) iIndex = 0;
  for (int i = 0; i < 3; ++i) mnuGAPPicShow_[static_cast<size_t>(i)]->setChecked(i == iIndex);
}

void FrmMain::mnuGAPPicShow_Click(int16_t Index) {
  SetGapPictureChoice(Index);
  GAP_Pic(Index == 0 || Index == 1);
}

void FrmMain::GAP_Pic(bool bOn) {
  QTableWidget* G = GridGAPMore_;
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

// ---- status bar ----

void FrmMain::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(TwipsToPixels(300) + 4);
  struct PanelDef {
    const char* key;
    int width;
  };
  const PanelDef defs[] = {{"TalmekoBox", 1250}, {"Comport", 2190}, {"RekordZeit", 2190},
                           {"Modus", 2190},      {"Modus8", 1450},  {"GTime", 2190}};
  for (const PanelDef& d : defs) {
    auto* l = new QLabel(bar);
    l->setObjectName(QString::fromLatin1(d.key));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(TwipsToPixels(d.width));
    l->setFont(QFont(QStringLiteral("Arial"), 8));
    bar->addWidget(l, d.width);
  }
  // The clock panel keeps the time of day by itself.
  auto* clock = new QTimer(this);
  auto tick = [this] {
    if (QLabel* l = panel(QStringLiteral("GTime")))
      l->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
  };
  connect(clock, &QTimer::timeout, this, tick);
  clock->start(1000);
  tick();
}

namespace {
// A status-bar panel's text in its font, smaller where the panel is too narrow for it.
void FitPanelText(QLabel* l) {
  // Not shown, a panel has no width of its own yet: its showing fits it.
  if (!l->isVisible()) return;
  constexpr double kDesign = 8;
  QFont f(QStringLiteral("Arial"), kDesign);
  const QString text = l->text();
  const int room = l->contentsRect().width() - 2 * l->margin() - 2;
  const int full = QFontMetrics(f).horizontalAdvance(text);
  if (full > room) {
    // A text's width follows its size closely: start where it should just fit, and step down
    // from there (every size tried loads a font).
    double pt = std::clamp(std::floor(kDesign * std::max(room, 0) / full * 4) / 4, 4.25, 7.75);
    for (; pt > 4; pt -= 0.25) {
      f.setPointSizeF(pt);
      if (QFontMetrics(f).horizontalAdvance(text) <= room) break;
    }
  }
  if (l->font() != f) l->setFont(f);
}
}  // namespace

void FrmMain::fitStatusPanels() {
  for (QLabel* l : statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) FitPanelText(l);
}

void FrmMain::SetStatusBar() {
  const paneltexts::StatusTexts t = paneltexts::StatusBarTexts();
  auto put = [this](const char* key, const std::optional<QString>& text) {
    if (!text) return;
    if (QLabel* l = panel(QString::fromLatin1(key))) l->setText(*text);
  };
  put("TalmekoBox", t.box);
  put("Comport", t.comport);
  put("RekordZeit", t.record);
  put("Modus", t.modus);
  put("Modus8", t.modus8);
  if (t.clock) {
    if (Live().iDisplayType == 1) {
      MainModel().lblZeitMore = *t.clock;
      lblZeitMore_->setText(*t.clock);
      fitClock();
    } else {
      MainModel().lblZeit = *t.clock;
      two()->lblZeit->setText(*t.clock);
    }
  }
  if (t.powerSwitch) chkBSMaster_->setVisible(*t.powerSwitch);
  fitStatusPanels();
  if (t.failed) WriteLogFile(QStringLiteral("SetStatusBar"), err::kSubscriptOutOfRange, false);
}

// ---- two-lane screen ----

void FrmMain::showScreen(bool grid) {
  switchingScreen_ = true;
  fraMore_->setVisible(grid);
  if (!grid) two();
  twoHost_->setVisible(!grid);
  switchingScreen_ = false;
}

void FrmMain::ShowTwoLaneScreen() {
  showScreen(false);
  InitGrid();
  // Before start-up has kept the design captions (the wizard at a first start) the labels
  // still show them and must keep them.
  if (captionsSaved_) InitTwoPlayerScreen();
  initPlayer();
}

void FrmMain::SaveTwoLaneCaptions() {
  SettingsRecord& s = Live();
  captionsSaved_ = true;
  for (int i = 1; i <= 2; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (two_) {
      s.aLastLapCaption[k] = two_->lblLRunde[i]->text();
      s.aBestLapCaption[k] = two_->lblSRunde[i]->text();
      s.aTotalTimeCaption[k] = two_->lblGesZeit[i]->text();
      s.aAvgSpeedCaption[k] = two_->lblDurchSpeed[i]->text();
      s.aTopSpeedCaption[k] = two_->lblTopSpeed[i]->text();
    } else {
      // An unbuilt screen would show its design captions.
      s.aLastLapCaption[k] = TwoLaneScreen::DesignCaption("lblLRunde", i);
      s.aBestLapCaption[k] = TwoLaneScreen::DesignCaption("lblSRunde", i);
      s.aTotalTimeCaption[k] = TwoLaneScreen::DesignCaption("lblGesZeit", i);
      s.aAvgSpeedCaption[k] = TwoLaneScreen::DesignCaption("lblDurchSpeed", i);
      s.aTopSpeedCaption[k] = TwoLaneScreen::DesignCaption("lblTopSpeed", i);
    }
  }
  onTwoLane(kTwoLaneCaptionsKey, [](TwoLaneScreen& t) {
    for (int i = 1; i <= 2; ++i) {
      for (QLabel* l :
           {t.lblLRunde[i], t.lblSRunde[i], t.lblGesZeit[i], t.lblDurchSpeed[i], t.lblTopSpeed[i]})
        l->clear();
    }
  });
}

void FrmMain::setLabelColour(QLabel* l, int32_t colour) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, ToQColor(colour));
  l->setPalette(p);
}

void FrmMain::InitTwoPlayerScreen() {
  const SettingsRecord& s = Live();
  showScreen(s.iDisplayType == 1);
  for (int i = 1; i <= std::min(2, LaneCount()); ++i) {
    const size_t k = static_cast<size_t>(i);
    two()->picDriver[i]->hide();
    two()->lblLRunde[i]->setText(s.aLastLapCaption[k]);
    setLabelColour(two()->lblLRunde[i], kBlack);
    two()->lblSRunde[i]->setText(s.aBestLapCaption[k]);
    setLabelColour(two()->lblSRunde[i], kBlack);
    two()->lblGesZeit[i]->setText(s.aTotalTimeCaption[k]);
    two()->lblDurchSpeed[i]->setText(s.aAvgSpeedCaption[k]);
    setLabelColour(two()->lblDurchSpeed[i], kBlack);
    two()->lblName[i]->setText(QStringLiteral("----------"));
    two()->lblGAP[i]->setText(QStringLiteral("Rückstand (GAP): "));
    if (const auto laps = paneltexts::FreshLapsText(s.iRaceType, s.iRaceLaps))
      two()->lblRound[i]->setText(*laps);
    two()->lblPOSGAP[i]->setText(QStringLiteral("GAP"));
    two()->lblTopSpeed[i]->setText(s.aTopSpeedCaption[k]);
    two()->lblTopSpeed[i]->setVisible(s.tPitStop.bTopSpeed);
  }
}

void FrmMain::renderTwoLaneGrid(int lane) {
  QTableWidget* g = two()->Grid[lane];
  g->clearContents();
  const QStringList captions = Live().sLapListHeader.split(QLatin1Char('|'));
  g->setColumnCount(std::max<int>(1, static_cast<int>(captions.size())));
  g->setRowCount(2);
  for (int c = 0; c < captions.size(); ++c) {
    QTableWidgetItem* it = cell(g, 0, c);
    it->setText(captions[c]);
    it->setBackground(palette().color(QPalette::Button));
    it->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
  }
}

void FrmMain::InitGrid() {
  const SettingsRecord& s = Live();
  if (s.iDisplayType == 0) {
    for (int i = 1; i <= std::min(2, LaneCount()); ++i) renderTwoLaneGrid(i);
  }
  InitTimeGrid();
  TimeGridResize_Set();
}

void FrmMain::InitTimeGrid() { timeChart()->InitTimeGrid(); }
void FrmMain::TimeGridResize_Set() { timeChart()->TimeGridResize_Set(); }

void FrmMain::initPlayer() {
  if (Live().iDisplayType != 0) {
    IntGridMorePlayer();
    InitGridMorePlayerResize();
    return;
  }
  showScreen(false);
  for (int i = 1; i <= std::min(2, LaneCount()); ++i)
    two()->Cmd[i]->setText(gLanes[static_cast<size_t>(i)].sDriverName);
}

void FrmMain::renderPit(int lane) {
  const PitWidgets& w = MainModel().pit[static_cast<size_t>(lane)];
  auto frame = [](QGroupBox* f, const FrameState& st, const QString& fallback) {
    f->setTitle(st.sCaption.isEmpty() ? fallback : st.sCaption);
    f->setVisible(st.bVisible);
    // The state's colour fills the whole frame; without one it shows the page's grey.
    f->setAutoFillBackground(st.lBackColor != -1);
    if (st.lBackColor != -1) {
      QPalette p = f->palette();
      p.setColor(QPalette::Window, ToQColor(st.lBackColor));
      f->setPalette(p);
    }
  };
  frame(two()->fraBOXSTOP[lane], w.fraBOXSTOP, QStringLiteral("Boxenstopp"));
  frame(two()->fraReifen[lane], w.fraReifen, QString());
  two()->BSProBar[lane]->setValue(static_cast<int>(std::clamp<float>(w.BSProBar, 0, 100)));
  two()->ProBarReifen[lane]->setValue(std::clamp<int>(w.ProBarReifen, 0, 100));
  two()->lblReifen[lane]->setText(w.lblReifen.isEmpty() ? QStringLiteral("100") : w.lblReifen);
  // Black (0) is a colour too: the pit set-up at the start and a tyre change give it, each with
  // a colour of the tyre frame. Before that (the frame only shown) the design's yellow stays.
  if (w.ShapeReifenFill != 0 || w.fraReifen.lBackColor != -1)
    two()->ShapeReifen[lane]->setFillColor(w.ShapeReifenFill);
}

void FrmMain::DiagrammDisplay(bool bOn, bool bOFF) {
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
  if (!s.bLapChart) {
    MSChart1_->hide();
    return;
  }
  MSChart1_->show();
  MSChartIni(chart_, LaneCount(), 10, 10, s.iChartType == 9 ? 9 : 3);
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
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
  // A cancelled box or an answer that is no number keeps the scaling as it was.
  if (!a.accepted) return;
  if (const auto v = basic::CDbl(a.text)) Live().dChartMaxY = *v;
}

// ---- lap-time window ----

FrmTimeChart* FrmMain::timeChart() {
  if (!timeChart_) {
    timeChart_ = new FrmTimeChart(this);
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
  ::MSChartAddValue(chart_, iColumn, iRow, dValue, bAutoScale, vMaxY);
  if (iRow > 0 && iColumn >= 1 && iColumn <= chart_.columns)
    MSChart1_->pointChanged(chart_, iRow, iColumn);
}

namespace {
PictureLookup gNoPictures;
PictureLookup* gPictures = nullptr;

// A file that exists but does not load counts as no picture.
QPixmap LoadPicture(const QString& path, QString& kept) {
  QPixmap pm;
  if (!path.isEmpty()) pm.load(path);
  kept = pm.isNull() ? QString() : path;
  return pm;
}
}  // namespace

void SetPictureLookup(PictureLookup* p) { gPictures = p; }
PictureLookup& Pictures() { return gPictures ? *gPictures : gNoPictures; }

void FrmMain::FahrerBildZuweisung(int16_t iIndex) {
  if (iIndex < 1 || iIndex > kMaxLanes) return;
  LaneRecord& l = gLanes[static_cast<size_t>(iIndex)];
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
    black_->onSwitch = [this](bool on) { BlackScreen(on); };
  }
  return black_;
}

void FrmMain::hideGivingBackFocus(QWidget* w) {
  // The window manager would pass the focus on to any window, or to none.
  const bool hadFocus = QApplication::activeWindow() == w;
  w->hide();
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
    b->setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    b->show();
    b->raise();
    b->activateWindow();
  } else {
    hideGivingBackFocus(b);
    b->resize(1, 1);
  }
}

void FrmMain::PicPLATZGridSetzen(int16_t iRow, int16_t iCol, int16_t iPic) {
  if (iRow < 1 || iRow > kMaxLanes || iPic < 1 || iPic > kMaxLanes) return;
  if (iRow >= GridMore_->rowCount() || iCol < 0 || iCol >= GridMore_->columnCount()) return;
  const QRect cellPx = GridMore_->visualRect(GridMore_->model()->index(iRow, iCol));
  const QRect cellTwips(PixelsToTwips(cellPx.x()), PixelsToTwips(cellPx.y()),
                        PixelsToTwips(cellPx.width()), PixelsToTwips(cellPx.height()));
  const auto box =
      pictures::PlaceBox(cellTwips, isMinimized(), gLanes[static_cast<size_t>(iRow)].bInactive);
  if (!box) return;
  QLabel*& l = PicPlatz_[static_cast<size_t>(iPic)];
  if (!l) {
    l = new QLabel(GridMore_->viewport());
    l->setObjectName(QStringLiteral("PicPlatz%1").arg(iPic));
    l->setScaledContents(true);
  }
  l->setPixmap(pictures::PlacePicture(MainModel().PicPlatz[static_cast<size_t>(iPic)].iPicture));
  l->setGeometry(TwipsToPixels(box->x()), TwipsToPixels(box->y()),
                 std::max(0, TwipsToPixels(box->width())),
                 std::max(0, TwipsToPixels(box->height())));
  l->show();
  l->raise();
}

void FrmMain::PicPLATZReiheSetzen() {
  if (Live().iDisplayType != 1) return;
  for (int i = 1; i <= kMaxLanes; ++i) {
    if (PicPlatz_[static_cast<size_t>(i)] && PicPlatz_[static_cast<size_t>(i)]->isVisible()) {
      PicPLATZGridSetzen(static_cast<int16_t>(i), gGridColumns.iColLane, static_cast<int16_t>(i));
    }
  }
}

void FrmMain::ShowModeWindow() { ::ShowModeWindow(this); }
void FrmMain::ShowDebugWindow() { ::ShowDebugWindow(); }
void FrmMain::Beep() { QApplication::beep(); }

// ---- loading and closing ----

void FrmMain::MainTitel() {
  setWindowTitle(QStringLiteral("Talmeko   Version ") + ProgramVersionText());
}

void FrmMain::Form_Load() {
  SettingsRecord& s = Live();
  MainTitel();
  SetStatusBar();
  const int designW = TwipsToPixels(s.lMainDesignWidth > 0 ? s.lMainDesignWidth : 12000);
  const int designH = TwipsToPixels(s.lMainDesignHeight > 0 ? s.lMainDesignHeight : 8595);
  resize(designW, designH);
  LoadFormPosition(this);
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QSize avail = screen ? screen->availableGeometry().size() : QSize(designW, designH);
  if (avail.height() < height() || avail.width() < width()) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else if (height() < designH || width() < designW) {
    resize(designW, designH);
  }
  if (s.iDisplayType == 1) {
    ParameterLaden(false);
    IntGridMorePlayer();
  }
  resize1_->Enabled = true;
  resize1_->Adapt();
}

bool FrmMain::Form_Unload() {
  SettingsRecord& s = Live();
  // 1: never from the first start lamp until the race stops; the user is told why, so the
  // close box does not seem broken.
  if (s.bStartPhase) {
    MsgBox(QStringLiteral("Während eines Rennens kann das Programm nicht beendet werden.\r\n"
                          "Bitte zuerst das Rennen beenden (Stopp, F3)."),
           vb::Information, AppTitle());
    return false;
  }
  // 2
  if (MsgBox(QStringLiteral("Programm beenden?"), vb::YesNo | vb::Question, AppTitle()) != vb::Yes)
    return false;
  // A start that began while the question was open cancels the close: its race is not ended
  // unsaved.
  if (Live().bStartPhase) return false;
  // Competition data not saved is asked for ("Abbrechen" keeps the program open); the lanes
  // get back their drivers from before the competition, which the settings then keep.
  if (!EndCompetitionAtClose()) return false;
  hide();
  if (gTrainingMode) TraninigModusOFF();
  if (gQualifyingMode) QualiModusOFF();
  const SettingsRecord& n = Live();
  const QString file = n.sIniFile;
  const QString set = QStringLiteral("SET");
  auto write = [&](const QString& section, const QString& key, const QString& value) {
    if (!file.isEmpty()) IniWriteValue(section, key, value, file);
  };
  for (int i = 1; i <= 8; ++i)
    write(set, QStringLiteral("Spieler%1").arg(i), gLanes[static_cast<size_t>(i)].sDriverName);
  for (int i = 1; i <= LaneCount(); ++i)
    write(set, QStringLiteral("Car%1").arg(i), gLanes[static_cast<size_t>(i)].sCarName);
  write(set, QStringLiteral("StreckenRekord"), basic::NumToText(n.dTrackRecord));
  write(set, QStringLiteral("StreckenRekordName"), n.sTrackRecordHolder);
  if (!file.isEmpty()) WriteReporterSwitch(gReporterOn, file);
  write(set, QStringLiteral("HTMLDruckVorlage"), n.sPrintTemplate);
  write(set, QStringLiteral("GAPPic"), QString::number(GapPictureChoice()));
  for (int i = 1; i <= LaneCount(); ++i) {
    write(set, QStringLiteral("SpurAktiv%1").arg(i),
          MainModel().mnuAktivChecked[static_cast<size_t>(i)] ? QStringLiteral("True")
                                                              : QStringLiteral("False"));
  }
  // A minimised window is saved with its normal placement.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  SaveFormPosition(this);
  if (timeChart_) SaveFormPosition(timeChart_);
  saveGridColumnWidths();
  ParameterSpeichern();
  Live().bClosing = true;
  if (gUsbBox[1].bAlive && setBoxIdle) setBoxIdle();
  Live().iRaceMode = 0;
  hide();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != this && w->isVisible()) w->close();
  }
  if (onEnd) {
    onEnd();
  } else {
    QCoreApplication::exit(0);
  }
  return true;
}

void FrmMain::closeEvent(QCloseEvent* event) {
  if (Live().bClosing) {
    event->accept();
    return;
  }
  if (Form_Unload()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void FrmMain::SaveColumnWidths() { saveGridColumnWidths(); }

// ---- keys ----

namespace {
bool IsFunctionKey(const VirtualKey& k) {
  return k.Shift == 0 && k.KeyCode >= vk::kF1 && k.KeyCode <= vk::kF1 + 8;
}

// The widget a key reaches first: the focus widget of the key's window, else the window.
bool FirstToSeeKey(const QWidget* w) {
  const QWidget* window = w->window();
  const QWidget* focus = QApplication::focusWidget();
  return w == (focus && focus->window() == window ? focus : window);
}

// A window or control that uses a function key itself says so as Qt asks before a shortcut:
// it accepts the ShortcutOverride (the lap-time window's F9 copy, the start light's F3, the
// black screen's keys).
bool KeyClaimed(QWidget* receiver, const QKeyEvent& key) {
  QKeyEvent ask(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
  ask.ignore();
  QCoreApplication::sendEvent(receiver, &ask);
  return ask.isAccepted();
}
}  // namespace

bool FrmMain::takesKeyOf(QWidget* w, QKeyEvent* event) {
  if (w->window() == this) return isEnabled() && FirstToSeeKey(w);
  // An open menu of the program (the gap panel's picture menu, a grid's menu) has every key:
  // a function key closes it and acts, as the race must not wait for an Esc.
  if (auto* menu = qobject_cast<QMenu*>(w->window())) {
    if (!IsFunctionKey(VirtualKeyFromQt(*event))) return false;
    if (w != menu && w != menu->focusWidget()) return false;
    if (!isVisible() || !isEnabled() || Live().bStartingUp) return false;
    if (QApplication::activeModalWidget()) return false;
    while (QWidget* open = QApplication::activePopupWidget()) {
      if (!qobject_cast<QMenu*>(open)) break;
      open->close();
    }
    return true;
  }
  // F1 to F9 from the program's other non-modal windows (start light, reporter, lap-time
  // window, tool windows), wherever the focus sits: the race must not depend on it.
  if (!IsFunctionKey(VirtualKeyFromQt(*event))) return false;
  if (!isVisible() || !isEnabled() || Live().bStartingUp) return false;
  const Qt::WindowType type = w->window()->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
  // A modal window keeps the keys, as it keeps the clicks.
  if (QApplication::activeModalWidget()) return false;
  return FirstToSeeKey(w) && !KeyClaimed(w, *event);
}

bool FrmMain::handleKey(QKeyEvent* event) {
  VirtualKey k = VirtualKeyFromQt(*event);
  if (k.KeyCode == 0) return false;
  // A key the focused control does not take travels on to its parents. Where the focus moved
  // while the key's handler was busy (a box open), one of them is now first to see it: the
  // same press, known by the window system's time, does not act again.
  if (event->timestamp() != 0) {
    const LastKey now{event->timestamp(), event->key(), event->modifiers()};
    if (now.time == lastKey_.time && now.key == lastKey_.key && now.mods == lastKey_.mods)
      return false;
    lastKey_ = now;
  }
  const int16_t before = k.KeyCode;
  // A function key is the window's alone. Taken here, it travels on to no control and no
  // parent, where the focus that moved while its window was open would take it a second time.
  // Held down, it presses its button once: a repeat would close the lap-time window again.
  if (IsFunctionKey(k)) {
    if (!event->isAutoRepeat()) Form_KeyDown(k.KeyCode, k.Shift);
    return true;
  }
  Form_KeyDown(k.KeyCode, k.Shift);
  // Space became the pause key: the focused control does not see it as a click.
  return before == vk::kSpace && k.KeyCode != before;
}

bool FrmMain::applicationEvent(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // The window sees each key once, before the control that has the focus.
    auto* key = static_cast<QKeyEvent*>(event);
    if (takesKeyOf(static_cast<QWidget*>(watched), key)) return handleKey(key);
    return false;
  }
  return eventFilter(watched, event);
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fraMore_ && event->type() == QEvent::Resize && lblGraph_) {
    // The place boxes on show stay over their lanes' cells: a new size is no new roster, so
    // the sizing's hiding of them does not apply (a race would lose them until its end).
    std::array<bool, kMaxLanes + 1> placed{};
    for (int i = 1; i <= kMaxLanes; ++i) {
      const QLabel* pic = PicPlatz_[static_cast<size_t>(i)];
      placed[static_cast<size_t>(i)] = pic && !pic->isHidden();
    }
    layoutGridScreen();
    // Once the window follows its size, the lane rows share the new height.
    if (resize1_ && resize1_->Enabled && !Live().bStartingUp && GridMore_->rowCount() > 1) {
      InitGridMorePlayerResize();
      refitGapRows();
    }
    for (int i = 1; i <= kMaxLanes; ++i) {
      if (placed[static_cast<size_t>(i)]) {
        PicPLATZGridSetzen(static_cast<int16_t>(i), gGridColumns.iColLane, static_cast<int16_t>(i));
      }
    }
    return false;
  }
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
      watched->parent() == statusBar() && qobject_cast<QLabel*>(watched)) {
    FitPanelText(static_cast<QLabel*>(watched));
    return false;
  }
  if (resize1_ && watched == centralWidget() && event->type() == QEvent::Resize) {
    resize1_->Adapt();
    if (lbl0_->isVisible()) placeMessageLabel();
    return false;
  }
  if (watched == fraMore_ && event->type() == QEvent::Hide && fraMore_->isHidden() &&
      !switchingScreen_ && Live().iDisplayType == 0) {
    // The wizard and the options window fold the grid screen away when they switch to the
    // two-lane display: the two-lane screen takes its place at once, with the drivers' names.
    ShowTwoLaneScreen();
    return false;
  }
  if (GridMore_ && watched == GridMore_ && event->type() == QEvent::FocusOut) {
    GridMore_LostFocus();
    return false;
  }
  if (GridMore_ && watched == GridMore_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease)) {
    if (columnDrag(event)) return true;
    return gridMouse(event);
  }
  if (MSChart1_ && (watched == MSChart1_ || watched == MSChart1_->viewport()) &&
      event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    chartRightClick();
    return true;
  }
  if (GridGAPMore_ && watched == GridGAPMore_->viewport() &&
      event->type() == QEvent::MouseButtonPress) {
    mnuFBD_->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (watched == timeChart_ && event->type() == QEvent::WindowStateChange &&
      timeChart_->isMinimized()) {
    // Minimised, it is out of sight: F9 brings it back rather than hiding it.
    MainModel().bTimeChartVisible = false;
  }
  return QMainWindow::eventFilter(watched, event);
}
