#pragma once
// The main window frmMain: the race screen. It renders the engine-side model (race/model.h),
// which it learns of through the model listener, and is the RaceScreen the engine calls.
// The multi-lane grid GridMore shows its caption row as table row 0, so table row i is lane i.
#include <QColor>
#include <QEvent>
#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/lanelimit.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/services.h"
#include "screen/chartmodel.h"

class QAction;
class QCheckBox;
class QMenu;
class TwoLaneScreen;
class LapChartView;
class FrmTimeChart;
class FrmsAmpel;
class FrmBlack;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QScrollBar;
class ProportionalResizer;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

class FrmMain : public QMainWindow, public RaceScreen {
 public:
  explicit FrmMain(QWidget* parent = nullptr);
  ~FrmMain() override;

  // RaceScreen
  void InGrid(int16_t Index, int16_t iRound, double dTime, double dBestTime, double dGesTime,
              double& dGeschwindigKeit, bool bAnsichtAktuallisieren) override;
  void IntGridMorePlayer() override;
  void IntGridMorePlayerKeepingRace() override;
  void InitGridMorePlayerResize() override;
  void IntGridMorePlayerTank() override;
  void InitChart() override;
  void MSChartSetName_Color(int16_t iSeries, const QString& sName, int32_t lColor) override;
  bool RoundTimes(int16_t iDriver) override;
  void FahrerBildZuweisung(int16_t iIndex) override;
  void CarBildZuweisung(int16_t iIndex) override;
  void ShowModeWindow() override;
  void ShowDebugWindow() override;
  void Beep() override;
  void SaveColumnWidths() override;
  void GAPAnzeigen() override;
  void SetStatusBar() override;
  void InitGrid() override;
  void initPlayer() override;
  // The two-lane screen in place of the grid screen: lap lists, labels and drivers' names.
  void ShowTwoLaneScreen();
  void InitTwoPlayerScreen() override;
  void SetStartAmpelLOGO() override;
  void BlackScreen(bool bOn) override;
  void PicPLATZGridSetzen(int16_t iRow, int16_t iCol, int16_t iPic) override;
  void PicPLATZReiheSetzen() override;
  void SetPauseFocus() override;
  // The start-light window and the black screen, loaded at their first use.
  FrmsAmpel* frmsAmpel();
  FrmBlack* frmBlack();
  QLabel* PicPlatz(int lane) const { return PicPlatz_[static_cast<size_t>(lane)]; }

  // "Talmeko   Version 4.2.0"
  void MainTitel();
  // Loading: design size, the stored placement (maximised when the screen is smaller, never
  // below the design size), the grid screen built.
  void Form_Load();
  // The close: false when it is refused (during a start, or "Nein").
  bool Form_Unload();
  // Ends the process at the end of the close (tests replace it).
  std::function<void()> onEnd;
  // Puts the USB box into its idle mode at the close (the timing link plugs it in).
  std::function<void()> setBoxIdle;

  // Start-up: the two-lane labels' design captions into the settings record, labels emptied.
  void SaveTwoLaneCaptions();
  // Ticks entry 0..2 of the gap-picture menu without drawing (start-up).
  void SetGapPictureChoice(int16_t iIndex);
  int16_t GapPictureChoice() const;
  // Entry Index of the gap-picture menu clicked.
  void mnuGAPPicShow_Click(int16_t Index);
  // Puts the chosen pictures into the gap grid (bOn) or removes them.
  void GAP_Pic(bool bOn);
  // The display settings of the main window.
  void ParameterSpeichern();
  // Gives the lane its text colour (kind 1) or lane colour (kind 2), then paints both onto its
  // name and lane cells (a colour of 0 leaves the cells as they are) and the lane colour onto
  // its chart series.
  void MorePlayerFarbeSetzen(int16_t iSpur, int32_t vFarbe, int16_t iArt);

  // Resizing: the controls follow the window (enabled at the end of the loading); the pause
  // panel stays above the status bar. Window states 0 normal, 1 minimised, 2 maximised.
  void Form_Resize();
  ProportionalResizer& Resize1() { return *resize1_; }
  int16_t iLastWindowState() const { return iLastWindowState_; }
  int16_t WindowStateNumber() const;

