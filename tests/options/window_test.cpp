// The options window: opening, check-box reactions, sounds, logo, power test and keys.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "core/hardware.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "options/optionswindow.h"
#include "race/model.h"
#include "race/state.h"
#include "records/finishedrace.h"
#include "tests/options/optionstest.h"

namespace {

class OptionsWindowTest : public OptionsTest {
 protected:
  std::unique_ptr<FrmOpt> open() {
    fakes.log.clear();
    return std::make_unique<FrmOpt>();
  }
};

}  // namespace

TEST_F(OptionsWindowTest, OpeningCases) {
  struct Row {
    int lanes, display, mode;
    bool alive, ready;
    int lanesAfter, displayAfter, modeAfter;
    bool tableDisabled, powerPage;
  };
  const Row rows[] = {
      {4, 0, 0, false, false, 4, 1, 0, true, false},   // four lanes: table forced
      {1, 0, 0, false, false, 2, 0, 0, false, false},  // two-lane screen: two lanes
      {2, 0, 10, false, true, 2, 0, 3, false, true},   // box silent: mode 3
      {4, 1, 10, false, true, 4, 1, 3, true, false},   // silent box, four lanes: no power page
      {2, 0, 3, true, true, 2, 0, 10, false, true},    // box answers: mode 10
      {2, 0, 1, false, true, 2, 0, 1, false, true},    // mode 1: page, initial texts
  };
  for (const Row& r : rows) {
    s().iLaneCount = static_cast<int16_t>(r.lanes);
    s().iDisplayType = static_cast<int16_t>(r.display);
    s().iComPort2Mode = static_cast<int16_t>(r.mode);
    s().bComPort2Ready = r.ready;
    gUsbBox[1].bAlive = r.alive;
    s().tTrackPower.iStutterTime = 450;
    s().iPauseDelay = 3;
    auto w = open();
    SCOPED_TRACE(testing::Message() << r.lanes << "/" << r.display << "/" << r.mode);
    EXPECT_EQ(s().iLaneCount, r.lanesAfter);
    EXPECT_EQ(s().iDisplayType, r.displayAfter);
    EXPECT_EQ(s().iComPort2Mode, r.modeAfter);
    EXPECT_EQ(w->chk[6]->isChecked(), r.displayAfter == 1);
    EXPECT_EQ(!w->chk[6]->isEnabled(), r.tableDisabled);
    // Only a table that was not the display before is built; one on screen keeps its figures.
    EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayer")), 0);
    EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayerKeepingRace")),
              r.display == 0 && r.displayAfter == 1 ? 1 : 0);
    EXPECT_TRUE(fakes.log.has(
        QStringLiteral("ShowMultiLaneFrame(%1)").arg(r.displayAfter == 1 ? "true" : "false")));
    EXPECT_EQ(w->opt[4]->isEnabled(), r.powerPage);
    const bool filled = r.mode == 3 || r.mode == 10;
    // The boxes show the stored values in every mode, so that F10 cannot put the initial
    // texts in their place; the switch and its check boxes only with track power on.
    EXPECT_EQ(w->txt[18]->text(), QStringLiteral("450"));
    EXPECT_EQ(w->chk[10]->isChecked(), filled);
    EXPECT_EQ(w->txt[20]->text(), QStringLiteral("3"));
  }
}

