// The main window: its construction, its controls, loading and closing.
#include "screen/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "competition/service.h"
#include "core/basic.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/grouprace.h"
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
#include "screen/mainwindowshared.h"
#include "screen/modewindow.h"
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

namespace frmmain {
QColor ToQColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString FontFamily(const QString& face) {
  if (face.compare(QStringLiteral("LCDfont"), Qt::CaseInsensitive) == 0) return LcdFontFamily();
  return face;
}
}  // namespace frmmain

namespace {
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

namespace {
const QEvent::Type kDisplayRefreshEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kChartRefreshEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

void FrmMain::customEvent(QEvent* event) {
  if (event->type() == kDisplayRefreshEvent) {
    displayPosted_ = false;
    refreshDisplay();
  } else if (event->type() == kChartRefreshEvent) {
    chartPosted_ = false;
    MSChart1_->flushPoints();
  } else {
    QMainWindow::customEvent(event);
  }
}

void FrmMain::refreshLater() {
  refreshAfter(displayTimer_, displayPosted_, kDisplayRefreshEvent, kDisplayRefreshMs);
}

void FrmMain::chartLater() {
  refreshAfter(chartTimer_, chartPosted_, kChartRefreshEvent, kChartRefreshMs);
}

void FrmMain::refreshAfter(std::unique_ptr<ProgramTimer>& timer, bool& posted, QEvent::Type type,
                           int ms) {
  if (!timer) {
    // Both live as long as the window: the timer and the flag are its members.
    timer = std::make_unique<ProgramTimer>([this, &timer, &posted, type] {
      timer->setEnabled(false);
      if (posted) return;
      posted = true;
      QCoreApplication::postEvent(this, new QEvent(type), Qt::LowEventPriority);
    });
    timer->setEnabled(false);
    timer->setInterval(ms);
  }
  // A timer already counting keeps its time: laps in a row never put the refresh off.
  if (!timer->enabled()) timer->setEnabled(true);
}

void FrmMain::refreshDisplay() {
  const bool later = std::exchange(lapRedraws_, false);
  const std::vector<std::pair<int, int>> cells = std::exchange(pendingCells_, {});
  for (const auto& [row, col] : cells) renderCell(row, col);
  showPendingLaps();
  if (std::exchange(pendingBest_, false)) {
    const SettingsRecord& s = Live();
    lblRundenBestZeit_->setText(
        laptexts::RaceBestLapText(s.dRaceBestLap, s.sRaceBestLapDriver, s.sTimeFormat)
            .value_or(QStringLiteral("Bestzeit:")));
  }
  if (std::exchange(pendingGap_, false)) GAPAnzeigen();
  if (std::exchange(pendingStatus_, false)) SetStatusBar();
  lapRedraws_ = later;
}

void FrmMain::showPendingLaps() {
  const auto laps = std::exchange(pendingLaps_, {});
  for (const auto& [at, lap] : laps) {
    // A log started anew since (the next race) holds other laps.
    if (at >= LapLog().size()) continue;
    const LapLogEntry& e = LapLog()[at];
    if (e.iLane != lap.iLane || e.iLap != lap.iLap || e.crossing != lap.crossing) continue;
    timeChart()->ShowLap(e);
  }
}

void FrmMain::RefreshNow() {
  refreshDisplay();
  MSChart1_->flushPoints();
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
    connect(b, &QPushButton::clicked, this, [this, i] {
      if (i == 0 && startRefusedWithoutLapSource()) return;
      CmdF_Click(static_cast<int16_t>(i));
    });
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

namespace {
// What holds the close from the first start lamp until the race has stopped, as the director
// sees it: a time race whose clock has run out is no longer running.
QString CloseHeldBy() {
  const SettingsRecord& s = Live();
  if (s.bRaceOver) {
    return QStringLiteral(
        "Das Rennen ist zu Ende, seine Ergebnisse werden noch gespeichert.\r\n"
        "Danach kann das Programm beendet werden.");
  }
  if (s.bRaceReleased && s.iRaceType == 1 && s.dRaceElapsed >= s.dRaceDuration) {
    return QStringLiteral(
        "Die Rennzeit ist abgelaufen, das Rennen wartet noch auf die letzten Runden.\r\n"
        "Bitte warten oder das Rennen beenden (Stopp, F3).");
  }
  return QStringLiteral(
      "Während eines Rennens kann das Programm nicht beendet werden.\r\n"
      "Bitte zuerst das Rennen beenden (Stopp, F3).");
}
}  // namespace

bool FrmMain::Form_Unload() {
  SettingsRecord& s = Live();
  // 1: never from the first start lamp until the race stops; the user is told why, so the
  // close box does not seem broken. The message waits for nothing: the light goes and laps
  // count while it stands.
  if (s.bStartPhase) {
    Notice(CloseHeldBy(), vb::Information, AppTitle());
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
  // A group race not driven to its end leaves the drivers on their own lanes for the next start.
  GruppenRennenVerlassen();
  const SettingsRecord& n = Live();
  const QString file = n.sIniFile;
  const QString set = QStringLiteral("SET");
  // What cannot be written (a full disk) is kept and written again before the program ends.
  std::vector<std::array<QString, 2>> values;
  auto write = [&](const QString&, const QString& key, const QString& value) {
    values.push_back({key, value});
  };
  for (int i = 1; i <= 8; ++i)
    write(set, QStringLiteral("Spieler%1").arg(i), gLanes[static_cast<size_t>(i)].sDriverName);
  for (int i = 1; i <= LaneCount(); ++i)
    write(set, QStringLiteral("Car%1").arg(i), gLanes[static_cast<size_t>(i)].sCarName);
  write(set, QStringLiteral("StreckenRekord"), basic::NumToText(n.dTrackRecord));
  write(set, QStringLiteral("StreckenRekordName"), n.sTrackRecordHolder);
  write(set, QString(), QString());  // the reporter's switch, in its place
  write(set, QStringLiteral("HTMLDruckVorlage"), n.sPrintTemplate);
  // With no entry ticked the file keeps the number it had.
  if (GapPictureChoice() >= 0)
    write(set, QStringLiteral("GAPPic"), QString::number(GapPictureChoice()));
  for (int i = 1; i <= LaneCount(); ++i) {
    write(set, QStringLiteral("SpurAktiv%1").arg(i),
          MainModel().mnuAktivChecked[static_cast<size_t>(i)] ? QStringLiteral("True")
                                                              : QStringLiteral("False"));
  }
  if (!file.isEmpty()) {
    auto writeAll = [file, values, reporter = gReporterOn] {
      bool ok = true;
      for (const auto& [key, value] : values)
        ok = (key.isEmpty() ? WriteReporterSwitch(reporter, file)
                            : IniWriteValue(QStringLiteral("SET"), key, value, file)) &&
             ok;
      return ok;
    };
    if (!writeAll())
      KeepUnwritten(QStringLiteral("Einstellungen beim Beenden"), QStringLiteral("Einstellungen"),
                    file, writeAll);
  }
  // Nothing the program could not write yet goes without the user's word.
  if (!UnwrittenAllowClose()) {
    show();
    return false;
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