  // The grid's mouse handlers and menus.
  void GridMore_MouseDown(Qt::MouseButton button, const QPoint& pos);
  void GridMore_Click();
  void GridMore_LostFocus();
  void IntMorePlayerPoPupMenue(int16_t iSpuranzahl);
  // The font dialog for a name and size (changed when a font is chosen); false when cancelled.
  bool SchriftArt(QString& vFontName, int16_t& iFontSize);
  void mnuColSchriftart_Click();
  void mnuColSchriftartDefault_Click();
  void mnuSchriftSize_Click();
  // Class 0 texts ("Texte"), 1 numbers ("Zahlen"), 2 times ("Zeiten").
  void mnuClassFont_Click(int iClass);
  void mnuFarbe_Click(int16_t Index);
  void mnuRZ_V_Click(int16_t Index);
  // -1 while a caption-row press awaits its click, then the column the column menu changes.
  std::optional<int> vFontMenuColumn() const { return vFontMenuColumn_; }
  QMenu* mnuMorePlayer() const { return mnuMorePlayer_; }
  QMenu* mnuRoundTimeV() const { return mnuRoundTimeV_; }
  QMenu* mnuCol() const { return mnuCol_; }
  QAction* mnuAktiv(int i) const { return mnuAktiv_[static_cast<size_t>(i)]; }
  QAction* mnuFarbe(int i) const { return mnuFarbe_[static_cast<size_t>(i)]; }
  QAction* mnuText() const { return mnuClassFont_[0]; }
  QAction* mnuZahlen() const { return mnuClassFont_[1]; }
  QAction* mnuZeiten() const { return mnuClassFont_[2]; }
  QAction* mnuColSchriftart() const { return mnuColSchriftart_; }
  QAction* mnuColSchriftartDefault() const { return mnuColSchriftartDefault_; }

  // The pause panel "Pause Einstellungen" and the small box that takes the focus at a pause.
  QGroupBox* fraPauseOptWindows() const { return fraPause_; }
  QCheckBox* chkPauseLight() const { return chkPauseLight_; }
  QListWidget* lstDriverStrafe() const { return lstDriverStrafe_; }
  QLineEdit* txtStrafe() const { return txtStrafe_; }
  QScrollBar* vSStrafe() const { return vSStrafe_; }
  QPushButton* cmdStrafe() const { return cmdStrafe_; }
  QLineEdit* txPauseSetFocus() const { return txPauseSetFocus_; }

  // The display settings (loaded from the per-user store once that store is wired).
  // In a group race (runs left) the lanes keep the colours their drivers brought along.
  void ParameterLaden(bool bDefault = false);
  // After a group race: the lanes' own colours back on the grid, the gap panel and the chart.
  void groupRaceColoursBack();
  // Shows or folds the gap panel and the lap chart.
  void GAPDisplay(bool bOn, bool bOFF);
  void DiagrammDisplay(bool bOn, bool bOFF);
  // Lap chart and lap-time table feeds.
  void MSChartAddValue(int16_t iColumn, int16_t iRow, double dValue, bool bAutoScale, double vMaxY);
  // A redraw without a lap of its own: the lane's points beyond its counted laps go.
  void chartKeepLaps(int16_t iColumn, int16_t iLaps);
  // The chart's points and series anew from the lap log: each lane's counted laps under the
  // name and colour of the driver on it now.
  void chartFromLapLog();
  void RundenzeitEinfuegen(int16_t iSpur, int16_t iRunde, const QString& sZeit);
  void InitTimeGrid();
  void TimeGridResize_Set() override;

