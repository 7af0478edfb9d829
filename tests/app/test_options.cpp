// The options window in the running program: opened by the function button, changed by typed
// keys and closed by F10 or F11, with the real hosts behind it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <pty.h>
#include <unistd.h>

#include "app/hardwarestart.h"
#include "app/optionshost.h"
#include "app/wiring.h"
#include "app/wizardhost.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "options/optionswindow.h"
#include "core/random.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/raceclock.h"
#include "tests/race/racetest.h"
#include "race/lanes.h"
#include "race/state.h"
#include "records/service.h"
#include "screen/paneltexts.h"
#include "reporter/service.h"
#include "testsupport.h"
#include "timing/comportform.h"
#include "timing/seriallines.h"
#include "timing/wizard.h"

namespace {
class OptionsPathTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitIniNameTables();
    InitSettingsDefaults();
    SettingsRecord& s = Live();
    s.sIniFile = tempPath(QStringLiteral("talmeko.ini"));
    s.iRaceLaps = 10;
    s.iLaneCount = 2;
    gReporterOn = false;
    writeIni("[SET]\r\nRundenAnzahl=10\r\nEigeneZeile=bleibt\r\n");
    WireOptions();
  }
  void TearDown() override {
    UnwireOptions();
    UnloadComPortForm();
    TalmekoTest::TearDown();
  }
  static void writeIni(const QByteArray& bytes) {
    QFile f(Live().sIniFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray iniBytes() {
    QFile f(Live().sIniFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Presses the options button; `script` runs on the modal window once it is shown. A window
  // that does not appear fails the test instead of hanging it.
  // Empties a number box with its editing keys.
  static void clearBox(QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_End);
    for (qsizetype i = box->text().size(); i > 0; --i) QTest::keyClick(box, Qt::Key_Backspace);
  }
  void pressOptionsButton(const std::function<void(FrmOpt&)>& script) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* w = dynamic_cast<FrmOpt*>(QApplication::activeModalWidget());
      if (!w) {
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      seen = true;
      script(*w);
    });
    CmdF_Click(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen) << "the options window did not open modal";
    EXPECT_EQ(OptionsHostWindow().window(), nullptr) << "the window outlived its closing key";
  }
};

// A pseudo-terminal has no modem lines.
class NoLines final : public SerialLines {
 public:
  void setDtr(bool) override {}
  void setRts(bool) override {}
  void start(Handler) override {}
  void stop() override {}
};

class RecordingWizard final : public HardwareWizard {
 public:
  void ShowForPort() override { ++shown; }
  bool Available() const override { return true; }
  int shown = 0;
};
}  // namespace

TEST_F(OptionsPathTest, TypedValueReachesTheSettingsAndTheFileOnF10) {
  pressOptionsButton([](FrmOpt& w) {
    QLineEdit* laps = w.txt[1];
    clearBox(laps);
    QTest::keyClicks(laps, QStringLiteral("2x5"));          // the letter is dropped
    QTest::keyClick(laps, Qt::Key_F10, Qt::ShiftModifier);  // does nothing
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(laps, Qt::Key_F10);
  });
  EXPECT_EQ(Live().iRaceLaps, 25);
  const QByteArray ini = iniBytes();
  EXPECT_TRUE(ini.contains("RundenAnzahl=25\r\n")) << ini.constData();
  EXPECT_TRUE(ini.contains("EigeneZeile=bleibt\r\n"));
  EXPECT_FALSE(ini.contains("RundenAnzahl=10"));
}