TEST_F(OptionsWindowTest, OpeningPagesTimeRaceSoundsAndNetwork) {
  s().iControlUnitKind = 1;
  s().tPitStop.bPitStopHardware = true;
  gControlUnit[1].bPositionTower = true;
  gControlUnit[1].bTankReset = true;
  s().iRaceType = 1;
  s().dRaceDuration = 90;
  s().bEndAtFirstFinish = true;
  s().iComPort = -2;
  s().aSounds[0].sDescription.clear();
  s().aSounds[1].sDescription = QStringLiteral("Spur/ID 1 Durchfahrt");
  gReporterCharacterFile = QStringLiteral("fehlt.acs");
  const QString programFolder = ProgramFolder();
  SetProgramFolder(tempPath(QStringLiteral("leer")));
  auto w = open();
  SetProgramFolder(programFolder);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Optionen"));
  EXPECT_TRUE(w->chk[18]->isChecked());
  EXPECT_FALSE(w->chk[19]->isChecked());
  EXPECT_FALSE(gControlUnit[1].bTankReset);
  EXPECT_TRUE(gControlUnit[1].bPositionTower);
  EXPECT_FALSE(w->opt[3]->isEnabled());
  EXPECT_TRUE(w->opt[5]->isEnabled());
  EXPECT_EQ(w->opt[0]->text(), QStringLiteral("RENNEN"));
  EXPECT_EQ(w->txt[5]->text(), QStringLiteral("1,5"));
  EXPECT_FALSE(w->chk[8]->isEnabled());
  EXPECT_TRUE(w->chk[8]->isChecked());
  EXPECT_EQ(w->cmbAudio->count(), 21);
  EXPECT_EQ(w->cmbAudio->itemText(0), QStringLiteral("-------------------------"));
  EXPECT_EQ(w->cmbAudio->currentText(), QStringLiteral("Spur/ID 1 Durchfahrt"));
  EXPECT_EQ(w->cmbAgent->count(), 0);
  EXPECT_EQ(w->cmbAgent->currentText(), QStringLiteral("fehlt.acs"));
  EXPECT_FALSE(w->cmd[1]->isEnabled());
  QTest::keyClick(w->txt[1], Qt::Key_F11);
  EXPECT_TRUE(fakes.log.has(QStringLiteral("ShowWizard()")));
  w.release();  // deleteLater owns it now
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  s().iControlUnitKind = 0;
  gControlUnit[1].iTankSliderValue = 5;
  auto w2 = open();
  EXPECT_TRUE(w2->opt[5]->isHidden());
  EXPECT_EQ(gControlUnit[1].iTankSliderValue, 0);
}

TEST_F(OptionsWindowTest, CheckBoxReactions) {
  s().iControlUnitKind = 1;
  auto w = open();
  w->chk[19]->setChecked(true);
  w->chk[18]->setChecked(true);
  EXPECT_TRUE(gControlUnit[1].bPositionTower);
  EXPECT_FALSE(gControlUnit[1].bTankReset);
  EXPECT_FALSE(w->chk[19]->isChecked());
  w->chk[19]->setChecked(true);
  EXPECT_FALSE(w->chk[18]->isChecked());
  EXPECT_FALSE(gControlUnit[1].bPositionTower);

  gUsbBox[1].bAlive = true;
  w->chk[10]->setChecked(true);
  EXPECT_EQ(s().iComPort2Mode, 10);
  w->chk[10]->setChecked(false);
  EXPECT_EQ(s().iComPort2Mode, 0);

  gReporterOn = true;
  w->chk[7]->setChecked(true);
  w->chk[7]->setChecked(false);
  EXPECT_FALSE(gReporterOn);
  EXPECT_TRUE(w->cmbAgent->currentText().isEmpty());

  // The box's time is taken at once, but only one that F10 would take too.
  s().tTrackPower.lFinishPowerOffTime = 5;
  w->txt[16]->setText(QStringLiteral("61"));
  w->chk[13]->setChecked(true);
  EXPECT_TRUE(s().tTrackPower.bPowerOffAtFinish);
  EXPECT_EQ(s().tTrackPower.lFinishPowerOffTime, 5);
  w->chk[13]->setChecked(false);
  w->txt[16]->setText(QStringLiteral("7"));
  w->chk[13]->setChecked(true);
  EXPECT_EQ(s().tTrackPower.lFinishPowerOffTime, 7);

  const bool before = s().bEndAtFirstFinish;
  w->chk[8]->setChecked(!w->chk[8]->isChecked());
  EXPECT_EQ(s().bEndAtFirstFinish, before);
}