  // Controls, under their design names.
  QTableWidget* GridMore() const { return GridMore_; }
  QTableWidget* GridGAPMore() const { return GridGAPMore_; }
  QWidget* fraMore() const { return fraMore_; }
  QFrame* fraGAPMore() const { return fraGAPMore_; }
  QFrame* lblGraph() const { return lblGraph_; }
  QLabel* lblRundenBestZeit() const { return lblRundenBestZeit_; }
  QLabel* lbl0() const { return lbl0_; }
  QLabel* fra0() const { return fra0_; }
  QFrame* fra3() const { return fra3_; }
  QLabel* lblZeitMore() const { return lblZeitMore_; }
  QPushButton* CmdF(int i) const { return CmdF_[static_cast<size_t>(i)]; }
  QAction* mnuFahrerBildAnzeigenGrid() const { return mnuBild_; }
  QAction* mnuFahrerBildAnzeigenGridMaximieren() const { return mnuBildMax_; }
  QAction* mnuDiagramDisplayON() const { return mnuDiagramm_; }
  QAction* mnuGAPDisplayON() const { return mnuGap_; }
  QAction* mnuSchriftSize() const { return mnuSchriftSize_; }
  QAction* mnuRZ_V(int i) const { return mnuRZ_V_[static_cast<size_t>(i)]; }
  LapChartView* MSChart1() const { return MSChart1_; }
  const ChartModel& chartModel() const { return chart_; }
  QCheckBox* chkMsChart() const { return chkMsChart_; }
  QPushButton* cmdMinChart() const { return cmdMinChart_; }
  // The lap-time window, loaded (hidden) at its first use.
  FrmTimeChart* timeChart();
  // The check box "Balken" clicked.
  void chkMsChart_Click();
  // Right mouse button on the chart.
  void chartRightClick();
  QAction* mnuGAPPicShow(int i) const { return mnuGAPPicShow_[static_cast<size_t>(i)]; }
  QMenu* mnuFBD() const { return mnuFBD_; }
  QPushButton* cmdMinGAP() const { return cmdMinGAP_; }
  QCheckBox* chkBSMaster() const { return chkBSMaster_; }
  // The two-lane screen, built at its first use: a grid-mode evening never needs it.
  TwoLaneScreen* twoLane() { return two(); }
  bool twoLaneBuilt() const { return two_ != nullptr; }
  // The position panel's name fields of both lanes.
  void SetTwoLaneNames(const QString& text);
  // A status-bar panel by its key.
  QLabel* panel(const QString& key) const;
  // The width the gap strip unfolds to, in twips (the frame's Tag).
  int gapTagTwips() const { return gapWidthTwips_; }

  // Grid geometry in twips.
  int gridHeightTwips() const;
  int headerRowTwips() const;

  // Renders one part of the model (index -1: every element).
  void render(ModelPart part, int index);