// After a race the options leave the clock on the race's time, with F10 as they opened and with
// more laps for the next race: the grid still shows that race.
TEST_F(OptionsPathTest, AfterARaceTheOptionsLeaveTheClockOnIt) {
  PrepareRaceEngine();
  SetUpLaneRace(2, 1);
  Live().sTimeFormat = QStringLiteral("###0.000");
  ScriptRandom({0.0});
  CmdF_Click(0);
  time->advanceMs(5 * 999 + 1000);
  ASSERT_TRUE(Live().bRaceReleased);
  CarEvent(1);
  CarEvent(2);
  time->advanceMs(12345);
  CarEvent(1);
  CarEvent(2);
  ASSERT_FALSE(Live().bRaceReleased);
  ASSERT_TRUE(LastRaceShown());
  const double clock = ClockSeconds();
  ASSERT_GT(clock, 12);
  pressOptionsButton([](FrmOpt& w) { QTest::keyClick(w.txt[1], Qt::Key_F10); });
  EXPECT_DOUBLE_EQ(ClockSeconds(), clock);
  pressOptionsButton([](FrmOpt& w) {
    clearBox(w.txt[1]);
    QTest::keyClicks(w.txt[1], QStringLiteral("20"));
    QTest::keyClick(w.txt[1], Qt::Key_F10);
  });
  EXPECT_EQ(Live().iRaceLaps, 20);
  EXPECT_DOUBLE_EQ(ClockSeconds(), clock);
  EXPECT_TRUE(LastRaceShown());
}

TEST_F(OptionsPathTest, F11AppliesNothingAndShowsTheWizard) {
  RecordingWizard wizard;
  SetHardwareWizard(&wizard);
  const QByteArray before = iniBytes();
  prompts->answer(vb::No);  // the typed value is not wanted
  pressOptionsButton([](FrmOpt& w) {
    clearBox(w.txt[1]);
    QTest::keyClicks(w.txt[1], QStringLiteral("77"));
    QTest::keyClick(w.txt[1], Qt::Key_F11);
  });
  SetHardwareWizard(nullptr);
  EXPECT_EQ(prompts->texts().size(), 1);
  EXPECT_EQ(wizard.shown, 1);
  EXPECT_EQ(Live().iRaceLaps, 10);
  EXPECT_EQ(iniBytes(), before);
}

// A race time stored with a fraction of a minute: F10 with nothing touched keeps it in the
// file, and the status bar shows it without float noise, after a restart too. A file holding
// the noise of an earlier save shows it rounded as well.
TEST_F(OptionsPathTest, StoredRaceTimeKeptAndShownWithoutNoise) {
  writeIni("[SET]\r\nRennModus=1\r\nRennZeit=90,5\r\n");
  ReadRaceLapsAndDuration();
  Live().iRaceType = 1;
  pressOptionsButton([](FrmOpt& w) {
    EXPECT_EQ(w.txt[5]->text(), QStringLiteral("1,508"));
    QTest::keyClick(w.txt[1], Qt::Key_F10);
  });
  EXPECT_TRUE(iniBytes().contains("RennZeit=90,5\r\n")) << iniBytes().constData();
  EXPECT_EQ(paneltexts::StatusBarTexts().modus, QStringLiteral("Zeitrennen (90,5)"));
  Live().dRaceDuration = 0;
  ReadRaceLapsAndDuration();  // the next start
  EXPECT_EQ(Live().dRaceDuration, 90.5);

  writeIni("[SET]\r\nRennModus=1\r\nRennZeit=90,4999999999998\r\n");
  ReadRaceLapsAndDuration();
  EXPECT_EQ(paneltexts::StatusBarTexts().modus, QStringLiteral("Zeitrennen (90,5)"));
}

TEST_F(OptionsPathTest, PrintQuestionEndsInTheRealPrintoutWindow) {
  gLanes[1].iLaps = 3;
  RecordsHost().printWindow().chkFenster->setChecked(true);
  prompts->answer(vb::Yes);
  prompts->answer(vb::OK);
  pressOptionsButton([](FrmOpt& w) { w.chk[4]->click(); });
  EXPECT_EQ(prompts->texts().value(0),
            QStringLiteral("Dialog zum Drucken von Renndaten öffnen?\r\n"));
  EXPECT_TRUE(Live().bPrintAtRaceEnd);
  EXPECT_FALSE(RecordsHost().printWindow().chkFenster->isChecked());
  EXPECT_TRUE(RecordsHost().printWindow().isVisible());
  EXPECT_TRUE(iniBytes().contains("HTMLDruckAktiv=True\r\n")) << "saved on the way out";
  RecordsHost().printWindow().hide();
}