TEST_F(OptionsWindowTest, PrintQuestionOnceThenF10AndPrintout) {
  auto* w = new FrmOpt;
  QPointer<FrmOpt> alive(w);
  w->chk[4]->setChecked(true);  // no lane above one lap: nothing asked
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(s().bPrintAtRaceEnd);
  w->chk[4]->setChecked(false);
  lane(1).iLaps = 2;
  lane(2).iLaps = 3;
  prompts->answer(vb::Yes);
  prompts->answer(vb::OK);
  w->chk[4]->setChecked(true);
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[0].text,
            QStringLiteral("Dialog zum Drucken von Renndaten öffnen?\r\n"));
  EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("Druckfenster"));
  EXPECT_EQ(
      prompts->asked()[1].text,
      QStringLiteral("Optionsfenster wird geschlossen und die Einstellungen werden gespeichert!"));
  EXPECT_TRUE(fakes.log.has(QStringLiteral("ShowPrintout()")));
  EXPECT_GE(fakes.log.count(QStringLiteral("ClearPrintoutNoShow")), 1);
  EXPECT_TRUE(iniBytes().contains("HTMLDruckAktiv=True"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// After a group race's last run the lanes stand at 0 laps, but the run kept is there to print:
// ticking the print option offers it.
TEST_F(OptionsWindowTest, PrintQuestionAfterAGroupRacesLastRun) {
  lane(1).iLaps = 2;
  KeepFinishedRace();
  lane(1).iLaps = 0;  // the group race's reset
  auto* w = new FrmOpt;
  prompts->answer(vb::No);
  w->chk[4]->setChecked(true);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("Druckfenster"));
  ForgetFinishedRace();
  delete w;
}

// Whether a file dialog with this filter lists the file: "Name (pattern pattern)" gives the
// patterns in brackets; any other text is taken as patterns split at blanks.
bool FilterLists(const QString& filter, const QString& file) {
  static const QRegularExpression named(QStringLiteral("^[^()]*\\(([^()]*)\\)$"));
  const QRegularExpressionMatch m = named.match(filter);
  const QString patterns = m.hasMatch() ? m.captured(1) : filter;
  return QDir::match(patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts), file);
}

TEST_F(OptionsWindowTest, SoundChoosePlayResetAndLogo) {
  s().aSounds[0].sFile = QString();
  auto w = open();
  prompts->answerText(QStringLiteral("/x/neu.wav"));
  w->ChooseSound();  // no row chosen after opening: entry 1
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("WAV Datei wählen"));
  // Started in the data folder, as the name lists are, not wherever the program was started.
  EXPECT_EQ(prompts->asked()[0].folder, s().sDataFolder);
  EXPECT_FALSE(s().sDataFolder.isEmpty());
  EXPECT_TRUE(FilterLists(prompts->asked()[0].filter, QStringLiteral("start.wav")));
  EXPECT_FALSE(FilterLists(prompts->asked()[0].filter, QStringLiteral("start.mp3")));
  EXPECT_EQ(s().aSounds[1].sFile, QStringLiteral("/x/neu.wav"));
  EXPECT_EQ(w->lblSoundFile->text(), QStringLiteral("/x/neu.wav"));
  s().bSoundOn = false;
  w->PlayChosenSound();
  EXPECT_EQ(sound->played, QStringList{QStringLiteral("/x/neu.wav")});

  emit w->cmbAudio->activated(0);  // the separator row
  prompts->answerText(QStringLiteral("/x/null.wav"));
  w->ChooseSound();
  EXPECT_EQ(s().aSounds[0].sFile, QStringLiteral("/x/null.wav"));
  EXPECT_EQ(s().aSounds[1].sFile, QStringLiteral("/x/neu.wav"));

  w->cmbAudio->lineEdit()->setText(QString());
  emit w->cmbAudio->lineEdit()->textEdited(QStringLiteral("abc"));
  EXPECT_EQ(w->AudioNummer(), 1);
  prompts->answer(vb::Yes);
  w->ResetSounds();
  EXPECT_EQ(prompts->asked().back().style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_EQ(s().aSounds[1].sFile, s().aSounds[1].sDefaultFile);

  prompts->answerText(tempPath(QStringLiteral("fehlt.jpg")));
  s().sStartLightLogo = QStringLiteral("alt.jpg");
  w->ChooseLogo();
  EXPECT_TRUE(s().sStartLightLogo.isEmpty());
  EXPECT_EQ(prompts->asked().back().title, QStringLiteral("JPG Datei wählen"));
  EXPECT_EQ(prompts->asked().back().folder, s().sDataFolder);
  EXPECT_TRUE(FilterLists(prompts->asked().back().filter, QStringLiteral("logo.jpg")));
}

// Opened over a main window that stands anywhere, it comes up in the middle of the screen once;
// later it stays where it was moved.
TEST_F(OptionsWindowTest, FirstShownInTheMiddleOfTheScreen) {
  QWidget main;
  main.setGeometry(10, 10, 300, 200);
  main.show();
  FrmOpt w(&main);
  w.show();
  const QRect area = w.screen()->availableGeometry();
  EXPECT_LE((w.frameGeometry().center() - area.center()).manhattanLength(), 2)
      << w.frameGeometry().center().x() << "," << w.frameGeometry().center().y();
  w.hide();
  w.move(area.topLeft() + QPoint(5, 5));
  w.show();
  EXPECT_EQ(w.pos(), area.topLeft() + QPoint(5, 5));
}