  void LapRedraws(bool bLater) override { lapRedraws_ = bLater; }
  // Draws at once whatever waits for the next refresh: the laps' grid cells, the best-lap
  // label, the gap panel, the status bar and the lap chart's points.
  void RefreshNow();
  // Periods of the refresh in milliseconds: the grid and panels, the lap chart.
  static constexpr int kDisplayRefreshMs = 40;
  static constexpr int kChartRefreshMs = 250;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  void buildControls();
  void layoutGridScreen();
  void showScreen(bool grid);
  TwoLaneScreen* two();
  // Runs at once on a built two-lane screen, else when it is built. A later call with the same
  // key replaces the waiting one: only the newest state is rendered.
  void onTwoLane(int key, std::function<void(TwoLaneScreen&)> act);
  void renderTwoLane(ModelPart part, int index);
  void buildStatusBar();
  void fitStatusPanels();
  void buildMenus();
  void buildPausePanel();
  void placeDesign();
  void renderPausePanel();
  void renderLaneMenu(int index);
  void placePausePanel();
  bool gridMouse(QEvent* event);
  void renderPit(int lane);
  void renderTwoLaneGrid(int lane);
  // The two-lane screen's lap list of `lane` anew from the lap log, newest first; a lap that
  // does not count stands without a number, with its reason.
  void twoLaneLapList(int lane);
  void gapGrid();
  void gapTwoLane();
  void setLabelColour(QLabel* l, int32_t colour);
  void placeMessageLabel();
  void renderLabel();
  void renderButtons(int index);
  void renderGridRow(int row);
  void renderCell(int row, int col);
  void setCellText(int row, int col, const QString& text);
  QTableWidgetItem* cell(QTableWidget* grid, int row, int col);
  void setCellFormat(int row, int col, const QString& family, int16_t size, int32_t fore,
                     int32_t back);
  void applyColumnWidths(const std::vector<int>& widths);
  // The grid's width over its width at the design size.
  double gridScale() const;
  void applyColumnScale();
  void shareColumnWidth();
  void saveGridColumnWidths();
  // Stored widths; a column never sized by the user takes its entry of `unstored` when given,
  // else its design width.
  std::vector<int> restoredColumnWidths(const std::vector<int>* unstored = nullptr);
  void rebuildGapGrid();
  // Whether a rebuild of the grid screen keeps what the race put on it: during a race (and
  // for the display menus' own rebuilds, also after it) while a lane has driven.
  bool keepsRaceValues() const;
  // After such a rebuild: the gap rows, the race's best lap, its lap chart and its place badges
  // shown again.
  void showRaceValues();
  // The place badges the race gave (the model's) laid over their lanes' rows; the others hidden.
  void placeBadges();
  // The gap grid's rows share its height and their fonts follow them (texts and places stay).
  // False without a place row.
  bool refitGapRows();
  // The gap strip's labels in proportion: the smaller of the frame's two ratios to the design.
  double gapLabelScale() const;
  void fitClock();
  void rebuildGapWidths();
  void cellPictures(int lane);
  // Whether the key reaching w is the main window's: its own keys where it first arrives, and
  // F1 to F9 from the program's other non-modal windows unless that window uses the key.
  bool takesKeyOf(QWidget* w, QKeyEvent* event);
  bool handleKey(QKeyEvent* event);
  // Start (F1 or its button) with no lap source in force: the director is told, no race starts.
  bool startRefusedWithoutLapSource();
  // Every event of the application, seen once per receiver: the keys, then eventFilter's work.
  // Controls that the window also filters itself see eventFilter a second time, so keys are
  // taken here only.
  bool applicationEvent(QObject* watched, QEvent* event);
  friend class ApplicationEvents;
  QObject* appEvents_ = nullptr;
  struct LastKey {
    quint64 time = 0;
    int key = 0;
    Qt::KeyboardModifiers mods;
  } lastKey_;  // the press the window took last
  // Hides a window of the race screen; the main window has the focus again when it had it.
  void hideGivingBackFocus(QWidget* w);
  int columnEdgeAt(const QPoint& pos) const;
  bool columnDrag(QEvent* event);

  QWidget* fraMore_ = nullptr;
  QTableWidget* GridMore_ = nullptr;
  QFrame* fraGAPMore_ = nullptr;
  QTableWidget* GridGAPMore_ = nullptr;
  QLabel* lblRundenBestZeit_ = nullptr;
  QFrame* lblGraph_ = nullptr;
  QLabel* lbl0_ = nullptr;
  QLabel* fra0_ = nullptr;
  QFrame* fra3_ = nullptr;
  QLabel* lblZeitMore_ = nullptr;
  std::array<QPushButton*, kFunctionButtonCount> CmdF_{};
  QAction* mnuBild_ = nullptr;
  QAction* mnuBildMax_ = nullptr;
  QAction* mnuDiagramm_ = nullptr;
  QAction* mnuGap_ = nullptr;
  QAction* mnuSchriftSize_ = nullptr;
  std::array<QAction*, 2> mnuRZ_V_{};
  std::array<QAction*, 3> mnuGAPPicShow_{};
  QMenu* mnuFBD_ = nullptr;
  QPushButton* cmdMinGAP_ = nullptr;
  QCheckBox* chkBSMaster_ = nullptr;
  TwoLaneScreen* two_ = nullptr;
  QWidget* twoHost_ = nullptr;  // the two-lane screen's place, there from the start
  std::vector<std::pair<int, std::function<void(TwoLaneScreen&)>>> pendingTwo_;
  ChartModel chart_;
  LapChartView* MSChart1_ = nullptr;
  QCheckBox* chkMsChart_ = nullptr;
  QPushButton* cmdMinChart_ = nullptr;
  FrmTimeChart* timeChart_ = nullptr;
  FrmsAmpel* ampel_ = nullptr;
  FrmBlack* black_ = nullptr;
  std::array<QLabel*, kMaxLanes + 1> PicPlatz_{};

