// The hardware wizard in the running program: start-up's wait ends through the wizard's own
// buttons (not Esc or a close), the wizard loads with the hardware form, and it goes before the
// form does.
#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/hardwarestart.h"
#include "app/wiring.h"
#include "app/wizardhost.h"
#include "controlunit/culink.h"
#include "core/clock.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/model.h"
#include "race/services.h"
#include "screen/mainwindow.h"
#include "screen/paneltexts.h"
#include "testsupport.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/wizard.h"

namespace {
class WizardHostTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitIniNameTables();
    InitSettingsDefaults();
    Live().sIniFile = tempPath(QStringLiteral("talmeko.ini"));
    WireWizard();
  }
  void TearDown() override {
    UnwireWizard();
    EXPECT_EQ(WizardIfMade(), nullptr);
    UnloadComPortForm();
    TalmekoTest::TearDown();
  }
};
}  // namespace

TEST_F(WizardHostTest, StartUpWaitsUntilTheWizardChoosesTheSimulation) {
  Live().iComPort = 0;
  Live().iSimulation = 0;
  ProgramTimer startup;
  SetWizardStartupTimer(&startup);
  bool shown = false;
  bool returned = false;
  bool okWhileWaiting = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        WizardWindow* w = WizardIfMade();
        ASSERT_NE(w, nullptr);
        shown = w->isVisible();
        w->chkSim->userClick();
        // The tick alone does not end the wait: start-up goes on once OK has saved it.
        QMetaObject::invokeMethod(
            qApp,
            [&, w] {
              okWhileWaiting = !returned;
              w->OKButton->click();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue);
  returned = true;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(okWhileWaiting);
  EXPECT_EQ(Live().iSimulation, 1);
  EXPECT_EQ(Live().iLaneCount, 4);
  EXPECT_FALSE(WizardIfMade()->isVisible());
  EXPECT_EQ(ReadIni(ini::kSet, ini::kSimulation), QStringLiteral("1"));
  SetWizardStartupTimer(nullptr);
}

// Esc and the window's close leave the first start's port window as a cancel does: what its
// first screen changed goes back, and start-up goes on without a lap input.
TEST_F(WizardHostTest, EscOrTheCloseLeavesTheStartUpsPortWindowWithoutAChoice) {
  for (const bool byEsc : {true, false}) {
    Live().iComPort = 0;
    Live().iSimulation = 0;
    bool shown = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          WizardWindow* w = WizardIfMade();
          ASSERT_NE(w, nullptr);
          shown = w->isVisible();
          w->chkSim->userClick();  // ticked, then left: the tick does not hold
          if (byEsc)
            QTest::keyClick(w->lstComPort, Qt::Key_Escape);
          else
            w->close();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue) << byEsc;
    EXPECT_TRUE(shown) << byEsc;
    EXPECT_FALSE(WizardIfMade()->isVisible()) << byEsc;
    EXPECT_EQ(Live().iComPort, 0) << byEsc;
    EXPECT_EQ(Live().iSimulation, 0) << byEsc;
    EXPECT_FALSE(WizardIfMade()->chkSim->isChecked()) << byEsc;
  }
}

TEST_F(WizardHostTest, LightBarrierModeSurvivesASaveBeforeTheWizardWasShown) {
  // The start loads the wizard with the form, so its light-barrier box follows the settings.
  Live().iSimulation = 1;
  Live().iSensorMode = 5;
  HardwareStart(nullptr);
  ASSERT_NE(WizardIfMade(), nullptr);
  frmComPort().OptionenSpeichern();
  EXPECT_EQ(Live().iSensorMode, 5);
  EXPECT_EQ(ReadIni(ini::kLightBarriers, ini::kSensorMode), QStringLiteral("5"));
}