// Values written by hand with a point show as the numbers they are.
TEST_F(OptionsWindowTest, HandWrittenPointNumbersShowAsWritten) {
  writeIni("[BAHNSTROM]\r\nTaktFaktor=0.5\r\nTankGrenze=12.5\r\n");
  ReadTrackPowerSettings();
  s().iComPort2Mode = kPort2PowerLines;  // the track-power page shows its values
  auto w = open();
  EXPECT_EQ(w->txt[17]->text(), QStringLiteral("0,5"));
  EXPECT_DOUBLE_EQ(s().tTrackPower.dStutterFactor, 0.5);
  EXPECT_EQ(w->txt[13]->text(), QStringLiteral("12,5"));
  EXPECT_DOUBLE_EQ(s().tTrackPower.dTankLimit, 12.5);
}

TEST_F(OptionsWindowTest, PowerTestStartsAndStopsEveryLane) {
  s().iLaneCount = 4;
  s().iDisplayType = 1;
  auto w = open();
  w->show();
  w->txt[18]->setText(QStringLiteral("70000"));
  w->txt[17]->setText(QStringLiteral("0,5"));
  w->chkTestBSBahnStrom->setChecked(true);
  EXPECT_EQ(w->txt[18]->text(), QStringLiteral("300"));
  EXPECT_DOUBLE_EQ(s().tTrackPower.dStutterFactor, 0.5);
  for (int lane = 1; lane <= 4; ++lane)
    EXPECT_TRUE(fakes.log.has(QStringLiteral("InitTimerBahnStrom(%1,true,300)").arg(lane)));
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(w->chkTestBSBahnStrom, &out);
  EXPECT_EQ(fakes.log.count(QStringLiteral("InitTimerBahnStrom")), 8);
  EXPECT_TRUE(w->chkTestBSBahnStrom->isChecked());
  w->close();
  EXPECT_EQ(fakes.log.count(QStringLiteral("InitTimerBahnStrom")), 12);
  w.release();  // deleteLater owns it now
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Track power off (no switching port): F10 keeps the stored track-power values instead of
// writing the window's initial texts over them.
TEST_F(OptionsWindowTest, F10WithTrackPowerOffKeepsTheStoredPowerValues) {
  s().iComPort2Mode = kPort2None;
  TrackPowerSettingsRecord& tp = s().tTrackPower;
  tp.dStutterFactor = 0.5;
  tp.lFinishPowerOffTime = 2;
  tp.iFalseStartPowerOffTime = 7;
  tp.dTankLimit = 12;
  tp.dTyreLimit = 20;
  tp.iStutterTime = 450;
  auto w = open();
  QTest::keyClick(w->txt[1], Qt::Key_F10);
  EXPECT_DOUBLE_EQ(tp.dStutterFactor, 0.5);
  EXPECT_EQ(tp.lFinishPowerOffTime, 2);
  EXPECT_EQ(tp.iFalseStartPowerOffTime, 7);
  EXPECT_DOUBLE_EQ(tp.dTankLimit, 12);
  EXPECT_DOUBLE_EQ(tp.dTyreLimit, 20);
  EXPECT_EQ(tp.iStutterTime, 450);
  EXPECT_TRUE(iniBytes().contains("ZielZeit=2")) << iniBytes().toStdString();
  w.release();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OptionsWindowTest, KeysAndNumberBoxes) {
  auto w = open();
  w->txt[1]->setText(QStringLiteral("12"));
  QTest::keyClick(w->txt[1], Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(iniBytes().isEmpty());
  QTest::keyClicks(w->txt[1], QStringLiteral("a3,b"));
  EXPECT_EQ(w->txt[1]->text(), QStringLiteral("123,"));
  QTest::keyClick(w->txt[1], Qt::Key_Backspace);
  EXPECT_EQ(w->txt[1]->text(), QStringLiteral("123"));
  QTest::keyClick(w->txt[1], Qt::Key_F10);
  EXPECT_EQ(s().iRaceLaps, 123);
  EXPECT_TRUE(iniBytes().contains("RundenAnzahl=123"));
  w.release();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// The options window shown with every page reachable, as a user has it.
class OptionsKeysTest : public OptionsWindowTest {
 protected:
  void SetUp() override {
    OptionsWindowTest::SetUp();
    s().tPitStop.bPitStopHardware = true;
    s().bComPort2Ready = true;
    s().iComPort2Mode = kPort2PowerLines;
    s().iLaneCount = 2;
    s().iDisplayType = 0;
    s().iScale = 32;
    s().dRaceDuration = 180;
    s().tPitStop.dTyreChangeRate = 25;
  }
  void TearDown() override {
    if (win) win->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OptionsWindowTest::TearDown();
  }
  FrmOpt& show() {
    if (win) win->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.log.clear();
    win = new FrmOpt;
    win->show();
    return *win;
  }
  // Ctrl+A, then the keys: what was in the box is typed over.
  static void typeOver(QLineEdit* box, const QString& keys) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (keys.isEmpty())
      QTest::keyClick(box, Qt::Key_Backspace);
    else
      QTest::keyClicks(box, keys);
  }
  bool gone() const { return !win || !win->isVisible(); }
  // A click on a radio button's round mark, where a user clicks.
  static void clickMark(QRadioButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
  }

  QPointer<FrmOpt> win;
};

}  // namespace

// Every number box: a value outside its range (or no number) is refused with a message that
// names the box and its range; the window stays on that page with the box focused and its
// text selected, and nothing is applied or saved. A value inside the range is then taken.
TEST_F(OptionsKeysTest, EveryNumberBoxRefusesWhatItCannotTake) {
  struct Row {
    int box, page;
    const char* keys;      // typed over the box
    const char* shown;     // what the box then holds
    const char* message;   // the whole message
    const char* good;      // typed over the box next
    double (*read)();
    double expected;
  };
  const Row rows[] = {
      {1, 0, "0", "0", "„0“ ist für „Rundenanzahl“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 1 bis 9999 eingeben.",
       "25", [] { return double(Live().iRaceLaps); }, 25},
      {5, 0, "0", "0", "„0“ ist für „Zeitrennen [min.]“ kein gültiger Wert.\r\nBitte eine Zahl von 0,1 bis 999 eingeben.",
       "1,5", [] { return Live().dRaceDuration; }, 90},
      {0, 1, "0", "0", "„0“ ist für „Auto Maßstab 1:“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 1 bis 1000 eingeben.",
       "24", [] { return double(Live().iScale); }, 24},
      {2, 1, "x,y", ",", "„,“ ist für „Streckenlänge [m]“ kein gültiger Wert.\r\nBitte eine Zahl von 0,1 bis 1000 eingeben.",
       "6.2", [] { return Live().dTrackLength; }, 6.2},
      {7, 1, "-5", "-5", "„-5“ ist für „Sperrzeit [sec]“ kein gültiger Wert.\r\nBitte eine Zahl von 0 bis 60 eingeben.",
       "0,05", [] { return Live().dDeadTime; }, 0.05},
      {9, 3, "101", "101", "„101“ ist für „Tankgeschwindigkeit [%/sec.]“ kein gültiger Wert.\r\nBitte eine Zahl von 0,1 bis 100 eingeben.",
       "12,5", [] { return Live().tPitStop.dRefuelRate; }, 12.5},
      {11, 3, "0", "0", "„0“ ist für „Reifenwechsel [%/sec.]“ kein gültiger Wert.\r\nBitte eine Zahl von 0,1 bis 100 eingeben.",
       "30", [] { return Live().tPitStop.dTyreChangeRate; }, 30},
      {8, 3, "2,5", "2,5", "„2,5“ ist für „Ø Boxenstoppanzahl“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 0 bis 99 eingeben.",
       "3", [] { return double(Live().tPitStop.lPitStopCount); }, 3},
      {10, 3, "61", "61", "„61“ ist für „Boxenstandzeit [sec.]“ kein gültiger Wert.\r\nBitte eine Zahl von 0 bis 60 eingeben.",
       "60", [] { return Live().tPitStop.dPitStandTime; }, 60},
      {12, 3, "1.2.3", "1.2.3", "„1.2.3“ ist für „Rundenzeitvorgabe [sec.]“ kein gültiger Wert.\r\nBitte eine Zahl von 0 bis 999 eingeben.",
       "0", [] { return Live().tPitStop.dRefLapPreset; }, 0},
      {19, 3, "", "", "Für „Abstand der Sensoren [mm]“ fehlt ein Wert.\r\nBitte eine Zahl von 1 bis 10000 eingeben.",
       "380", [] { return Live().tPitStop.dTopSpeedDistance; }, 380},
      {15, 4, "61", "61", "„61“ ist für „Fehlstart, Bestrafzeit [sec.]“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 0 bis 60 eingeben.",
       "0", [] { return double(Live().tTrackPower.iFalseStartPowerOffTime); }, 0},
      {20, 4, "100", "100", "„100“ ist für „Nachlaufzeit [sec.]“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 0 bis 99 eingeben.",
       "0", [] { return double(Live().iPauseDelay); }, 0},
      {16, 4, "61", "61", "„61“ ist für „Rennende, Wiedereinschaltzeit [sec.]“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 0 bis 60 eingeben.",
       "60", [] { return double(Live().tTrackPower.lFinishPowerOffTime); }, 60},
      {13, 4, "101", "101", "„101“ ist für „Grenzen: Tank [%]“ kein gültiger Wert.\r\nBitte eine Zahl von 0 bis 100 eingeben.",
       "0", [] { return Live().tTrackPower.dTankLimit; }, 0},
      {14, 4, "-1", "-1", "„-1“ ist für „Reifen [%]“ kein gültiger Wert.\r\nBitte eine Zahl von 0 bis 100 eingeben.",
       "100", [] { return Live().tTrackPower.dTyreLimit; }, 100},
      {18, 4, "60001", "60001", "„60001“ ist für „Dauer [msec.]“ kein gültiger Wert.\r\nBitte eine ganze Zahl von 0 bis 60000 eingeben.",
       "45000", [] { return double(Live().tTrackPower.iStutterTime); }, 45000},
      {17, 4, "11", "11", "„11“ ist für „Faktor“ kein gültiger Wert.\r\nBitte eine Zahl von 0,1 bis 10 eingeben.",
       "0,5", [] { return Live().tTrackPower.dStutterFactor; }, 0.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "txt(" << r.box << ") " << r.keys);
    FrmOpt& w = show();
    const double before = r.read();
    QTest::mouseClick(w.opt[r.page], Qt::LeftButton);
    ASSERT_EQ(w.pages->currentIndex(), r.page);
    QLineEdit* box = w.txt[r.box];
    typeOver(box, QString::fromUtf8(r.keys));
    EXPECT_EQ(box->text(), QString::fromUtf8(r.shown));
    QTest::mouseClick(w.opt[0], Qt::LeftButton);  // the box's page is left before F10
    prompts->clear();
    QTest::keyClick(w.cmd[0], Qt::Key_F10);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text, QString::fromUtf8(r.message));
    EXPECT_EQ(prompts->asked()[0].style, vb::OKOnly | vb::Exclamation);
    ASSERT_FALSE(gone());
    EXPECT_EQ(w.pages->currentIndex(), r.page);
    EXPECT_TRUE(w.opt[r.page]->isChecked());
    EXPECT_EQ(w.focusWidget(), box);
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_DOUBLE_EQ(r.read(), before);
    EXPECT_TRUE(iniBytes().isEmpty());

    typeOver(box, QString::fromUtf8(r.good));
    QTest::keyClick(box, Qt::Key_F10);
    EXPECT_TRUE(gone());
    EXPECT_DOUBLE_EQ(r.read(), r.expected);
    EXPECT_FALSE(iniBytes().isEmpty());
    QFile::remove(Live().sIniFile);
  }
}