  // The grid's own colours of each cell (the engine's colours go over them), by row and column.
  struct BaseColours {
    int32_t fore = 0x00FFFF;
    int32_t back = 0;
  };
  std::vector<std::vector<BaseColours>> base_;
  // Driver and car pictures of lanes 1..8 (PicFahrer, PicCar).
  std::array<QPixmap, kMaxLanes + 1> PicFahrer_;
  std::array<QPixmap, kMaxLanes + 1> PicCar_;
  int gapWidthTwips_ = 2505;   // width of the unfolded gap panel at the design size
  std::vector<int> colTwips_;  // the grid's column widths at the design size
  int designFrameWidth_ = 0;   // pixels of the grid screen's frame at the design size
  int designFrameHeight_ = 0;  // and its height
  bool scalingColumns_ = false;
  bool gapShown_ = true;
  bool chartShown_ = true;
  bool groupColours_ = false;  // the lanes show their group-race drivers' colours
  // The lanes' own colours (text, back) while they show their drivers': what a save stores.
  std::array<std::pair<int32_t, int32_t>, kMaxLanes + 1> laneOwnColours_{};
  bool switchingScreen_ = false;  // showScreen at work: its own hiding is no switch
  bool captionsSaved_ = false;    // SaveTwoLaneCaptions has run
  int dragColumn_ = -1;
  int dragStartX_ = 0;
  int dragStartWidth_ = 0;

  std::unique_ptr<ProportionalResizer> resize1_;

  // What the laps left to the next refresh.
  void refreshDisplay();
  void refreshLater();
  void chartLater();
  // Starts timer unless it already counts; when it fires, posts one refresh event of type.
  void refreshAfter(std::unique_ptr<ProgramTimer>& timer, bool& posted, QEvent::Type type, int ms);
  bool lapRedraws_ = false;
  std::vector<std::pair<int, int>> pendingCells_;  // grid (row, column) of the model to draw
  // Laps for the lap-time window, by their place in the log and as they stood there.
  std::vector<std::pair<size_t, LapLogEntry>> pendingLaps_;
  void showPendingLaps();
  bool pendingBest_ = false;
  bool pendingGap_ = false;
  bool pendingStatus_ = false;
  // Each timer posts its refresh behind the events already waiting (the lap frames), so the
  // drawing never holds up a frame that came before it.
  std::unique_ptr<ProgramTimer> displayTimer_;
  std::unique_ptr<ProgramTimer> chartTimer_;
  bool displayPosted_ = false;
  bool chartPosted_ = false;
  int16_t iLastWindowState_ = 0;

  QMenu* mnuMorePlayer_ = nullptr;
  QMenu* mnuRoundTimeV_ = nullptr;
  QMenu* mnuCol_ = nullptr;
  std::array<QAction*, kMaxLanes + 1> mnuAktiv_{};
  std::array<QAction*, 4> mnuFarbe_{};
  std::array<QAction*, 3> mnuClassFont_{};
  QAction* mnuColSchriftart_ = nullptr;
  QAction* mnuColSchriftartDefault_ = nullptr;
  std::optional<int> vFontMenuColumn_;
  int pressColumn_ = -1;  // the grid's current column, set by the press
  bool pressed_ = false;
  QColor colourDialogColour_{Qt::black};  // the colour dialog starts where it was left

  QGroupBox* fraPause_ = nullptr;
  QCheckBox* chkPauseLight_ = nullptr;
  QListWidget* lstDriverStrafe_ = nullptr;
  QLineEdit* txtStrafe_ = nullptr;
  QScrollBar* vSStrafe_ = nullptr;
  QPushButton* cmdStrafe_ = nullptr;
  QLineEdit* txPauseSetFocus_ = nullptr;
};
