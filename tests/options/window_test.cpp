// The options window: opening, check-box reactions, sounds, logo, power test and keys.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "core/hardware.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "options/optionswindow.h"
#include "race/state.h"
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
    EXPECT_EQ(fakes.log.count(QStringLiteral("IntGridMorePlayer")), r.displayAfter == 1 ? 1 : 0);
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

  w->txt[16]->setText(QStringLiteral("7,9"));
  w->chk[13]->setChecked(true);
  EXPECT_TRUE(s().tTrackPower.bPowerOffAtFinish);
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