// A click on the race kind already selected keeps it; F10 saves the kind shown. A kind the
// window cannot show (a hand-edited file) shows and saves the lap race.
TEST_F(OptionsKeysTest, RaceKindStaysAsChosen) {
  for (int kind : {0, 1, 7}) {
    SCOPED_TRACE(kind);
    s().iRaceType = static_cast<int16_t>(kind);
    FrmOpt& w = show();
    const int shown = kind == 1 ? 1 : 0;
    clickMark(w.optModus[shown]);
    QTest::keyClick(w.optModus[shown], Qt::Key_Space);
    EXPECT_TRUE(w.optModus[shown]->isChecked());
    EXPECT_FALSE(w.optModus[1 - shown]->isChecked());
    QTest::keyClick(w.txt[1], Qt::Key_F10);
    EXPECT_EQ(s().iRaceType, shown);
    EXPECT_TRUE(iniBytes().contains(QStringLiteral("RennModus=%1\r\n").arg(shown).toLatin1()));
  }
  // The other kind is still one click away.
  s().iRaceType = 0;
  FrmOpt& w = show();
  clickMark(w.optModus[1]);
  EXPECT_FALSE(w.optModus[0]->isChecked());
  EXPECT_TRUE(w.chk[9]->isEnabled());
  QTest::keyClick(w.txt[1], Qt::Key_F10);
  EXPECT_EQ(s().iRaceType, 1);
}