TEST_F(OptionsPathTest, NewCharacterReloadsTheRealReporter) {
  gReporterOn = true;
  gReporterCharacterFile = QStringLiteral("merlin.acs");
  ReporterHost().Load();
  prompts->clear();
  pressOptionsButton([](FrmOpt& w) {
    w.cmbAgent->setEditText(QStringLiteral("anderer.acs"));
    QTest::keyClick(w.txt[1], Qt::Key_F10);
  });
  EXPECT_EQ(gReporterCharacterFile, QStringLiteral("anderer.acs"));
  EXPECT_TRUE(ReporterHost().hostLoaded());
  // The host loaded the new character (missing here, which it says).
  ASSERT_FALSE(prompts->texts().isEmpty());
  EXPECT_TRUE(prompts->texts().last().endsWith(QStringLiteral("anderer.acs")));
  EXPECT_TRUE(iniBytes().contains("anderer.acs\r\n"));
  ReporterHost().Unload();
}

// F11 closes the timing box's port and shows the wizard. Left with Esc or the window's close
// before OK, the wizard changes nothing: the box it ticked is unticked, the simulation stays
// off, the box's port is open again and the file is as it was.
TEST_F(OptionsPathTest, WizardFromTheOptionsLeftWithoutAChoiceChangesNothing) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  qputenv("TALMEKO_PORTS", QByteArray("4=") + name + ";3=/nonexistent/tty3");
  SetSerialLinesFactory([](int, const QString&) { return std::make_unique<NoLines>(); });
  InitMessageTexts();
  Live().lMaxComPort = 2;  // the list: COM 1 to COM 4
  WireWizard();
  const std::function<void(WizardWindow&)> leave[] = {
      [](WizardWindow& w) { QTest::keyClick(w.lstComPort, Qt::Key_Escape); },
      [](WizardWindow& w) { w.close(); },
  };
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "Esc" : "close");
    Live().iComPort = 4;
    Live().iSimulation = 0;
    ASSERT_EQ(frmComPort().MSComm1.open(4), 0);
    const QByteArray before = iniBytes();
    pressOptionsButton([](FrmOpt& w) { QTest::keyClick(w.txt[1], Qt::Key_F11); });
    WizardWindow* w = WizardIfMade();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(frmComPort().MSComm1.isOpen());
    w->chkSim->userClick();
    ASSERT_EQ(Live().iSimulation, 1);
    leave[how](*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->chkSim->isChecked());
    EXPECT_EQ(Live().iSimulation, 0);
    EXPECT_EQ(Live().iComPort, 4);
    EXPECT_TRUE(frmComPort().MSComm1.isOpen());
    EXPECT_EQ(iniBytes(), before);
    frmComPort().MSComm1.close();
  }
  // OK on a port that does not exist keeps the first screen and the port in force, in the
  // record and in the file; Esc then opens that port again.
  ASSERT_EQ(frmComPort().MSComm1.open(4), 0);
  WriteIni(ini::kSet, ini::kComPort, QStringLiteral("4"));
  pressOptionsButton([](FrmOpt& w) { QTest::keyClick(w.txt[1], Qt::Key_F11); });
  WizardWindow* w = WizardIfMade();
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->lstComPort->count(), 3);
  w->lstComPort->item(2)->setCheckState(Qt::Checked);
  w->OKButton->click();
  EXPECT_TRUE(
      prompts->texts().contains(QStringLiteral("3 : Schnitstelle kann nicht initialisiert werden")))
      << prompts->texts().join('|').toStdString();
  EXPECT_EQ(Live().iComPort, 4);
  EXPECT_EQ(ReadIni(ini::kSet, ini::kComPort), QStringLiteral("4"));
  ASSERT_TRUE(w->isVisible());
  QTest::keyClick(w->lstComPort, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(Live().iComPort, 4);
  EXPECT_EQ(ReadIni(ini::kSet, ini::kComPort), QStringLiteral("4"));
  EXPECT_TRUE(frmComPort().MSComm1.isOpen());
  UnwireWizard();
  SetSerialLinesFactory({});
  qunsetenv("TALMEKO_PORTS");
  ::close(master);
  ::close(slave);
}