// The first start's wizard, a port ticked that does not exist, OK: after the port's message
// start-up keeps waiting with the wizard on its first screen (the main window stays hidden);
// a port that opens, or the simulation, ends the wait.
TEST_F(WizardHostTest, StartUpKeepsWaitingAfterAPortThatDoesNotExist) {
  InitMessageTexts();
  qputenv("TALMEKO_PORTS", QByteArray("1=/nonexistent/tty"));
  Live().iComPort = 0;
  Live().iSimulation = 0;
  Live().lMaxComPort = 6;
  bool returned = false;
  bool waitingAfterMessage = false;
  bool wizardShownAfterMessage = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        WizardWindow* w = WizardIfMade();
        ASSERT_NE(w, nullptr);
        w->lstComPort->item(4)->setCheckState(Qt::Checked);  // COM 5
        w->OKButton->click();
        // OK is done: the port's message was shown, and start-up still waits.
        QMetaObject::invokeMethod(
            qApp,
            [&, w] {
              waitingAfterMessage = !returned;
              wizardShownAfterMessage = w->isVisible();
              w->chkSim->userClick();
              w->OKButton->click();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  EXPECT_EQ(HardwareStart(nullptr), HardwareStartResult::Continue);
  returned = true;
  EXPECT_EQ(prompts->texts(),
            QStringList{QStringLiteral("5 : Schnitstelle kann nicht initialisiert werden")});
  EXPECT_TRUE(waitingAfterMessage);
  EXPECT_TRUE(wizardShownAfterMessage);
  EXPECT_EQ(Live().iSimulation, 1);
  qunsetenv("TALMEKO_PORTS");
}

// A port search from the wizard only looks: the race screen's grid keeps its columns (no
// "gesamt Runden" outside the group race), also on a first start, where no column width was
// stored yet.
TEST_F(WizardHostTest, APortSearchLeavesTheGridsColumnsAsTheyWere) {
  QTemporaryDir store;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
  InitMessageTexts();
  InitGridLayouts();
  qputenv("TALMEKO_PORTS", QByteArray("1=/nonexistent/tty"));
  SettingsRecord& s = Live();
  s.iLaneCount = 4;
  s.iDisplayType = 1;
  s.iComPort = 0;
  s.lMaxComPort = 3;
  FrmMain main;
  SetRaceScreen(&main);
  main.show();
  QCoreApplication::processEvents();
  main.IntGridMorePlayer();
  auto widths = [&main] {
    std::vector<int> w;
    for (int c = 0; c < main.GridMore()->columnCount(); ++c)
      w.push_back(main.GridMore()->columnWidth(c));
    return w;
  };
  const std::vector<int> before = widths();
  ASSERT_EQ(before[static_cast<size_t>(gGridColumns.iColTotalLaps)], 0);
  WizardForm().SuchenButton->click();
  EXPECT_EQ(widths(), before);
  EXPECT_EQ(main.GridMore()->columnWidth(gGridColumns.iColTotalLaps), 0);
  SetRaceScreen(nullptr);
  qunsetenv("TALMEKO_PORTS");
}

// The control unit's link was lost and its question answered; the director then takes the
// simulation: the real link stops polling, Start is back, and the status bar names the
// simulation instead of the lost unit.
TEST_F(WizardHostTest, TheSimulationAfterALostUnitRacesAndIsNamed) {
  InitMessageTexts();
  SetControlUnitPort(&ControlUnitPortForTiming());
  SettingsRecord& s = Live();
  s.iComPort = 4;
  s.bControlUnit = false;
  s.iControlUnitKind = kCuStatusFrames;
  gControlUnit[1].bLinkDown = true;
  gControlUnit[1].aDeviceNames[0] = QStringLiteral("DRZ Carrera");
  Timer1DRZ().setInterval(kCuPollMs);
  Timer1DRZ().setEnabled(true);
  SetFunctionButton(2, false);
  SetFunctionButton(0, false);
  ASSERT_TRUE(paneltexts::StatusBarTexts().comport->contains(QStringLiteral("unterbrochen")));

  WizardWindow& w = WizardForm();
  w.chkSim->userClick();
  w.OKButton->click();

  EXPECT_FALSE(Timer1DRZ().running());
  EXPECT_TRUE(MainModel().CmdF[0].bEnabled);
  EXPECT_EQ(*paneltexts::StatusBarTexts().box, QStringLiteral("Simulationsmodus"));
  EXPECT_FALSE(paneltexts::StatusBarTexts().comport->contains(QStringLiteral("DRZ")));
  EXPECT_EQ(ReadIni(ini::kControlUnit, ini::kControlUnitOn), QStringLiteral("False"));
  SetControlUnitPort(nullptr);
  ResetControlUnitLink();
}