// A stored race time that is no whole number of minutes shows readably, whole in its box, and
// F10 with nothing touched writes it back unchanged.
TEST_F(OptionsKeysTest, StoredRaceTimeShowsInMinutesAndStaysUnchanged) {
  s().iRaceType = 1;
  s().dRaceDuration = 90.5;
  FrmOpt& w = show();
  QLineEdit* box = w.txt[5];
  EXPECT_EQ(box->text(), QStringLiteral("1,508"));
  EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()) + 8, box->width());
  QTest::keyClick(w.txt[1], Qt::Key_F10);
  EXPECT_EQ(s().dRaceDuration, 90.5);
  EXPECT_TRUE(iniBytes().contains("RennZeit=90,5\r\n")) << iniBytes().constData();
}

// Values typed but not taken are never dropped without a question: Esc, the close box and F11
// ask; "Abbrechen" stays, "Nein" drops them, "Ja" takes and saves them. Without typed values
// Esc simply closes.
TEST_F(OptionsKeysTest, LeavingWithTypedValuesAsksFirst) {
  const QString question = QStringLiteral(
      "Die geänderten Werte wurden noch nicht übernommen.\r\n"
      "Sollen sie übernommen und gespeichert werden?");
  s().iRaceLaps = 10;

  FrmOpt* w = &show();
  QTest::keyClick(w->txt[1], Qt::Key_Escape);
  EXPECT_TRUE(gone());
  EXPECT_TRUE(prompts->asked().empty());

  struct Row {
    const char* how;
    int answer;
    bool stays, taken, wizard;
  };
  const Row rows[] = {
      {"Esc", vb::Cancel, true, false, false},   {"Esc", vb::No, false, false, false},
      {"close", vb::Cancel, true, false, false}, {"close", vb::Yes, false, true, false},
      {"F11", vb::Cancel, true, false, false},   {"F11", vb::No, false, false, true},
      {"F11", vb::Yes, false, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.how << " " << r.answer);
    s().iRaceLaps = 10;
    QFile::remove(Live().sIniFile);
    w = &show();
    typeOver(w->txt[1], QStringLiteral("33"));
    prompts->clear();
    prompts->answer(r.answer);
    const QString how = QString::fromLatin1(r.how);
    if (how == QLatin1String("Esc"))
      QTest::keyClick(w->txt[1], Qt::Key_Escape);
    else if (how == QLatin1String("close"))
      w->close();
    else
      QTest::keyClick(w->txt[1], Qt::Key_F11);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text, question);
    EXPECT_EQ(prompts->asked()[0].style, vb::YesNoCancel | vb::Question);
    EXPECT_EQ(gone(), !r.stays);
    if (r.stays) {
      EXPECT_EQ(w->txt[1]->text(), QStringLiteral("33"));
    }
    EXPECT_EQ(s().iRaceLaps, r.taken ? 33 : 10);
    EXPECT_EQ(iniBytes().contains("RundenAnzahl=33"), r.taken);
    EXPECT_EQ(fakes.log.has(QStringLiteral("ShowWizard()")), r.wizard);
  }

  // "Ja" with a value the window refuses: the message, and the window stays.
  w = &show();
  typeOver(w->txt[7], QStringLiteral("-5"));
  prompts->clear();
  prompts->answer(vb::Yes);
  QTest::keyClick(w->txt[7], Qt::Key_F11);
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_TRUE(prompts->asked()[1].text.contains(QStringLiteral("Sperrzeit")));
  EXPECT_FALSE(gone());
  EXPECT_FALSE(fakes.log.has(QStringLiteral("ShowWizard()")));
  EXPECT_EQ(w->focusWidget(), w->txt[7]);
}

