#pragma once
// The competition window "Wettkampf Konfiguration": the participants page (participant list,
// class number, title, register choice, distribution kind) and the heat page (heat grid,
// heat buttons, class view, database buttons), one of them shown at a time.
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "core/lanelimit.h"

class OneClickGuard;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class FrmRaceConfig : public QWidget {
  Q_OBJECT
 public:
  explicit FrmRaceConfig(QWidget* parent = nullptr);

  // The handlers, as the user triggers them.
  void Form_Load();
  // False when the window is to stay open.
  bool Form_Unload();
  void InitAufteilung();
  // Both pages as a newly loaded window shows them.
  void ResetPages();
  void cmbAufteilung_Click();
  // The kind combo shows kind iKind (1..4) with its description, and it is the chosen one.
  void ShowDistributionKind(int iKind);
  void cmd_Click(int index);
  void cmdRace_Click(int index);
  void cmdRenndaten_Click(int index);
  void cmbKlasse_Click();
  void cmbKlasseAnsicht_Click();
  void CmbAuswahl_Change();
  void chkWithPic_Click();
  void txtDriver_KeyPress(int KeyAscii);
  void lstthumbs_ColumnClick();
  // The participants page's offer of the competition database's classes: asks, loads them and
  // opens the heat page on the heat to drive next.
  void cmdGespeichert_Click();
  // The offer is shown while the competition database holds classes.
  void refreshStoredOffer();

  // The heat grid's current heat (0 for none).
  int CurrentGridRow() const;
  bool ParticipantsPageShown() const;
  bool AddingMode() const;
  void ShowParticipantsPage();
  void ShowHeatPage();
  // After a heat: the back button and the class view usable again, or not while it runs.
  void SetHeatControlsEnabled(bool bOn);
  // After a heat the director starts the next one here: shown, on top and active.
  void BringToFront();

  // Participants page.
  QGroupBox* fraDriver = nullptr;
  QLineEdit* txtDriver = nullptr;
  QGroupBox* fraAuswahl = nullptr;
  QComboBox* CmbAuswahl = nullptr;
  QTreeWidget* lstthumbs = nullptr;
  QCheckBox* chkWithPic = nullptr;
  QListWidget* lstDriver = nullptr;
  QLineEdit* txtRennTitel = nullptr;
  QComboBox* cmbKlasse = nullptr;
  QGroupBox* fraAufteilung = nullptr;
  QComboBox* cmbAufteilung = nullptr;
  QLabel* lblAufteilung = nullptr;
  QPushButton* cmd[17] = {};
  QPushButton* cmdGespeichert = nullptr;

  // Heat page.
  QGroupBox* fraRace = nullptr;
  QTableWidget* sevRace = nullptr;
  QPushButton* cmdRace[kMaxLanes + 1] = {};
  QGroupBox* fraAKlasse = nullptr;
  QComboBox* cmbKlasseAnsicht = nullptr;
  QPushButton* cmdRenndaten[3] = {};

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildParticipantsPage();
  void buildHeatPage();
  void takeThumbs(bool bAll);
  // False (after a notice) when the class combo's number lies outside 0..10.
  bool takeClassText();
  // The title box shows a class's title; the class is remembered with it.
  void showClassTitle(const QString& title);
  // The box still shows, unchanged, the title of a class other than the current one.
  bool showsAnotherClassTitle() const;
  // The title "&weiter" gives the class it builds.
  QString titleForBuild() const;
  int shownTitleClass_ = 0;
  // A page that a click brought up takes no click for a moment: the second click of a quick
  // double click was aimed at the page before.
  OneClickGuard* driverGuard_ = nullptr;
  OneClickGuard* raceGuard_ = nullptr;
  // A class chosen that memory does not hold but the competition database does: its load is
  // offered (once per class and opening of the window).
  void offerStoredClass();
  QList<int> storedDeclined_;
  bool loadingClass_ = false;
  // The controls' places as designed, and the window's size they were designed for: every
  // size of the window scales them from there.
  struct DesignPlace {
    QPointer<QWidget> w;
    QRect rect;
  };
  std::vector<DesignPlace> design_;
  QSize designSize_;
  // The class whose rebuild the user agreed to at "&zurück" ("Nein"); 0 for none.
  int rebuildAgreed_ = 0;
  // The list as the last class loaded into the page filled it: a list that differs holds
  // names the user entered.
  QStringList loadedEntries_;
};

// The one competition window, made on first use.
FrmRaceConfig& frmRaceConfig();
FrmRaceConfig* ExistingRaceConfig();
// The window goes, and with it the lanes' drivers it kept.
void UnloadRaceConfig();

// The lanes' drivers as they were before the competition put its heats' participants on them:
// kept when the competition window opens (once, until given back), given back when the
// competition ends, so that every lane races and counts again under its own driver.
void KeepLaneNames();
void RestoreLaneNames();

// "&weiter" would build a class with driven heats afresh: asked first (%1 the class number, %2
// its driven heats).
extern const char* const kRebuildQuestion;
// "&weiter" after "Nein" at "&zurück" on a class with driven heats: %1 class, %2 driven heats.
extern const char* const kResetHeatsQuestion;

// After the competition the race screen is empty for the next race: the lanes' race values,
// places and lap log cleared, grid, gap panel, chart and lap-time window drawn afresh.
void ClearRaceScreenAfterCompetition();

// The notice for a class number outside 0..10.
extern const char* const kClassRangeNotice;
// "&weiter" with fewer drivers than a heat needs (%1 the least).
extern const char* const kTooFewDriversNotice;
// A stored class chosen while the list holds entered names (%1 the class, %2 its drivers).
extern const char* const kReplaceListQuestion;
// A class chosen that only the competition database holds (%1 the class, %2 its stored title,
// %3 its participants, %4 its heats, %5 the heats of them driven).
extern const char* const kLoadStoredQuestion;
extern const char* const kLoadStoredListQuestion;
