// Start-up on virtual time with scripted prompts: the command line, the hardware start's
// port cases and the start-up timer.
#include <QApplication>
#include <QMainWindow>
#include <QStringList>

#include "app/hardwarestart.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "testsupport.h"
#include "timing/comportform.h"
#include "timing/winsock.h"

namespace {
class StartUpTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitMessageTexts();
    qputenv("TALMEKO_PORTS", "90=/nonexistent/tty90");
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
  EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_FALSE(frmComPort().MSComm1.isOpen());
  EXPECT_FALSE(Live().bComPort2Ready);
}

TEST_F(StartUpTest, CameraOpensNeitherInputNorSecondPort) {
  Live().iComPort = -1;
  Live().iComPort2 = 91;
  EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue);
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(StartUpTest, NetworkInputStillOpensTheSecondPort) {
  Live().iComPort = -2000;
  Live().iComPort2 = 91;
  HardwareStart(nullptr);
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
    EXPECT_EQ(HardwareStart(&main), HardwareStartResult::Continue);
    EXPECT_EQ(wizard.shown, 1);
    EXPECT_EQ(Live().iComPort, 0);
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