// Opening and leaving the window leaves the race table on screen as it is; only a real change
// of the display rebuilds it, with the race on screen kept.
TEST_F(OptionsKeysTest, TheTableIsRebuiltOnlyWhenTheDisplayChanges) {
  s().iLaneCount = 4;
  s().iDisplayType = 1;
  for (const auto key : {Qt::Key_Escape, Qt::Key_F10}) {
    SCOPED_TRACE(key);
    fakes.log.clear();
    FrmOpt* w = &show();
    QTest::keyClick(w->txt[1], key);
    EXPECT_TRUE(gone());
    EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayer")), 0);
    EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayerKeepingRace")), 0);
    EXPECT_EQ(s().iDisplayType, 1);
  }

  s().iLaneCount = 2;
  s().iDisplayType = 0;
  fakes.log.clear();
  FrmOpt* w = &show();
  EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayer")), 0);
  gLanes[1].iLaps = 3;
  gLanes[1].dTotalTime = 12.5;
  // The two-lane screen shows lane 1's place (first).
  gLanes[1].iPlace = 1;
  MainModel().picDriver[1] = {5, true};
  w->chk[6]->setChecked(true);
  EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayerKeepingRace")), 1);
  // The lane of the race is drawn in the table; the lane without one stays empty.
  EXPECT_EQ(fakes.log.calls(QStringLiteral("InGrid")).size(), 1);
  EXPECT_TRUE(fakes.log.calls(QStringLiteral("InGrid")).value(0).startsWith("InGrid(1,3,"));
  // Its place badge stands over its row, none over the other lane's.
  EXPECT_TRUE(MainModel().PicPlatz[1].bVisible);
  EXPECT_EQ(MainModel().PicPlatz[1].iPicture, 8);
  EXPECT_FALSE(MainModel().PicPlatz[2].bVisible);
  EXPECT_EQ(s().iDisplayType, 1);
  w->chk[6]->setChecked(false);
  EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayerKeepingRace")), 1);
  EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayer")), 0);
  EXPECT_TRUE(fakes.log.has(QStringLiteral("ShowMultiLaneFrame(false)")));
  EXPECT_EQ(s().iDisplayType, 0);
}

