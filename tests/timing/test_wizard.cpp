// The hardware set-up wizard driven through its buttons: every identification outcome and the
// pages it leads through, the lanes page's second-port rules, the input test page's displays
// and the light-barrier controls.
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "core/hardware.h"
#include "core/inifile.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/services.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/wizard.h"

namespace {

class RecordingHost final : public WizardHost {
 public:
  QStringList calls;
  void MainTitel() override { calls << "MainTitel"; }
  void HideFraMore() override { calls << "HideFraMore"; }
  void RestartStartupTimer(int32_t ms) override { calls << QStringLiteral("Timer(%1)").arg(ms); }
  void ShowCameraWindow() override { calls << "Camera"; }
  void CamAuswertungAN_AUS(bool on) override { calls << QStringLiteral("CamAus(%1)").arg(on); }
  void OpenControlUnitPort(int16_t p) override { calls << QStringLiteral("OpenCU(%1)").arg(p); }
};

class RecordingScreen final : public RaceScreen {
 public:
  QStringList* calls = nullptr;
  void SetStatusBar() override { *calls << "SetStatusBar"; }
  void IntGridMorePlayer() override { *calls << "IntGridMorePlayer"; }
};
class RecordingRecords final : public Records {
 public:
  QStringList* calls = nullptr;
  void LoadPointsTable() override { *calls << "LoadPointsTable"; }
};

class WizardTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    screen.calls = &host.calls;
    records.calls = &host.calls;
    SetRaceScreen(&screen);
    SetRecords(&records);
    SetWizardHost(&host);
    mapPorts({{1, first.path()}, {2, second.path()}});
    Live().lMaxComPort = 2;
    Live().iComPort = 0;
    gBoxName = "TALMEKO USB";
    gControlUnit[1].aDeviceNames[0] = "Control Unit";
    Probes().FindUsbBoxPort = [this](const QString&) { return usbPort; };
    Probes().TalmekoBoxDetect = [this](int16_t) { return detected; };
    w = &WizardForm();
    script({});
  }
  void TearDown() override {
    DeleteWizard();
    Probes() = {};
    SetWizardHost(nullptr);
    ResetRaceServices();
    TimingTest::TearDown();
  }
  // Ticks the port's entry as a click does.
  void choosePort(int n) { w->lstComPort->item(n - 1)->setCheckState(Qt::Checked); }
  // Each page, when it starts to wait, runs the next scripted step for it.
  void script(std::map<int, std::vector<std::function<void()>>> steps) {
    steps_ = std::move(steps);
    w->onPageWait = [this](int page) {
      auto& list = steps_[page];
      if (list.empty()) {
        // Leave the page so that the run ends instead of waiting for good.
        ADD_FAILURE() << "no step for page " << page;
        if (w->cmdz[page]) w->cmdz[page]->click();
        w->aPageDone[page] = true;
        return;
      }
      auto step = list.front();
      list.erase(list.begin());
      step();
    };
  }
  std::function<void()> next(int page) {
    return [this, page] { w->cmd[page]->click(); };
  }
  std::function<void()> back(int page) {
    return [this, page] { w->cmdz[page]->click(); };
  }

  RecordingHost host;
  RecordingScreen screen;
  RecordingRecords records;
  Pty first, second;
  WizardWindow* w = nullptr;
  int16_t usbPort = 0;
  QString detected = "vorhanden";
  std::map<int, std::vector<std::function<void()>>> steps_;
};

TEST_F(WizardTest, FirstScreenHasItsControlsAndPorts) {
  EXPECT_EQ(w->windowTitle(), "Comport");
  EXPECT_EQ(w->size(), QSize(412, 245));
  EXPECT_EQ(w->lstComPort->count(), 4);
  EXPECT_EQ(w->lstComPort->item(0)->text(), "COM 1");
  EXPECT_TRUE(w->chkSim->text().startsWith("Simulation (Kontakteausl"));
  EXPECT_FALSE(w->chkTKUSB->isVisibleTo(w));
  for (int n : {0, 1, 2, 4}) EXPECT_EQ(w->cmd[n]->text(), "&weiter");
  EXPECT_EQ(w->cmdz[2]->text(), "&zurück");
  EXPECT_EQ(w->cmdz[0], nullptr);
  EXPECT_EQ(w->fra[2]->title(), "Spur-Festlegung");
}

