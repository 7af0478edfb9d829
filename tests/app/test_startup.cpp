// Start-up on virtual time with scripted prompts: the command line, the hardware start's
// port cases, the error report and the start-up timer.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <new>
#include <stdexcept>
#include <vector>

#include "app/hardwarestart.h"
#include "app/singlecopy.h"
#include "app/optionshost.h"
#include "app/starterror.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "app/wizardhost.h"
#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/lanes.h"
#include "race/state.h"
#include "reporter/service.h"
#include "screen/mainwindow.h"
#include "screen/twolanescreen.h"
#include "testsupport.h"
#include "unwritable.h"
#include "timing/comportform.h"
#include "timing/winsock.h"
#include "timing/wizard.h"

namespace {
class StartUpTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitMessageTexts();
    qputenv("TALMEKO_PORTS", "90=/nonexistent/tty90");
    SetStartUpError(0);
  }
  void TearDown() override {
    UnloadWinsock();
    UnloadComPortForm();
    qunsetenv("TALMEKO_PORTS");
    TalmekoTest::TearDown();
  }
};

// A wizard that confirms a port or the simulation while start-up waits.
class ScriptedWizard final : public HardwareWizard {
 public:
  explicit ScriptedWizard(std::function<void()> choose) : choose_(std::move(choose)) {}
  void ShowForPort() override {
    ++shown;
    QMetaObject::invokeMethod(
        qApp,
        [this] {
          choose_();
          EndWaitForPort();
        },
        Qt::QueuedConnection);
  }
  bool Available() const override { return true; }
  int shown = 0;

 private:
  std::function<void()> choose_;
};
}  // namespace

TEST_F(StartUpTest, CommandLine) {
  struct Case {
    QStringList args;
    int answer;
    CommandLineResult result;
    int boxes;
  };
  const Case cases[] = {
      {{}, 0, CommandLineResult::Start, 0},
      {{QStringLiteral("/resetdisplay")}, vb::Yes, CommandLineResult::ResetDisplay, 1},
      {{QStringLiteral("ResetDisplay")}, vb::No, CommandLineResult::Start, 1},
      {{QStringLiteral("/RestDisplay")}, vb::OK, CommandLineResult::End, 1},
      {{QStringLiteral("x"), QStringLiteral("y")}, vb::OK, CommandLineResult::End, 1},
  };
  for (const Case& c : cases) {
    prompts->clear();
    if (c.boxes) prompts->answer(c.answer);
    EXPECT_EQ(CheckCommandLine(c.args), c.result) << c.args.join(' ').toStdString();
    ASSERT_EQ(prompts->asked().size(), static_cast<size_t>(c.boxes));
  }
  prompts->clear();
  prompts->answer(vb::OK);
  CheckCommandLine({QStringLiteral("/RestDisplay")});
  EXPECT_EQ(prompts->texts().value(0),
            QStringLiteral(
                "Talmeko Befehle:\r\n\r\n /RestDisplay      : Fenstergrössen zurücksetzten.\r\n\r\n"
                "Übergeben wurde : /RESTDISPLAY"));
  prompts->clear();
  prompts->answer(vb::No);
  CheckCommandLine({QStringLiteral("resetdisplay")});
  EXPECT_EQ(prompts->texts().value(0),
            QStringLiteral("Sollen die Fensterparameter zurückgesetzt werden?\r\n\r\n"
                           "Das sind z.B. Fenstergrösse und Farben.\r\n"));
}

TEST_F(StartUpTest, SimulationTouchesNoPortAndAsksNothing) {
  Live().iSimulation = 1;
  Live().iComPort = 90;
  Live().iComPort2 = 91;
  SetStartUpError(53);
  EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_FALSE(frmComPort().MSComm1.isOpen());
  EXPECT_FALSE(Live().bComPort2Ready);
  EXPECT_EQ(StartUpError(), 0);  // what failed before is forgotten
}

TEST_F(StartUpTest, CameraOpensNeitherInputNorSecondPort) {
  Live().iComPort = -1;
  Live().iComPort2 = 91;
  SetStartUpError(53);
  EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(StartUpError(), 53);  // the camera leaves before the error state is cleared
}