// The wizard's save loads the window without showing it; F5 after "Ja" to the reporter's
// question shows the reporter as it is now, ticked.
TEST_F(OptionsWindowTest, TheFirstOpeningShowsTheReporterAsItIsNow) {
  OptionsService service;
  gReporterOn = false;
  service.OptionenSpeichern();
  ASSERT_NE(service.window(), nullptr);
  gReporterOn = true;  // "Ja" to the question at start-up
  bool ticked = false;
  FrmOpt* shown = nullptr;
  auto look = [&] {
    shown = service.window();
    ticked = shown->chk[7]->isChecked();
    shown->done(0);
  };
  QTimer::singleShot(0, look);
  service.ShowOptions();
  EXPECT_TRUE(ticked);
  // Shown once, it stays the window of the next opening until it is unloaded.
  FrmOpt* first = shown;
  QTimer::singleShot(0, look);
  service.ShowOptions();
  EXPECT_EQ(shown, first);
}

// Unticking and ticking the reporter again keeps its character, in the box, in force and in
// the file; an emptied box at F10 loads no nameless character either.
TEST_F(OptionsWindowTest, TheReporterTickedAgainKeepsItsCharacter) {
  gReporterOn = true;
  gReporterCharacterFile = QStringLiteral("merlin.acs");
  for (bool emptyBox : {false, true}) {
    auto w = open();
    w->chk[7]->setChecked(false);
    w->chk[7]->setChecked(true);
    EXPECT_EQ(w->cmbAgent->currentText(), QStringLiteral("merlin.acs"));
    if (emptyBox) w->cmbAgent->setEditText(QString());
    QTest::keyClick(w->txt[1], Qt::Key_F10);
    EXPECT_EQ(gReporterCharacterFile, QStringLiteral("merlin.acs")) << emptyBox;
    EXPECT_EQ(fakes.log.count(QStringLiteral("UnloadReporter")), 0) << emptyBox;
    EXPECT_TRUE(iniBytes().contains("File=merlin.acs\r\n")) << emptyBox;
    EXPECT_TRUE(prompts->asked().empty()) << emptyBox;
  }
}
