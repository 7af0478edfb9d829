#pragma once
// The competition results window "Wettkampf Übersicht": the ranking, every participant's lap
// times over the finished heats, and the heats' total times by lane, rebuilt from the current
// class by NewFillRace.
#include <QWidget>

#include "competition/heats.h"

class CertificatePanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QLabel;
class QTabWidget;
class ResultGrid;

class FrmRace : public QWidget {
  Q_OBJECT
 public:
  explicit FrmRace(QWidget* parent = nullptr);

  void Form_Load();
  // False when the window is to stay open (while a competition runs).
  bool Form_Unload();
  void NewFillRace();
  void InitRace();
  void InitAllRace();
  void InitRaceTime();
  void ShowFooter_sevAllRace();
  void chkSpurFarbe_Click();
  // The lap-time correction panel.
  void sevRaceZeiten_DblClick(int r, int c);
  void InitModRunden(int iRennen, int iSpur);
  void ShowFooter_sevModRounds();
  void cmdTabMod_Click(int index);
  // A typed lap that is no time, or none a lap can take, goes back to the cell's last time,
  // and the user is told the range.
  void refuseTypedLap(int row);
  // The bottom bar: 2 "Export", 3 "Konfiguration".
  void cmd_Click(int index);

  QTabWidget* SSTab1 = nullptr;
  ResultGrid* sevRaceRangList = nullptr;
  ResultGrid* sevAllRace = nullptr;
  ResultGrid* sevRaceZeiten = nullptr;
  QCheckBox* chkSpurFarbe = nullptr;
  QLabel* lblHinweis = nullptr;
  QGroupBox* fraMoD = nullptr;
  // The panel's caption as written, the driver's name as typed (the frame shows it escaped).
  QString modCaption_;
  QLabel* lblRennen = nullptr;
  QLabel* lblSpur = nullptr;
  ResultGrid* sevModRounds = nullptr;
  QPushButton* cmdTabMod[4] = {};
  CertificatePanel* fraUrkunden = nullptr;
  QPushButton* cmdKonfiguration = nullptr;
  QComboBox* cmbExport = nullptr;
  QPushButton* cmdExport = nullptr;
  // The block above an exported page's table.
  QString sHtmlHeader;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // While code fills the correction grid its change notifications are not the user's.
  struct Filling {
    explicit Filling(bool& flag) : flag_(flag) { flag_ = true; }
    ~Filling() { flag_ = false; }
    bool& flag_;
  };
  bool filling_ = false;
};

// The one results window, loaded (hidden) on first use.
FrmRace& frmRace();
FrmRace* ExistingRace();
void UnloadRace();

// The heat engine with the results window's procedures.
class CompetitionResults : public CompetitionHeats {
 public:
  void NewFillRace() override;
  void ShowResults() override;
  void RaiseResults() override;
  void CloseResults() override;
};
CompetitionResults& CompetitionResultsEngine();

// A typed lap time refused: %1 the text, %2 and %3 the range in seconds.
extern const char* const kLapTimeRefused;

// A time as the result grids show it: rounded to 3 decimals, in the time format.
QString ResultTime(double t);
// A total as the ranking shows it ("1:05,295 min:sec."), rounded as its laps are, so that a
// total of one lap shows that lap.
QString ResultTotal(double t);
// A participant's best lap; empty when he has none.
QString ResultBestLap(double t);