TEST_F(StartUpTest, NetworkInputStillOpensTheSecondPort) {
  Live().iComPort = -2000;
  Live().iComPort2 = 91;
  SetStartUpError(53);
  HardwareStart(nullptr);
  EXPECT_EQ(StartUpError(), 0);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->texts().value(0),
            QStringLiteral("91 : Schnitstelle kann nicht initialisiert werden"));
  EXPECT_FALSE(Live().bComPort2Ready);
}

TEST_F(StartUpTest, WizardWaitEndsOnPortOrSimulation) {
  QMainWindow main;
  main.show();
  {
    Live().iComPort = 0;
    ScriptedWizard wizard([] { Live().iSimulation = 1; });
    SetHardwareWizard(&wizard);
    SetStartUpError(53);
    EXPECT_EQ(HardwareStart(&main), HardwareStartResult::Continue);
    EXPECT_EQ(wizard.shown, 1);
    EXPECT_EQ(Live().iComPort, 0);
    EXPECT_EQ(StartUpError(), 53);  // the simulation chosen in the wizard ends early
  }
  {
    Live().iSimulation = 0;
    Live().iComPort = 90;  // no such device: the port message, then the wizard
    ScriptedWizard wizard([&main] {
      EXPECT_FALSE(main.isVisible());
      Live().iComPort = 5;
    });
    SetHardwareWizard(&wizard);
    HardwareStart(&main);
    EXPECT_EQ(wizard.shown, 1);
    EXPECT_EQ(Live().iComPort, 5);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(prompts->asked().empty());
  }
  SetHardwareWizard(nullptr);
}

TEST_F(StartUpTest, StartUpTimerEnablesTheWindowOnce) {
  InitSettingsDefaults();
  struct Case {
    const char* value;
    int delay;
  };
  // No positive delay up to a minute gives the usual second: the tick must come.
  const Case cases[] = {{"", 1000},   {"250", 250},    {"0", 1000},
                        {"-5", 1000}, {"70000", 1000}, {"60000", 60000}};
  for (const Case& c : cases) {
    WriteIniNamed(ini::kSet, ini::kStartupTimerKey, QString::fromLatin1(c.value));
    MainWindowHost host;
    host.main = std::make_unique<QMainWindow>();
    host.main->setEnabled(false);
    Live().bStartingUp = true;
    gUsbRxBuffer = QStringLiteral("rest");
    ArmStartUpTimer(host);
    time->advanceMs(c.delay - 1);
    EXPECT_FALSE(host.main->isEnabled()) << c.value;
    time->advanceMs(1);
    EXPECT_TRUE(host.main->isEnabled()) << c.value;
    EXPECT_FALSE(Live().bStartingUp);
    EXPECT_TRUE(gUsbRxBuffer.isEmpty());
    EXPECT_FALSE(host.startupTimer.enabled());
  }
}

TEST_F(StartUpTest, AFailingStepBecomesTheErrorNumberAndStartUpGoesOn) {
  struct Case {
    std::function<void()> step;
    long number;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, 7},
      {[] { (void)std::vector<int>().at(1); }, 9},
      {[] { throw std::overflow_error("Überlauf"); }, 6},
      {[] { throw std::runtime_error("kaputt"); }, 5},
      {[] { throw 42; }, 5},
  };
  for (const Case& c : cases) {
    SetStartUpError(0);
    bool nextRan = false;
    RunStartUpStep(c.step);
    RunStartUpStep([&nextRan] { nextRan = true; });
    EXPECT_TRUE(nextRan);
    EXPECT_EQ(StartUpError(), c.number);  // a later step that works keeps the number
  }
  // The reporter's, the control-unit window's and the splash's failures are forgotten; the
  // number in force before them comes back.
  for (long before : {0L, 53L}) {
    SetStartUpError(before);
    ForgetErrorsOf([] { RunStartUpStep([] { throw std::runtime_error("Reporter"); }); });
    EXPECT_EQ(StartUpError(), before);
  }
}