// Outcome table: what the detection says decides the pages shown.
TEST_F(WizardTest, DetectionOutcomesLeadThroughTheirPages) {
  struct Case {
    QString detected;
    bool listSaysBox;
    QList<int> pages;
  } cases[] = {
      {"vorhanden", false, {1, 2, 4}},     {"nicht vorhanden", false, {1, 2, 4}},
      {"verwendet", false, {1, 2, 4}},     {"", false, {1, 2, 4}},
      {"Talmeko2X2", false, {0, 1, 2, 4}}, {"vorhanden", true, {0, 1, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detected.toStdString());
    detected = c.detected;
    w->Form_Load();
    if (c.listSaysBox) PortList().items[0] = "COM 1 Talmeko Box";
    choosePort(1);
    host.calls.clear();
    script({{0, {next(0)}}, {1, {next(1)}}, {2, {next(2)}}, {4, {next(4)}}});
    w->show();
    w->OKButton_Click();
    EXPECT_EQ(w->shownPages, c.pages);
    EXPECT_EQ(Live().iComPort, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(host.calls.contains("Timer(6000)"));
    EXPECT_TRUE(host.calls.contains("MainTitel"));
    EXPECT_TRUE(host.calls.contains("LoadPointsTable"));
    EXPECT_FALSE(frmComPort().bInputTestActive);
    EXPECT_FALSE(frmComPort().bWizardBusy);
    EXPECT_TRUE(w->OKButton->isEnabled());
  }
}

TEST_F(WizardTest, BoxTypePageStoresTheChosenType) {
  detected = "Talmeko Box";
  choosePort(1);
  script({{0, {[this] {
             // OK has just set the type to 5: nothing preselected.
             EXPECT_FALSE(w->OptBoxType[2]->isChecked());
             EXPECT_FALSE(w->OptBoxType[4]->isChecked());
             EXPECT_TRUE(frmComPort().bWizardBusy);
             w->OptBoxType[4]->click();
             w->cmd[0]->click();
           }}},
          {1, {next(1)}},
          {2, {next(2)}},
          {4, {next(4)}}});
  w->OKButton_Click();
  EXPECT_EQ(Live().iBoxType, 4);
}

TEST_F(WizardTest, SimulationCameraUsbAndControlUnitShowNoPage) {
  // Simulation.
  w->chkSim->userClick();
  EXPECT_EQ(Live().iSimulation, 1);
  w->OKButton_Click();
  EXPECT_TRUE(w->shownPages.isEmpty());
  EXPECT_EQ(Live().iLaneCount, 4);
  EXPECT_TRUE(host.calls.contains("IntGridMorePlayer"));
  // Unticking is not simulation.
  w->chkSim->userClick();
  EXPECT_EQ(Live().iSimulation, 0);

  // Control unit answering.
  detected = "Control Unit";
  choosePort(2);
  host.calls.clear();
  w->OKButton_Click();
  EXPECT_TRUE(w->shownPages.isEmpty());
  EXPECT_TRUE(Live().bControlUnit);
  EXPECT_EQ(Live().iLaneCount, 8);
  EXPECT_TRUE(Live().tPitStop.bPitStopHardware);
  EXPECT_TRUE(host.calls.contains("OpenCU(2)"));
  EXPECT_TRUE(w->chkDRZ->isChecked());

  // Camera.
  host.calls.clear();
  w->cmdCAM_Click();
  EXPECT_EQ(Live().iComPort, -1);
  EXPECT_EQ(Live().iLaneCount, 2);
  EXPECT_EQ(host.calls, (QStringList{"MainTitel", "SetStatusBar", "IntGridMorePlayer",
                                     "LoadPointsTable", "Camera"}));
  // OK after the camera switches its detection off first.
  w->chkDRZ->setChecked(false);
  detected = "vorhanden";
  host.calls.clear();
  choosePort(1);
  script({{1, {next(1)}}, {2, {next(2)}}, {4, {next(4)}}});
  w->OKButton_Click();
  EXPECT_EQ(host.calls.value(0), "CamAus(0)");
}

TEST_F(WizardTest, ControlUnitTickedOnPageOneEndsThere) {
  choosePort(1);
  script({{1, {[this] {
             w->chkDRZ->userClick();
             w->cmd[1]->click();
           }}}});
  w->OKButton_Click();
  EXPECT_EQ(w->shownPages, (QList<int>{1}));
  EXPECT_TRUE(Live().bControlUnit);
  EXPECT_FALSE(Live().tPitStop.bPitStopHardware);
  EXPECT_TRUE(host.calls.contains("OpenCU(1)"));
}

TEST_F(WizardTest, ProgramEndWhileAPageWaitsEndsTheRun) {
  choosePort(1);
  script({{1, {[] { DeleteWizard(); }}}});
  w->OKButton_Click();
  EXPECT_EQ(WizardIfMade(), nullptr);
  EXPECT_EQ(w->shownPages, (QList<int>{1}));
  EXPECT_FALSE(host.calls.contains("LoadPointsTable"));
  QPointer<WizardWindow> gone(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

TEST_F(WizardTest, ClosingTheProgramEndsAWaitingRun) {
  choosePort(1);
  w->show();
  script({{1, {[this] {
             EXPECT_FALSE(w->close());  // not while the program runs
             Live().bClosing = true;
             EXPECT_TRUE(w->close());
           }}}});
  w->OKButton_Click();
  EXPECT_EQ(w->shownPages, (QList<int>{1}));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(host.calls.contains("LoadPointsTable"));
}

TEST_F(WizardTest, MissingPortKeepsTheFirstScreen) {
  mapPorts({});
  FillPortList();
  w->Form_Load();
  choosePort(3);
  w->show();
  w->OKButton_Click();
  EXPECT_TRUE(w->shownPages.isEmpty());
  EXPECT_EQ(Live().iComPort, 0);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(prompts->asked().empty());
}

TEST_F(WizardTest, TwoLanesWithTrackPowerOpenTheSecondPortInModeThree) {
  choosePort(1);
  script({{1, {next(1)}},
          {2, {[this] {
             // OK took the box as type 5 and the hardware page set four lanes.
             EXPECT_TRUE(w->OptSpurAnzahl[1]->isChecked());
             w->OptSpurAnzahl[0]->click();
             w->chkBahnStrom->click();
             EXPECT_TRUE(w->fraComport2->isEnabled());
             // The list holds every port but the first, once.
             EXPECT_EQ(w->cmBComPort2->count(), 3);
             w->cmBComPort2->setEditText("2");
             w->cmd[2]->click();
           }}},
          {4, {[this] {
             EXPECT_TRUE(frmComPort().bInputTestActive);
             EXPECT_EQ(w->cmdC2Test[0]->text(), "A1");
             FakeLines* l = lines(second.path());
             ASSERT_NE(l, nullptr);
             w->cmdC2Test[0]->click();
             EXPECT_TRUE(l->dtr);
             EXPECT_TRUE(WizardWindow::Lit(w->cmdC2Test[0]));
             w->cmdC2Test[0]->click();
             EXPECT_FALSE(l->dtr);
             EXPECT_FALSE(WizardWindow::Lit(w->cmdC2Test[0]));
             w->cmd[4]->click();
           }}}});
  w->OKButton_Click();
  EXPECT_EQ(Live().iComPort2Mode, 3);
  EXPECT_EQ(Live().iComPort2, 2);
  EXPECT_TRUE(Live().bComPort2Ready);
  EXPECT_EQ(Live().iLaneCount, 2);
}

TEST_F(WizardTest, PitHardwareWithFourLanesGivesModeTwoAndFailingPortKeepsPage) {
  Live().iBoxType = 4;
  choosePort(1);
  script({{1, {next(1)}},
          {2, {[this] {
             w->OptSpurAnzahl[1]->click();
             w->chkBoxenStopp->click();
             EXPECT_TRUE(w->fraComport2->isEnabled());
             w->cmBComPort2->setEditText("4");  // no such port
             w->cmd[2]->click();
             ASSERT_FALSE(w->aPageDone[2]);
             EXPECT_TRUE(w->fra[2]->isVisibleTo(w));
             ASSERT_FALSE(prompts->texts().isEmpty());
             EXPECT_EQ(prompts->texts().last(), "4 : Schnitstelle kann nicht initialisiert werden");
             w->cmBComPort2->setEditText("2");
             w->cmd[2]->click();
           }}},
          {4, {[this] {
             EXPECT_EQ(w->cmdC2Test[2]->text(), "BS3");
             w->Comport2TestAnzeige(7);
             EXPECT_TRUE(WizardWindow::Lit(w->cmdC2Test[2]));
             w->cmd[4]->click();
           }}}});
  w->OKButton_Click();
  EXPECT_EQ(Live().iComPort2Mode, 2);
  EXPECT_EQ(Live().iLaneCount, 4);
  EXPECT_TRUE(Live().tPitStop.bPitStopHardware);
  EXPECT_EQ(IniReadValue("BOXENSTOPP", "Hardware", Live().sIniFile), "True");
}

TEST_F(WizardTest, BackFromPageTwoShowsPageOneAsLeftAndBackFromTestRebuildsPageTwo) {
  choosePort(1);
  script({{1,
           {[this] {
              w->ChkKontakte->userClick();
              w->cmd[1]->click();
            },
            [this] {
              EXPECT_TRUE(w->ChkKontakte->isChecked());
              w->cmd[1]->click();
            }}},
          {2,
           {back(2), next(2),
            [this] {
              // Back from the test page: no lap goes to a page that is no longer shown.
              EXPECT_FALSE(frmComPort().bInputTestActive);
              w->cmd[2]->click();
            }}},
          {4, {back(4), next(4)}}});
  w->OKButton_Click();
  EXPECT_EQ(w->shownPages, (QList<int>{1, 2, 1, 2, 4, 2, 4}));
}

TEST_F(WizardTest, TestPageLampsAndPitTexts) {
  auto& s = Live();
  s.iComPort = 1;
  s.iLaneCount = 2;
  s.tPitStop.bPitStopHardware = true;
  w->ComportTestFestlegen();
  EXPECT_EQ(w->cmdC1Test[2]->text(), "BS1");
  EXPECT_EQ(w->cmdC1Test[3]->text(), "BS2");
  EXPECT_FALSE(!w->fraCom2Test->isHidden());
  struct Case {
    bool pitLane;
    int16_t puls, kontakt;
    QString caption;
    int lit;
  } cases[] = {
      {false, 2, 3, "ComPort : 1  |  BOXENSTOPP AUSFAHRT", 1},
      {true, 1, 3, "ComPort : 1  |  BOXENSTOPP EINFAHRT (Pit-Lane)", 0},
      {true, 4, 4, "ComPort : 1  |  BOXENSTOPP AUSFAHRT (Pit-Lane)", 3},
      {false, 9, 0, "ComPort : 1  |  ", -1},
  };
  // The light-barrier decoder's passages reach the page while it is in use.
  frmComPort().bInputTestActive = true;
  for (const auto& c : cases) {
    s.bPitLaneSensors = c.pitLane;
    frmComPort().LS_EVENTNOW(c.puls, c.kontakt);
    EXPECT_EQ(w->fraCom1Test->title(), c.caption);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WizardWindow::Lit(w->cmdC1Test[i]), i == c.lit) << i;
  }
  EXPECT_TRUE(calls.isEmpty());
  // Hole counting shows the second port's events on the first display.
  s.iSensorMode = 2;
  Hooks().Comport2TestAnzeige(2);
  EXPECT_TRUE(WizardWindow::Lit(w->cmdC1Test[1]));
  w->cmdC1Test_Click(1);
  EXPECT_FALSE(WizardWindow::Lit(w->cmdC1Test[1]));
}

TEST_F(WizardTest, TestPageShowsFirstPortLineEventsWhileActive) {
  Live().iComPort = 1;
  ASSERT_TRUE(frmComPort().TalmekoBoxComportFestlegen(1).isEmpty());
  frmComPort().bInputTestActive = true;
  Live().bStartingUp = false;
  FakeLines* l = lines(first.path());
  ASSERT_NE(l, nullptr);
  w->ComportTestFestlegen();
  l->inject(comm::kEvDSR);
  EXPECT_TRUE(waitFor([&] { return WizardWindow::Lit(w->cmdC1Test[1]); }));
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WizardTest, LightBarrierControls) {
  auto& s = Live();
  w->chkPro_X->click();
  EXPECT_EQ(s.iSensorMode, 5);
  EXPECT_FALSE(!w->chkPITLANE->isHidden());
  EXPECT_TRUE(frmComPort().chkPro_X);
  w->chkPro_X->click();
  EXPECT_EQ(s.iSensorMode, 0);

  // Ticked while something set the mode to 0: hole counting, pit-lane box on the next set-up.
  w->chkPro_X->click();
  s.iSensorMode = 0;
  w->ProXEinstellung();
  EXPECT_EQ(s.iSensorMode, 2);
  EXPECT_TRUE(w->OptPro_x[2]->isChecked());
  EXPECT_FALSE(!w->chkPITLANE->isHidden());
  w->ProXEinstellung();
  EXPECT_TRUE(!w->chkPITLANE->isHidden());

  // Hole counting forces four lanes on the lanes page.
  w->Bahnfestlegen();
  EXPECT_TRUE(w->OptSpurAnzahl[1]->isChecked());
  EXPECT_FALSE(w->OptSpurAnzahl[0]->isEnabled());
  EXPECT_FALSE(w->fraComport2->isEnabled());
  // The camera sets the mode to 0 while the box stays ticked: the hardware page's set-up then
  // gives hole counting.
  w->chkPro_X->setChecked(false);
  w->OptPro_x[5]->setChecked(true);  // ticks the box again, as its click does
  ASSERT_TRUE(w->chkPro_X->isChecked());
  ASSERT_EQ(s.iSensorMode, 5);
  w->cmdCAM_Click();
  EXPECT_EQ(s.iSensorMode, 0);
  w->Hardwarefestlegen();
  EXPECT_EQ(s.iSensorMode, 2);
  EXPECT_TRUE(w->chkPro_X->isChecked());

  // Contacts clear it again.
  w->ChkKontakte->userClick();
  EXPECT_FALSE(w->chkPro_X->isChecked());
  EXPECT_EQ(s.iSensorMode, 0);
}

}  // namespace