TEST_F(StartUpTest, ErrorReportAtTheEnd) {
  struct Case {
    long number;
    const char* text;  // nullptr: no box
  };
  const Case cases[] = {
      {0, nullptr},
      {438, nullptr},
      {-3, nullptr},
      {53, "53 Datei nicht gefunden"},
      {5, "5 Unzulässiger Prozeduraufruf oder ungültiges Argument"},
      {8002, "8002 Ungültige Schnittstellennummer"},
      {437, "437 Anwendungs- oder objektdefinierter Fehler"},
  };
  for (const Case& c : cases) {
    prompts->clear();
    SetStartUpError(c.number);
    ReportStartUpError();
    if (!c.text) {
      EXPECT_TRUE(prompts->asked().empty()) << c.number;
      continue;
    }
    ASSERT_EQ(prompts->asked().size(), 1u) << c.number;
    EXPECT_EQ(prompts->asked()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(prompts->asked()[0].style, vb::OKOnly);
    EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("Talmeko"));
  }
}

// The whole start-up with the real race screen: a simulated race shows the screen disabled
// with the gap panel's names emptied, asks nothing, and takes input after the tick. An error
// left before the hardware start is forgotten there, except in camera mode, which leaves the
// hardware start early: it is reported at the end.
TEST_F(StartUpTest, WholeStartUpUntilTheTick) {
  struct Case {
    const char* input;
    const char* report;
  };
  const Case cases[] = {{"Simulation=1\r\nCOMPORT=3\r\n", nullptr},
                        {"COMPORT=-1\r\n", "53 Datei nicht gefunden"}};
  for (const Case& c : cases) {
    prompts->clear();
    QFile ini(dataFolder() + QStringLiteral("/talmeko.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray("[SET]\r\nSpurAnzahl=2\r\nSpieler1=Anna\r\nSpieler2=Bernd\r\n") + c.input +
              "TimerProgStart=400\r\n[AGENT]\r\nAN=False\r\n");
    ini.close();

    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    SetStartUpError(53);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    auto* frm = dynamic_cast<FrmMain*>(host.main.get());
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(frm->isEnabled());
    for (int lane = 1; lane <= 2; ++lane)
      EXPECT_EQ(frm->twoLane()->lblName[static_cast<size_t>(lane)]->text(),
                QStringLiteral("-------------"));
    if (c.report) {
      // The camera window may complain about the missing camera first; the report comes last.
      ASSERT_FALSE(prompts->asked().empty());
      EXPECT_EQ(prompts->texts().last(), QString::fromUtf8(c.report));
      EXPECT_EQ(Live().iLaneCount, 2);
    } else {
      EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
    }
    time->advanceMs(399);
    EXPECT_FALSE(frm->isEnabled());
    time->advanceMs(1);
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_FALSE(Live().bStartingUp);
    CloseProgram(host);
    SetRaceScreen(nullptr);
  }
}

// The two-lane screen's pit frames before the first race: full tanks and new tyres, as the
// race starts with, not an empty bar.
TEST_F(StartUpTest, TwoLanePitFramesShowFullBarsBeforeTheFirstRace) {
  QFile ini(dataFolder() + QStringLiteral("/talmeko.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(
      "[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=0\r\nSimulation=1\r\nTimerProgStart=400\r\n"
      "[AGENT]\r\nAN=False\r\n[BOXENSTOPP]\r\nHardware=True\r\nTanken=True\r\n"
      "Reifenwechsel=True\r\n");
  ini.close();
  InitLiveRecord();
  StartUpBeforeMainWindow();
  MainWindowHost host;
  LoadMainWindow(host);
  ASSERT_TRUE(StartUpAfterMainWindow(host));
  auto* frm = dynamic_cast<FrmMain*>(host.main.get());
  ASSERT_NE(frm, nullptr);
  for (size_t lane = 1; lane <= 2; ++lane) {
    EXPECT_TRUE(frm->twoLane()->fraBOXSTOP[lane]->isVisible()) << lane;
    EXPECT_EQ(frm->twoLane()->BSProBar[lane]->value(), 100) << lane;
    EXPECT_TRUE(frm->twoLane()->fraReifen[lane]->isVisible()) << lane;
    EXPECT_EQ(frm->twoLane()->ProBarReifen[lane]->value(), 100) << lane;
  }
  CloseProgram(host);
  SetRaceScreen(nullptr);
}

// The TCP lap input on any free port, also one above 32767 (where the system's free ports lie)
// that the 16-bit port setting cannot hold: start-up listens on it and asks for no serial
// port. A port that another program holds is named in the message.
TEST_F(StartUpTest, NetworkInputListensOnTheSettingsPort) {
  auto freePort = [](uint16_t from) {
    QTcpServer probe;
    for (uint16_t p = from; from != 0 && p < from + 500; ++p) {
      if (probe.listen(QHostAddress::Any, p)) return p;
    }
    if (!probe.listen(QHostAddress::Any, 0)) return uint16_t{0};
    return probe.serverPort();
  };
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  struct Case {
    const char* what;
    uint16_t port;
    bool listens;
  };
  const Case cases[] = {{"a free port from the system", freePort(0), true},
                        {"a free port above 32767", freePort(40000), true},
                        {"a free port below 32768", freePort(20000), true},
                        {"a taken port", holder.serverPort(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.port, 0);
    prompts->clear();
    QFile ini(dataFolder() + QStringLiteral("/talmeko.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[SET]\r\nCOMPORT=-" + QByteArray::number(c.port) +
              "\r\nTimerProgStart=400\r\n[AGENT]\r\nAN=False\r\n");
    ini.close();
    ScriptedWizard wizard([] { Live().iSimulation = 1; });
    SetHardwareWizard(&wizard);

    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    EXPECT_EQ(wizard.shown, 0);
    EXPECT_EQ(Live().iLaneCount, 8);
    if (c.listens) {
      EXPECT_EQ(frmWinsock().port(), c.port);
      QTcpSocket client;
      client.connectToHost(QHostAddress::LocalHost, c.port);
      EXPECT_TRUE(client.waitForConnected(2000));
      EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
      // Saving the hardware settings keeps the port, also one the 16-bit setting cannot hold.
      frmComPort().OptionenSpeichern();
      EXPECT_EQ(IniReadValue("SET", "COMPORT", ini.fileName()), QStringLiteral("-%1").arg(c.port));
    } else {
      EXPECT_EQ(frmWinsock().port(), 0);
      ASSERT_FALSE(prompts->asked().empty());
      EXPECT_TRUE(prompts->texts().first().startsWith(
          QStringLiteral("TCP-Port %1 kann nicht geöffnet werden.\r\n"
                         "Ein anderes Programm verwendet ihn schon.")
              .arg(c.port)))
          << prompts->texts().join('|').toStdString();
    }
    CloseProgram(host);
    SetRaceScreen(nullptr);
    SetHardwareWizard(nullptr);
    UnloadWinsock();
  }
}

// Network input: the two-lane screen keeps its two lanes (six unseen lanes would race along
// and go into the records); the grid races eight, and the lanes beyond the file's lane count
// take the states the last close wrote for them, so lanes switched off stay off.
TEST_F(StartUpTest, NetworkInputLanes) {
  struct Case {
    const char* lines;
    int16_t lanes;
    std::vector<bool> inactive;  // lanes 1..n, where checked
  };
  const Case cases[] = {
      {"AnzeigeTyp=0\r\nSpurAnzahl=4\r\n", 2, {}},
      {"AnzeigeTyp=1\r\n", 8, {}},
      {"AnzeigeTyp=1\r\nSpurAnzahl=4\r\nSpurAktiv4=False\r\nSpurAktiv5=False\r\n"
       "SpurAktiv6=True\r\nSpurAktiv7=False\r\nSpurAktiv8=False\r\n",
       8,
       {false, false, false, true, true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    prompts->clear();
    QFile ini(dataFolder() + QStringLiteral("/talmeko.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(probe.serverPort());
    probe.close();
    ini.write("[SET]\r\nCOMPORT=-" + port + "\r\n" + c.lines +
              "TimerProgStart=400\r\n[AGENT]\r\nAN=False\r\n");
    ini.close();
    ScriptedWizard wizard([] { Live().iSimulation = 1; });
    SetHardwareWizard(&wizard);
    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    EXPECT_EQ(Live().iLaneCount, c.lanes);
    for (size_t i = 0; i < c.inactive.size(); ++i)
      EXPECT_EQ(gLanes[i + 1].bInactive, c.inactive[i]) << "lane " << i + 1;
    CloseProgram(host);
    SetRaceScreen(nullptr);
    SetHardwareWizard(nullptr);
    UnloadWinsock();
  }
}

// The reporter's keys of the settings file reach the reporter: on, its character, speech and
// idle interval; a missing key asks, "Nein" leaves it off; off stays off whatever ran before.
TEST_F(StartUpTest, ReporterFromTheSettingsFile) {
  struct Case {
    const char* agent;
    int answer;  // to the reporter question, 0: not asked
    bool on;
    const char* file;
    int32_t idle;
  };
  const Case cases[] = {
      {"AN=True\r\nFile= anderer.acs \r\nSpeak=0\r\nTimeIdel=90000\r\n", 0, true, "anderer.acs",
       60000},
      {"", vb::No, false, "merlin.acs", 60000},
      {"AN=False\r\nTimeIdel=2500\r\n", 0, false, "merlin.acs", 2500},
  };
  for (const Case& c : cases) {
    prompts->clear();
    if (c.answer) prompts->answer(c.answer);
    gReporterOn = true;  // as a reporter switched on earlier in the run
    QFile ini(dataFolder() + QStringLiteral("/talmeko.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray("[SET]\r\nSpurAnzahl=2\r\nSimulation=1\r\nCOMPORT=3\r\n[AGENT]\r\n") +
              c.agent);
    ini.close();

    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    const QString question = QStringLiteral("Soll der Reporter aktiviert werden ?");
    EXPECT_EQ(prompts->texts().contains(question), c.answer != 0) << c.agent;
    EXPECT_EQ(gReporterOn, c.on) << c.agent;
    EXPECT_EQ(ReporterHost().hostLoaded(), c.on) << c.agent;
    EXPECT_EQ(gReporterSpeechOn, c.on) << c.agent;
    EXPECT_EQ(gReporterCharacterFile, QString::fromLatin1(c.file));
    EXPECT_EQ(gReporterIdleInterval, c.idle);
    CloseProgram(host);
    SetRaceScreen(nullptr);
  }
}

// A first start: the wizard's simulation saves the hardware and all options, yet the reporter
// question still comes; "Nein" leaves the key missing through the close, so the next start
// asks again.
TEST_F(StartUpTest, FirstStartAsksForTheReporterAfterTheWizardsSimulation) {
  const QString iniPath = dataFolder() + QStringLiteral("/talmeko.ini");
  QFile::remove(iniPath);
  const QString question = QStringLiteral("Soll der Reporter aktiviert werden ?");
  auto reporterKey = [&] {
    QFile f(iniPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll().contains("\r\nAN=") : false;
  };
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    prompts->clear();
    prompts->answer(vb::No);
    WireOptions();
    WireWizard();
    // The user ticks the simulation and presses OK once the port question is up.
    std::function<void()> chooseSimulation = [&chooseSimulation] {
      WizardWindow* w = WizardIfMade();
      if (!w || !w->isVisible()) {
        QMetaObject::invokeMethod(qApp, chooseSimulation, Qt::QueuedConnection);
        return;
      }
      w->chkSim->userClick();
      w->OKButton->click();
    };
    if (start == 1) QMetaObject::invokeMethod(qApp, chooseSimulation, Qt::QueuedConnection);
    gReporterOn = false;
    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    EXPECT_EQ(prompts->texts(), QStringList{question});
    EXPECT_FALSE(gReporterOn);
    EXPECT_EQ(IniReadValue("SET", "Simulation", iniPath), QStringLiteral("1"));
    EXPECT_FALSE(reporterKey());
    // The close writes the lanes and the switches, not a reporter that nobody switched.
    auto* frm = dynamic_cast<FrmMain*>(host.main.get());
    ASSERT_NE(frm, nullptr);
    frm->onEnd = [] {};
    prompts->clear();
    prompts->answer(vb::Yes);
    EXPECT_TRUE(frm->Form_Unload());
    EXPECT_FALSE(reporterKey());
    CloseProgram(host);
    SetRaceScreen(nullptr);
    Live().bClosing = false;
  }
  // Once switched on, the close keeps it on; switched off again it is written off.
  for (const bool on : {true, false}) {
    gReporterOn = on;
    EXPECT_TRUE(WriteReporterSwitch(on, iniPath));
    EXPECT_EQ(IniReadValue("AGENT", "AN", iniPath), on ? "True" : "False");
  }
}

// The wizard at start-up saves the hardware and all options while start-up has not yet read
// the race's laps and length and the reporter: what the user set survives it.
TEST_F(StartUpTest, TheWizardAtStartUpKeepsWhatTheFileSays) {
  const QString iniPath = dataFolder() + QStringLiteral("/talmeko.ini");
  for (const char* port : {"", "COMPORT=0\r\n"}) {
    SCOPED_TRACE(port);
    QFile ini(iniPath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray("[SET]\r\nSpurAnzahl=2\r\nRundenAnzahl=25\r\nRennZeit=600\r\n"
                         "RennModus=1\r\n") +
              port + "TimerProgStart=400\r\n[AGENT]\r\nAN=True\r\nFile=sprecher.acs\r\n");
    ini.close();
    prompts->clear();
    WireOptions();
    WireWizard();
    std::function<void()> chooseSimulation = [&chooseSimulation] {
      WizardWindow* w = WizardIfMade();
      if (!w || !w->isVisible()) {
        QMetaObject::invokeMethod(qApp, chooseSimulation, Qt::QueuedConnection);
        return;
      }
      w->chkSim->userClick();
      w->OKButton->click();
    };
    QMetaObject::invokeMethod(qApp, chooseSimulation, Qt::QueuedConnection);
    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    EXPECT_EQ(IniReadValue("SET", "Simulation", iniPath), QStringLiteral("1"));
    EXPECT_EQ(IniReadValue("SET", "RundenAnzahl", iniPath), QStringLiteral("25"));
    EXPECT_EQ(IniReadValue("SET", "RennZeit", iniPath), QStringLiteral("600"));
    EXPECT_EQ(IniReadValue("SET", "RennModus", iniPath), QStringLiteral("1"));
    EXPECT_EQ(IniReadValue("AGENT", "AN", iniPath), QStringLiteral("True"));
    EXPECT_EQ(IniReadValue("AGENT", "File", iniPath), QStringLiteral("sprecher.acs"));
    EXPECT_EQ(Live().iRaceLaps, 25);
    EXPECT_EQ(Live().dRaceDuration, 600);
    EXPECT_EQ(gReporterCharacterFile, QStringLiteral("sprecher.acs"));
    EXPECT_TRUE(gReporterOn);
    CloseProgram(host);
    SetRaceScreen(nullptr);
    UnwireWizard();
    UnwireOptions();
  }
}

// Qt's own dialogs (file, colour, print preview) speak German with the rest of the program.
TEST_F(StartUpTest, QtsOwnDialogsSpeakGerman) {
  if (!LoadQtTranslations()) GTEST_SKIP() << "qt6-translations-l10n missing (scripts/deps.sh)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
  // A second call keeps the one translator.
  EXPECT_TRUE(LoadQtTranslations());
}

// Qt's file dialog writes dates and sizes with the system locale, which comes from the
// environment: the program's set-up makes it German whatever the user's environment says,
// and gives that environment back unchanged to the C library and to programs started later.
TEST_F(StartUpTest, FileDialogWritesDatesTheGermanWay) {
  const QString path = tempPath(QStringLiteral("liste.txt"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(1536, 'x'));
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(19, 41)),
                            QFileDevice::FileModificationTime));
  f.close();
  struct Case {
    const char* lcAll;  // nullptr: not set
    const char* lang;
  };
  const Case cases[] = {{nullptr, "C"}, {"C.UTF-8", "en_US.UTF-8"}, {nullptr, "en_GB.UTF-8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANGUAGE"}) env.remove(v);
    if (c.lcAll) env.insert("LC_ALL", c.lcAll);
    env.insert("LANG", c.lang);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TALMEKO_LOCALE_PROBE), {path});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
    EXPECT_TRUE(lines.contains("system=de_DE")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("date=14.12.26 19:41")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("size=1,50 KiB")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("printf=2.5"));
    EXPECT_TRUE(lines.contains(QStringLiteral("LC_ALL=") + (c.lcAll ? QString::fromLatin1(c.lcAll)
                                                                    : QStringLiteral("<unset>"))));
  }
}

// The data folder the program runs with: a folder that cannot be written is never swapped for
// another one where it holds the user's files or was named by PUBLIC; only an empty program
// folder (a read-only install) gives way to the per-user folder.
TEST_F(StartUpTest, DataFolderThatCannotBeWrittenIsKept) {
  QStandardPaths::setTestModeEnabled(true);
  const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString programFolder = tempPath("programm");
  QDir().mkpath(programFolder);
  SetProgramFolder(programFolder);
  struct Case {
    const char* what;
    bool byPublic;
    bool settings;
    bool keptWritable;  // the per-user folder instead
  };
  const Case cases[] = {
      {"named by PUBLIC, with settings", true, true, false},
      {"named by PUBLIC, empty", true, false, false},
      {"program folder with settings", false, true, false},
      {"program folder of a read-only install", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = c.byPublic ? dataFolder() : programFolder;
    if (c.byPublic)
      qputenv("PUBLIC", temp->path().toUtf8());
    else
      qunsetenv("PUBLIC");
    QFile::remove(JoinPath(folder, "talmeko.ini"));
    if (c.settings) {
      QFile ini(JoinPath(folder, "talmeko.ini"));
      ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
      ini.write("[SET]\r\nSimulation=1\r\n");
    }
    Unwritable locked(folder);
    if (!locked.made()) GTEST_SKIP() << "no way to make a folder unwritable here";
    const DataFolderChoice choice = ChooseDataFolder();
    if (c.keptWritable) {
      EXPECT_EQ(choice.folder, QDir::cleanPath(own));
      EXPECT_TRUE(choice.writable);
    } else {
      EXPECT_EQ(choice.folder, folder);
      EXPECT_EQ(ResolveDataFolder(), folder);
      EXPECT_FALSE(choice.writable);
    }
  }
  qputenv("PUBLIC", temp->path().toUtf8());
  // A writable folder is simply the one.
  EXPECT_EQ(ChooseDataFolder().folder, dataFolder());
  EXPECT_TRUE(ChooseDataFolder().writable);
  QStandardPaths::setTestModeEnabled(false);
}

// Before anything is read: a folder that cannot be written is named and the user chooses to
// run without saving or to end.
TEST_F(StartUpTest, DataFolderInTheWayIsSaidInGerman) {
  const QString ini = JoinPath(dataFolder(), "talmeko.ini");
  const QString records = JoinPath(dataFolder(), "2_talmeko.lst");
  for (const QString& f : {ini, records}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[SET]\r\nSimulation=1\r\n");
  }
  {
    SCOPED_TRACE("folder cannot be written");
    Unwritable locked(dataFolder());
    if (!locked.made()) GTEST_SKIP() << "no way to make a folder unwritable here";
    const DataFolderChoice choice = ChooseDataFolder();
    ASSERT_FALSE(choice.writable);
    for (const int answer : {int(vb::No), int(vb::Yes)}) {
      prompts->clear();
      prompts->answer(answer);
      SingleCopy copy(choice.folder);
      const DataFolderStart start = OpenDataFolder(copy, choice);
      ASSERT_EQ(prompts->asked().size(), 1u);
      const PromptRequest& q = prompts->asked()[0];
      EXPECT_TRUE(q.text.startsWith("Der Datenordner kann nicht beschrieben werden:\r\n" +
                                    dataFolder() + "\r\n"))
          << q.text.toStdString();
      EXPECT_EQ(q.style & 7, vb::YesNo);
      EXPECT_FALSE(q.text.contains("läuft bereits"));
      EXPECT_EQ(start, answer == vb::Yes ? DataFolderStart::ReadOnly : DataFolderStart::Refused);
      EXPECT_EQ(DataFolderReadOnly(), answer == vb::Yes);
    }
    // Read-only: the folder's files are read, nothing in it is written, also where a file in
    // it still could be; a file the user saves elsewhere is written.
    const QByteArray before = "[SET]\r\nSimulation=1\r\n";
    EXPECT_EQ(IniReadValue("SET", "Simulation", ini), "1");
    EXPECT_FALSE(IniWriteValue("SET", "Simulation", "0", ini));
    EXPECT_FALSE(cp1252::AppendFile(records, "Neue Zeile"));
    WriteLogFile("Test", 5, false);
    QFile r(records);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(JoinPath(dataFolder(), "talmeko-error.txt")));
    EXPECT_TRUE(WriteTextFile(tempPath("export.txt"), "Ergebnis"));
  }
  SetReadOnlyDataFolder(QString());
  // A free folder starts without a word.
  prompts->clear();
  SingleCopy copy(dataFolder());
  EXPECT_EQ(OpenDataFolder(copy, ChooseDataFolder()), DataFolderStart::Run);
  EXPECT_TRUE(prompts->asked().empty());
}

// A read-only run on a folder that holds only its settings: the start-up reads what there is,
// shows the registers as a first run would, writes nothing and asks nothing; the status bar's
// panel is its one notice.
TEST_F(StartUpTest, ReadOnlyRunStartsWithoutABoxAndWritesNothing) {
  QFile ini(JoinPath(dataFolder(), "talmeko.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[SET]\r\nSpurAnzahl=4\r\nAnzeigeTyp=1\r\nSpieler1=Ruth\r\nSimulation=1\r\n"
            "COMPORT=3\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n");
  ini.close();
  const QStringList before = QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  {
    Unwritable locked(dataFolder());
    if (!locked.made()) GTEST_SKIP() << "no way to make a folder unwritable here";
    SetReadOnlyDataFolder(dataFolder());
    InitLiveRecord();
    StartUpBeforeMainWindow();
    MainWindowHost host;
    LoadMainWindow(host);
    ASSERT_TRUE(StartUpAfterMainWindow(host));
    EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(host.main->isVisible());
    EXPECT_NE(host.main->findChild<QLabel*>("ReadOnly"), nullptr);
    time->advanceMs(300);
    EXPECT_TRUE(host.main->isEnabled());
    CloseProgram(host);
    SetRaceScreen(nullptr);
  }
  SetReadOnlyDataFolder(QString());
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A lock that no copy holds and that cannot be removed says so and what to do, not that the
// program runs already.
TEST_F(StartUpTest, LockThatCannotBeRemovedIsSaidInGerman) {
  {
    SingleCopy probe(dataFolder());
    QFile lock(probe.lockFile());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\ntalmeko\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    Unwritable stuck(probe.lockFile());
    if (!stuck.made() || !stuck.byAttribute())
      GTEST_SKIP() << "an unremovable file in a writable folder needs chattr as root";
    prompts->clear();
    const DataFolderChoice choice = ChooseDataFolder();
    ASSERT_TRUE(choice.writable);
    SingleCopy copy(choice.folder);
    EXPECT_EQ(OpenDataFolder(copy, choice), DataFolderStart::CannotStart);
    ASSERT_EQ(prompts->asked().size(), 1u);
    const QString text = prompts->asked()[0].text;
    EXPECT_FALSE(text.contains("läuft bereits")) << text.toStdString();
    EXPECT_TRUE(text.contains(probe.lockFile()));
    EXPECT_TRUE(text.contains("lässt sich nicht entfernen"));
    EXPECT_TRUE(text.contains("löschen und Talmeko neu starten"));
    EXPECT_EQ(prompts->asked()[0].style & 0x70, vb::Critical);
  }
}
