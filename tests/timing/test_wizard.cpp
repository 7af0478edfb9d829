// The hardware set-up wizard driven through its buttons: every identification outcome and the
// pages it leads through, the lanes page's second-port rules, the input test page's displays
// and the light-barrier controls.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/hardware.h"
#include "core/inifile.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/model.h"
#include "race/services.h"
#include "tests/timing/fakebox.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"
#include "timing/usbpages.h"
#include "timing/wizard.h"
#include "ui/inputclock.h"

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
  void Beep() override { *calls << "Beep"; }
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
  EXPECT_EQ(w->lstComPort->item(0)->text(), "COM 1\n  " + first.path());  // its device below it
  EXPECT_TRUE(w->chkSim->text().startsWith("Simulation (Kontakteausl"));
  EXPECT_FALSE(w->chkTKUSB->isVisibleTo(w));
  for (int n : {0, 1, 2, 4}) EXPECT_EQ(w->cmd[n]->text(), "&weiter");
  EXPECT_EQ(w->cmdz[2]->text(), "&zurück");
  EXPECT_EQ(w->cmdz[0], nullptr);
  EXPECT_EQ(w->fra[2]->title(), "Spur-Festlegung");
}

// Opened again (from the options window), the first screen shows the lap input in force.
TEST_F(WizardTest, SimulationBoxFollowsTheSettingWhenShown) {
  struct Case {
    int16_t simulation;
    bool tickedBefore;
  } cases[] = {{1, false}, {0, true}, {1, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simulation * 10 + c.tickedBefore);
    w->hide();
    w->chkSim->setChecked(c.tickedBefore);
    Live().iSimulation = c.simulation;
    w->show();
    EXPECT_EQ(w->chkSim->isChecked(), c.simulation == 1);
  }
  // The camera button leaves the simulation: shown again, the box is clear.
  Live().iSimulation = 1;
  w->show();
  w->cmdCAM_Click();
  w->show();
  EXPECT_FALSE(w->chkSim->isChecked());
  // OK with the box as shown keeps the simulation.
  Live().iSimulation = 1;
  w->hide();
  w->show();
  w->OKButton_Click();
  EXPECT_EQ(Live().iSimulation, 1);
  EXPECT_TRUE(w->shownPages.isEmpty());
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
             // The wizard cannot start twice.
             EXPECT_FALSE(w->OKButton->isEnabled());
             EXPECT_FALSE(w->SuchenButton->isEnabled());
             EXPECT_FALSE(w->cmdCAM->isEnabled());
             w->OKButton_Click();
             w->cmdCAM_Click();
             EXPECT_EQ(w->shownPages, (QList<int>{0}));
             EXPECT_EQ(Live().iComPort, 1);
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

// The first screen shows the lap source only: from a two-lane screen with the simulation in
// force, every way of leaving the simulation box ticked keeps the lanes and the screen, and the
// box's tick is what the setting follows: a press anywhere on its wrapped caption toggles it,
// a press released beside it changes neither.
TEST_F(WizardTest, TheFirstScreenStoresTheSourceItShowsAndNothingElse) {
  struct Case {
    const char* name;
    int lanes, display;
    std::function<void(WizardWindow*)> gesture;
    bool simAfter;
    int lanesAfter, displayAfter;
  };
  auto clickAt = [](double fx, double fy) {
    return [fx, fy](WizardWindow* w) {
      const QRect r = w->chkSim->rect();
      QTest::mouseClick(
          w->chkSim, Qt::LeftButton, {},
          QPoint(static_cast<int>(r.width() * fx), static_cast<int>(r.height() * fy)));
    };
  };
  const Case cases[] = {
      {"kept ticked, two-lane screen", 2, 0, [](WizardWindow*) {}, true, 2, 0},
      {"kept ticked, three lanes on the grid", 3, 1, [](WizardWindow*) {}, true, 3, 1},
      {"press released beside the box", 2, 0,
       [](WizardWindow* w) {
         QTest::mousePress(w->chkSim, Qt::LeftButton, {}, QPoint(8, 8));
         QTest::mouseRelease(w->chkSim, Qt::LeftButton, {}, QPoint(-20, -20));
       },
       true, 2, 0},
      {"unticked on the caption's first line", 2, 0, clickAt(0.6, 0.06), false, 2, 0},
      {"unticked on the caption's last line", 2, 0, clickAt(0.6, 0.94), false, 2, 0},
      {"unticked by the keyboard", 2, 0,
       [](WizardWindow* w) { QTest::keyClick(w->chkSim, Qt::Key_Space); }, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = Live();
    s.iComPort = 0;
    s.iSimulation = 1;
    s.iLaneCount = static_cast<int16_t>(c.lanes);
    s.iDisplayType = static_cast<int16_t>(c.display);
    IniWriteValue("SET", "Simulation", "1", s.sIniFile);
    IniWriteValue("SET", "SpurAnzahl", QString::number(c.lanes), s.sIniFile);
    IniWriteValue("SET", "AnzeigeTyp", QString::number(c.display), s.sIniFile);
    detected = "nicht vorhanden";  // no box: the port set-up fails and the screen stays
    w->hide();
    w->show();
    ASSERT_TRUE(w->chkSim->isChecked());
    c.gesture(w);
    EXPECT_EQ(w->chkSim->isChecked(), c.simAfter);
    EXPECT_EQ(s.iSimulation, c.simAfter ? 1 : 0);
    w->OKButton_Click();
    // Unticked, the box leads to a port that cannot be set up: the simulation stays in force.
    EXPECT_EQ(s.iSimulation, 1);
    EXPECT_EQ(s.iLaneCount, c.lanesAfter);
    EXPECT_EQ(s.iDisplayType, c.displayAfter);
    EXPECT_EQ(IniReadValue("SET", "Simulation", s.sIniFile), "1");
    EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", s.sIniFile), QString::number(c.lanesAfter));
    EXPECT_EQ(IniReadValue("SET", "AnzeigeTyp", s.sIniFile), QString::number(c.displayAfter));
    w->hide();
    prompts->clear();
  }
  // A first set-up, with no source in force yet, takes the simulation's four lanes on the grid.
  Live().iSimulation = 0;
  Live().iLaneCount = 2;
  Live().iDisplayType = 0;
  w->hide();
  w->show();
  w->chkSim->userClick();
  w->OKButton_Click();
  EXPECT_EQ(Live().iLaneCount, 4);
  EXPECT_EQ(Live().iDisplayType, 1);
}

// Start-up gave up on the USB box; the user then chose another source: a box that answers
// after all does not take the laps back.
TEST_F(WizardTest, AfterTheUsersChoiceALateUsbBoxStaysOut) {
  AwaitLateUsbHandshake();
  w->chkSim->userClick();
  w->OKButton_Click();
  TK_USBAuswerten(QByteArrayLiteral("TKUSB_OK\r"));
  EXPECT_FALSE(gUsbBox[1].bConnected);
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

// Leaving the control unit for any other source: its link goes (port closed, polls and
// watchdog stopped), the Start it had greyed is back and its lost link is no longer reported,
// so the program races with the new source at once.
TEST_F(WizardTest, AnotherSourceEndsTheControlUnitsHold) {
  struct Unit : ControlUnitPort {
    bool open = true;
    bool polling = true;
    bool PortOpen() override { return open; }
    // What the unit still sent is handed on as its port closes: a status frame says it is there.
    void ClosePort() override {
      if (open) {
        Live().bControlUnit = true;
        Live().iControlUnitKind = kCuStatusFrames;
      }
      open = false;
    }
    void StopPolling() override { polling = false; }
  };
  // The unit's settings dialog, open beside the race screen.
  struct Dialog : ControlUnitLink {
    bool shown = true;
    void CUDialog_Visible(bool on) override { shown = on; }
    bool CUDialog_IsVisible() override { return shown; }
  };
  enum Source { Simulation, Contacts, Camera };
  struct Case {
    Source source;
    bool linkLost;  // the watchdog's question was answered, the unit is no source any more
  } cases[] = {{Simulation, false}, {Contacts, false}, {Camera, false}, {Contacts, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source * 10 + c.linkLost);
    Unit unit;
    SetControlUnitPort(&unit);
    Dialog dialog;
    SetControlUnitLink(&dialog);
    auto& s = Live();
    s.bControlUnit = !c.linkLost;
    s.iControlUnitKind = kCuStatusFrames;
    gControlUnit[1].bLinkDown = c.linkLost;
    SetFunctionButton(2, false);  // no race runs
    SetFunctionButton(0, false);  // the unit starts the races
    s.iComPort = 1;
    w->chkSim->setChecked(c.source == Simulation);
    if (c.source == Camera) {
      w->cmdCAM_Click();
    } else {
      choosePort(1);
      script({{1, {[this] {
                 // The page shows the unit as the source in force; the user takes contacts.
                 w->ChkKontakte->userClick();
                 w->cmd[1]->click();
               }}},
              {2, {next(2)}},
              {4, {next(4)}}});
      w->OKButton_Click();
    }
    EXPECT_FALSE(s.bControlUnit);
    EXPECT_FALSE(unit.open);
    EXPECT_FALSE(unit.polling);
    EXPECT_FALSE(host.calls.join(' ').contains("OpenCU")) << "the unit's port opened again";
    EXPECT_FALSE(gControlUnit[1].bLinkDown);
    EXPECT_EQ(s.iControlUnitKind, kCuWithoutStatus);
    EXPECT_TRUE(MainModel().CmdF[0].bEnabled);
    EXPECT_EQ(IniReadValue("CARRERA_DRZ", "DRZ", s.sIniFile), "False");
    EXPECT_FALSE(dialog.shown) << "the unit's dialog stayed open";
    SetControlUnitPort(nullptr);
    SetControlUnitLink(nullptr);
  }
  // A race under way keeps its Start greyed.
  Live().iControlUnitKind = kCuStatusFrames;
  SetFunctionButton(2, true);
  SetFunctionButton(0, false);
  w->chkSim->setChecked(true);
  w->OKButton_Click();
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
}

// A re-run shows on the lanes page what is saved, and "weiter" stores it again unchanged.
TEST_F(WizardTest, ReRunShowsAndKeepsTheSavedLanesAndTrackPower) {
  auto& s = Live();
  s.iLaneCount = 2;
  s.iComPort2 = 2;
  s.iComPort2Mode = 3;
  s.bComPort2Ready = true;
  s.tPitStop.bPitStopHardware = true;
  s.tPitStop.bPitEndBeforeLine = true;
  w->chkBahnStrom->setChecked(false);  // as a fresh start leaves the page
  choosePort(1);
  script({{1, {next(1)}},
          {2, {[this] {
             EXPECT_TRUE(w->OptSpurAnzahl[0]->isChecked());
             EXPECT_TRUE(w->chkBahnStrom->isChecked());
             EXPECT_TRUE(w->chkBahnStrom->isEnabled());
             EXPECT_TRUE(w->fraComport2->isEnabled());
             EXPECT_EQ(w->cmBComPort2->currentText(), "2");
             EXPECT_TRUE(w->chkBoxenStopp->isChecked());
             EXPECT_TRUE(w->chkBS_SensorPOS->isChecked());
             EXPECT_TRUE(w->chkBS_SensorPOS->isEnabled());
             w->cmd[2]->click();
             EXPECT_TRUE(w->aPageDone[2]);
           }}},
          {4, {next(4)}}});
  w->OKButton_Click();
  EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
  auto ini = [&](const char* section, const char* key) {
    return IniReadValue(section, key, s.sIniFile);
  };
  EXPECT_EQ(ini("SET", "SpurAnzahl"), "2");
  EXPECT_EQ(ini("SET", "COMPORT2"), "2");
  EXPECT_EQ(ini("SET", "COMPORT2Modus"), "3");
  EXPECT_EQ(ini("BOXENSTOPP", "Hardware"), "True");
  EXPECT_EQ(ini("BOXENSTOPP", "SensorPOS"), "True");

  // Four lanes without pit stops saved: no power tick, no port box that asks for a port.
  s.iLaneCount = 4;
  s.iComPort2 = 0;
  s.iComPort2Mode = 0;
  s.tPitStop.bPitStopHardware = false;
  script({{1, {next(1)}},
          {2, {[this] {
             EXPECT_TRUE(w->OptSpurAnzahl[1]->isChecked());
             EXPECT_FALSE(w->chkBahnStrom->isChecked());
             EXPECT_FALSE(w->fraComport2->isEnabled());
             w->cmd[2]->click();
           }}},
          {4, {next(4)}}});
  w->OKButton_Click();
  EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
  EXPECT_EQ(ini("SET", "SpurAnzahl"), "4");
}

// A second port typed on the lanes page that was then left for the control unit is not saved
// beside the unit; the USB box's own track power leaves no second port either.
TEST_F(WizardTest, NoSecondPortStaysBesideASourceThatDoesNotUseIt) {
  choosePort(1);
  script({{1, {next(1), [this] {
                 w->chkDRZ->userClick();
                 w->cmd[1]->click();
               }}},
          {2, {[this] {
             w->OptSpurAnzahl[1]->click();
             w->chkBoxenStopp->click();
             w->cmBComPort2->setEditText("5");  // no such port: the page stays
             w->cmd[2]->click();
             ASSERT_FALSE(w->aPageDone[2]);
             w->cmdz[2]->click();
           }}}});
  w->OKButton_Click();
  EXPECT_TRUE(Live().bControlUnit);
  EXPECT_EQ(IniReadValue("CARRERA_DRZ", "DRZ", Live().sIniFile), "True");
  EXPECT_EQ(IniReadValue("SET", "COMPORT2", Live().sIniFile), "0");
  EXPECT_EQ(IniReadValue("SET", "COMPORT2Modus", Live().sIniFile), "0");

  Live().iComPort2 = 5;
  UsbConfigWeiter({"4", false, false, false, false});
  EXPECT_EQ(Live().iComPort2, 0);
  EXPECT_EQ(Live().iComPort2Mode, 0);
}

// The second click of a quick double click on a page's "weiter" does not confirm the page
// that comes up under the mouse; a click once the page is seen does.
TEST_F(WizardTest, ADoubleClickConfirmsOnlyThePageItWasAimedAt) {
  // When each page reached the screen, on the clock of the input events: told below.
  std::vector<inputclock::Ready> drawn;
  inputclock::SetSource([&](QWidget*, inputclock::Ready ready) { drawn.push_back(ready); });
  struct SourceBack {
    ~SourceBack() { inputclock::SetSource(nullptr); }
  } back;
  w->show();
  choosePort(1);
  bool secondClickTook = true;
  script({{1, {[&, this] {
             QCoreApplication::processEvents();
             for (auto& d : drawn) d(9000);  // page 1 was seen
             drawn.clear();
             QTest::lastMouseTimestamp = 10000;
             QTest::mouseClick(w->cmd[1], Qt::LeftButton);
           }}},
          {2, {[&, this] {
             // The double click's second, made 80 ms after the first, delivered however late
             // page 2 comes: before page 2 was drawn.
             QCoreApplication::processEvents();
             time->advanceMs(5000);
             QTest::lastMouseTimestamp = 10080;
             QTest::mouseClick(w->cmd[2], Qt::LeftButton);
             secondClickTook = w->aPageDone[2];
             for (auto& d : drawn) d(15000);  // page 2 is on the screen
             drawn.clear();
             QTest::lastMouseTimestamp = 15010;
             if (!w->aPageDone[2]) QTest::mouseClick(w->cmd[2], Qt::LeftButton);
           }}},
          {4, {next(4)}}});
  w->OKButton_Click();
  EXPECT_FALSE(secondClickTook);
  EXPECT_EQ(w->shownPages, (QList<int>{1, 2, 4}));
}

TEST_F(WizardTest, ProgramEndWhileAPageWaitsEndsTheRun) {
  choosePort(1);
  script({{1, {[] { DeleteWizard(); }}}});
  w->OKButton_Click();
  EXPECT_EQ(WizardIfMade(), nullptr);
  EXPECT_EQ(w->shownPages, (QList<int>{1}));
  EXPECT_FALSE(frmComPort().bWizardBusy);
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

// The TCP input in force and nothing ticked: OK keeps it. The port it listens on is its own;
// no serial port is set up for it and nothing is asked.
TEST_F(WizardTest, AnUnchangedOkKeepsTheTcpInput) {
  for (const int16_t port : {int16_t{-5000}, int16_t{INT16_MIN}}) {
    SCOPED_TRACE(port);
    Live().iComPort = port;
    Live().iLaneCount = 8;
    FillPortList();
    w->Form_Load();
    w->show();
    w->OKButton_Click();
    EXPECT_TRUE(prompts->asked().empty());
    EXPECT_TRUE(w->shownPages.isEmpty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Live().iComPort, port);
    EXPECT_EQ(Live().iLaneCount, 8);
    EXPECT_FALSE(frmComPort().MSComm1.isOpen());
    if (port != INT16_MIN) {
      EXPECT_EQ(IniReadValue("SET", "COMPORT", Live().sIniFile), QString::number(port));
    }
  }
}

// An OK whose port cannot be set up leaves the lap source in force: the record holds it again
// and the settings file is not touched, whatever the first screen's boxes had changed.
TEST_F(WizardTest, AFailedOkLeavesTheSourceInForce) {
  mapPorts({{1, first.path()}, {2, second.path()}});
  struct Case {
    const char* name;
    int16_t simulation, port;
    bool unit;
    bool untickSimulation;
    bool tickMissingPort;  // port 3, which is not there
    const char* message;
  };
  const Case cases[] = {
      {"simulation, its box unticked", 1, 0, false, true, false, "0 : "},
      {"simulation, its box unticked and a missing port ticked", 1, 0, false, true, true, "3 : "},
      {"timing box on port 1", 0, 1, false, false, true, "3 : "},
      {"network input", 0, -5000, false, false, true, "3 : "},
      {"control unit on port 2", 0, 2, true, false, true, "3 : "},
      {"nothing yet", 0, 0, false, false, true, "3 : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = Live();
    s.iSimulation = c.simulation;
    s.iComPort = c.port;
    s.bControlUnit = c.unit;
    s.iBoxType = kBox2X2;
    const QByteArray file = QStringLiteral(
                                "[SET]\r\nSimulation=%1\r\nCOMPORT=%2\r\nTalmekoBox=4\r\n"
                                "[CARRERA_DRZ]\r\nDRZ=%3\r\n[BOXENSTOPP]\r\nHardware=True\r\n")
                                .arg(c.simulation)
                                .arg(c.port)
                                .arg(c.unit ? "True" : "False")
                                .toLatin1();
    QFile ini(s.sIniFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(file);
    ini.close();
    detected = "nicht vorhanden";
    prompts->clear();
    w->hide();
    w->show();
    if (c.untickSimulation) {
      w->chkSim->userClick();
      ASSERT_EQ(s.iSimulation, 0);
    }
    if (c.tickMissingPort) choosePort(3);
    w->OKButton_Click();
    ASSERT_FALSE(prompts->texts().isEmpty());
    EXPECT_EQ(prompts->texts().last(),
              QString::fromLatin1(c.message) + "Schnitstelle kann nicht initialisiert werden");
    EXPECT_TRUE(w->isVisible()) << "the first screen stays for another choice";
    EXPECT_EQ(s.iSimulation, c.simulation);
    EXPECT_EQ(s.iComPort, c.port);
    EXPECT_EQ(s.bControlUnit, c.unit);
    EXPECT_EQ(s.iBoxType, kBox2X2);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), file) << "the settings file was written";
    ini.close();
  }
}

// The pit stops set up for the track stay with the simulation, which drives them; the camera,
// which has no pit sensors, and a control unit's tank, which is no set-up of the track, do not
// keep them.
TEST_F(WizardTest, TheSimulationKeepsThePitStopsSetUp) {
  enum Choice { SimulationFromSimulation, SimulationFromPort, SimulationFromUnit, TheCamera };
  struct Case {
    const char* name;
    Choice choice;
    bool hardware;
  } cases[] = {
      {"simulation again", SimulationFromSimulation, true},
      {"simulation after the timing box", SimulationFromPort, true},
      {"simulation after the control unit", SimulationFromUnit, false},
      {"camera", TheCamera, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = Live();
    s.iSimulation = c.choice == SimulationFromSimulation ? 1 : 0;
    s.iComPort = c.choice == SimulationFromSimulation ? 0 : 1;
    s.bControlUnit = c.choice == SimulationFromUnit;
    s.tPitStop.bPitStopHardware = true;
    s.tPitStop.bRefuel = true;
    s.tPitStop.bPitStopsActive = true;
    IniWriteValue("BOXENSTOPP", "Hardware", "True", s.sIniFile);
    w->hide();
    w->show();
    if (c.choice == TheCamera) {
      w->cmdCAM_Click();
    } else {
      if (!w->chkSim->isChecked()) w->chkSim->userClick();
      w->OKButton_Click();
      EXPECT_EQ(s.iSimulation, 1);
    }
    EXPECT_EQ(s.tPitStop.bPitStopHardware, c.hardware);
    EXPECT_EQ(IniReadValue("BOXENSTOPP", "Hardware", s.sIniFile), c.hardware ? "True" : "False");
    EXPECT_EQ(s.tPitStop.bPitStopsActive, c.choice != TheCamera);
  }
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
             // A number beyond every port is refused, naming the range; nothing is taken.
             for (const char* typed : {"1000000", "-3", "65538", "256"}) {
               prompts->clear();
               Live().iComPort2 = 7;
               w->cmBComPort2->setEditText(QString::fromLatin1(typed));
               w->cmd[2]->click();
               ASSERT_FALSE(w->aPageDone[2]);
               EXPECT_EQ(prompts->texts(),
                         QStringList{QStringLiteral("„%1“ ist keine gültige Schnittstelle.\r\n"
                                                    "Bitte eine Nummer von 1 bis 255 eingeben.")
                                         .arg(QString::fromLatin1(typed))});
               EXPECT_EQ(Live().iComPort2, 7);
             }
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

// The pit-stop box on the lanes page shows what will be saved, whichever way the user came
// back to the page: ticked, back to page 1 and forward again, the box is still ticked and the
// file says True; unticked it says False, ticked again True.
TEST_F(WizardTest, PitStopBoxShowsWhatIsSavedAfterBackAndForward) {
  Live().iBoxType = 4;
  choosePort(1);
  auto shownAndSaved = [this](bool on) {
    EXPECT_EQ(w->chkBoxenStopp->isChecked(), on);
    EXPECT_EQ(Live().tPitStop.bPitStopHardware, on);
    EXPECT_EQ(IniReadValue("BOXENSTOPP", "Hardware", Live().sIniFile),
              QString::fromLatin1(on ? "True" : "False"));
  };
  script({{1, {next(1), next(1), next(1)}},
          {2,
           {[this] {
              w->OptSpurAnzahl[1]->click();
              w->chkBoxenStopp->click();
              w->cmdz[2]->click();
            },
            [&, this] {
              shownAndSaved(true);
              w->cmdz[2]->click();
            },
            [&, this] {
              shownAndSaved(true);
              w->chkBoxenStopp->click();
              shownAndSaved(false);
              w->chkBoxenStopp->click();
              shownAndSaved(true);
              w->cmBComPort2->setEditText("2");
              w->cmd[2]->click();
            },
            [&, this] {
              shownAndSaved(true);  // back from the test page: as page 2 stored it
              w->cmd[2]->click();
            }}},
          {4, {back(4), next(4)}}});
  w->OKButton_Click();
  shownAndSaved(true);
  EXPECT_EQ(Live().iComPort2Mode, 2);
}

TEST_F(WizardTest, LanesPageStoresLanesAndTheSecondPort) {
  auto& s = Live();
  s.iComPort = 1;
  s.iBoxType = 5;
  struct Case {
    int16_t sensorMode;
    int option;  // OptSpurAnzahl: 0 two, 1 four, 2 three lanes
    bool power, pit;
    int16_t lanes, mode2, port2, display;
  } cases[] = {
      {0, 0, true, false, 2, 3, 2, 0},   // track power through the second port
      {0, 2, false, true, 3, 2, 2, 1},   // three lanes with the pit-stop extension
      {0, 0, false, false, 2, 0, 0, 0},  // neither: no second port
      {2, 1, false, false, 4, 0, 0, 1},  // hole counting: four lanes, no second port
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lanes);
    s.iSensorMode = c.sensorMode;
    s.iComPort2Mode = 0;
    s.tPitStop.bPitStopHardware = false;
    w->chkBoxenStopp->setChecked(false);
    w->chkBahnStrom->setChecked(false);
    w->chkScreenTyp->setChecked(false);
    w->Bahnfestlegen();
    if (c.sensorMode != 2) w->OptSpurAnzahl[c.option]->click();
    if (c.option == 0) w->chkScreenTyp->setChecked(false);  // the user's choice with two lanes
    if (c.pit) w->chkBoxenStopp->click();
    if (c.power) w->chkBahnStrom->click();
    if (c.port2) w->cmBComPort2->setEditText("2");
    const auto asked = prompts->asked().size();
    w->cmd_Click(2);
    EXPECT_TRUE(w->aPageDone[2]);
    EXPECT_EQ(prompts->asked().size(), asked);
    EXPECT_EQ(s.iLaneCount, c.lanes);
    EXPECT_EQ(s.iComPort2Mode, c.mode2);
    EXPECT_EQ(s.iComPort2, c.port2);
    EXPECT_EQ(s.bComPort2Ready, c.port2 > 0);
    EXPECT_EQ(s.iDisplayType, c.display);
    frmComPort().MSComm2.close();
  }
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
              // Built three times, the second-port list still holds each port once.
              EXPECT_EQ(w->cmBComPort2->count(), 3);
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

// ---- The USB box's pages, with the box on a pseudo-terminal ----------------------------------

class UsbWizardTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    mapPorts({{1, first.path()}, {2, second.path()}, {3, usb.path()}});
    Live().iComPort = 3;
    gBoxName = "TALMEKO DOD4e4";
  }
  // Opens the box's port as the wizard finds it and forgets the greeting.
  void openBox() {
    ASSERT_EQ(OpenUsbBoxPort(0), "0");
    ASSERT_TRUE(box.waitReceived(1));
    box.take();
  }
  QByteArray written(int expected) {
    box.waitReceived(expected, expected == 0 ? 100 : 2000);
    return box.take();
  }
  // Lets the box's bytes reach the parser.
  void deliver(const QByteArray& bytes, std::function<bool()> done) {
    box.send(bytes);
    ASSERT_TRUE(waitFor(std::move(done)));
  }
  QColor statusColor() const { return w->lblTKUSBStatus->palette().color(QPalette::WindowText); }

  Pty usb;
  FakeBox box{usb};
  UsbBoxRecord& b = gUsbBox[1];
};

TEST_F(UsbWizardTest, ModePageSelectsTheSavedModeAndSendsOnlyAChange) {
  openBox();
  struct Case {
    int16_t mode;
    int preselected;
    int chosen;
    QByteArray sent;
  } cases[] = {
      {0, -1, 1, "0>2"},  // none selected for mode 0
      {3, 2, 2, ""},      // "PRO-X Lochzählung Modus", kept: nothing sent
      {3, 2, 3, "0>4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    b.iMode = c.mode;
    w->TKUSB_Festlegen();
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(w->OptTKUSB[k]->isChecked(), k == c.preselected) << k;
      EXPECT_FALSE(w->OptTKUSB[k]->isHidden());
    }
    w->OptTKUSB[c.chosen]->click();
    w->cmd_Click(5);
    EXPECT_EQ(written(c.sent.size()), c.sent);
    EXPECT_EQ(b.iMode, c.chosen + 1);
  }
  EXPECT_EQ(w->OptTKUSB[2]->text(), "PRO-X Lochzählung Modus");
  EXPECT_EQ(w->fra[5]->title(), "Talmeko USB Konfiguration");
}

TEST_F(UsbWizardTest, MicrocontrollerBoxOffersContactsFourLanesAndNoButtonOption) {
  b.iHardwareKind = 2;
  b.iMode = 4;
  b.sTypeName = "VEROZEZ";
  w->TKUSB_Festlegen();
  EXPECT_EQ(w->fra[5]->title(), "VEROZEZ");
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(w->OptTKUSB[k]->isHidden()) << k;
  EXPECT_TRUE(w->OptTKUSB[3]->isChecked());
  EXPECT_EQ(w->OptTKUSB[3]->text(), "Lichtschranken oder Reedkontakt Modus");

  Live().iLaneCount = 3;
  w->chkTKUSB_RCLONG->setChecked(true);
  w->TKUSB_Config1();
  EXPECT_EQ(w->fra[6]->title(), "VEROZEZ");
  EXPECT_EQ(w->cmbSpurAnzahl->count(), 3);
  EXPECT_EQ(w->cmbSpurAnzahl->itemText(2), "4");
  EXPECT_EQ(w->cmbSpurAnzahl->currentText(), "3");
  EXPECT_TRUE(w->chkTKUSB_RCLONG->isHidden());
  EXPECT_FALSE(w->chkTKUSB_RCLONG->isChecked());
  // A typed 6 becomes 4 once the pit-stop extension is ticked.
  w->cmbSpurAnzahl->setEditText("6");
  w->chkTKUSB_BOXSTOPP->click();
  EXPECT_EQ(w->cmbSpurAnzahl->currentText(), "4");
  EXPECT_TRUE(w->chkTKUSB_PITLANE->isEnabled());
  // The test page sends nothing to this box and hides its status.
  openBox();
  w->TKUSB_Init_IO_Test();
  EXPECT_TRUE(w->fraTKUSBStatus->isHidden());
  EXPECT_EQ(w->fra[8]->title(), "VEROZEZ");
  EXPECT_EQ(written(0), QByteArray());
}

TEST_F(UsbWizardTest, ConfigurationPageOnlyTicksAndStoresWhatIsTicked) {
  auto& s = Live();
  s.iLaneCount = 6;
  s.iDisplayType = 0;
  s.tPitStop.bPitStopHardware = false;
  b.bNoRC2Long = true;
  b.bTrafficLight = true;
  w->chkTKUSB_BOXSTOPP->setChecked(true);  // left ticked by an earlier visit
  w->TKUSB_Config1();
  EXPECT_EQ(w->cmbSpurAnzahl->count(), 5);
  EXPECT_EQ(w->cmbSpurAnzahl->currentText(), "6");
  EXPECT_EQ(s.iDisplayType, 1);
  EXPECT_TRUE(w->chkTKUSB_BOXSTOPP->isChecked());
  EXPECT_TRUE(w->chkTKUSB_AMPEL->isChecked());
  EXPECT_TRUE(w->chkTKUSB_RCLONG->isChecked());  // the saved setting, so "&weiter" keeps it
  w->chkTKUSB_BAHNSTROM->click();
  s.bPitLaneSensors = true;
  w->cmd_Click(6);
  EXPECT_TRUE(s.tPitStop.bPitStopHardware);
  EXPECT_TRUE(b.bNoRC2Long);
  EXPECT_TRUE(b.bTrafficLight);
  EXPECT_EQ(s.iComPort2Mode, 10);
  EXPECT_TRUE(s.bComPort2Ready);
  EXPECT_FALSE(s.bPitLaneSensors);
  EXPECT_EQ(s.iLaneCount, 6);

  // Unticking the extension unticks and disables the pit-lane box.
  w->chkTKUSB_PITLANE->click();
  ASSERT_TRUE(w->chkTKUSB_PITLANE->isChecked());
  w->chkTKUSB_BOXSTOPP->click();
  EXPECT_FALSE(w->chkTKUSB_PITLANE->isChecked());
  EXPECT_FALSE(w->chkTKUSB_PITLANE->isEnabled());
  // A lane count that is no number leaves the lanes as they were; unticked power clears both.
  w->cmbSpurAnzahl->setEditText("viele");
  w->chkTKUSB_BAHNSTROM->click();
  w->chkTKUSB_RCLONG->click();  // the user's own untick does clear the setting
  w->cmd_Click(6);
  EXPECT_EQ(s.iLaneCount, 6);
  EXPECT_EQ(s.iComPort2Mode, 0);
  EXPECT_FALSE(s.bComPort2Ready);
  EXPECT_FALSE(s.tPitStop.bPitStopHardware);
  EXPECT_FALSE(b.bNoRC2Long);
}

TEST_F(UsbWizardTest, SensorPageByModeAndBoxes) {
  auto& s = Live();
  struct Case {
    int16_t mode;
    bool pitLane, boxStopp, endBeforeLine;
    std::array<bool, 4> shown;
    int selected;
    int picture;
    bool pitLaneSensors;
  } cases[] = {
      {4, false, true, true, {true, false, false, true}, 3, -1, false},
      {4, false, true, false, {true, false, false, true}, 0, -1, false},
      {2, true, true, false, {true, true, true, false}, 2, 2, true},
      {2, false, true, false, {true, false, false, true}, 3, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    b.iMode = c.mode;
    s.tPitStop.bPitEndBeforeLine = c.endBeforeLine;
    w->chkTKUSB_BOXSTOPP->setChecked(c.boxStopp);
    w->chkTKUSB_PITLANE->setChecked(c.pitLane);
    w->TKUSB_PL();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(!w->optPL[k]->isHidden(), c.shown[k]) << k;
    EXPECT_TRUE(w->optPL[c.selected]->isChecked());
    for (int k : {2, 3}) EXPECT_EQ(!w->PicSensor[k]->isHidden(), k == c.picture) << k;
    EXPECT_EQ(s.bPitLaneSensors, c.pitLaneSensors);
    w->cmd_Click(7);
    EXPECT_EQ(s.tPitStop.bPitEndBeforeLine, c.selected == 3);
  }
  EXPECT_EQ(w->optPL[2]->text(),
            "Sensor 3 in der PitLane und 4 auf der Strecke, TopSpeed Messung möglich");
  // Digital car IDs: eight of them.
  b.iMode = 1;
  s.iLaneCount = 4;
  w->chkTKUSB_PITLANE->setChecked(true);
  w->TKUSB_PL();
  EXPECT_TRUE(w->chkTKUSB_BOXSTOPP->isChecked());
  w->cmd_Click(7);
  EXPECT_TRUE(s.bPitLaneSensors);
  EXPECT_EQ(s.iLaneCount, 8);
}

TEST_F(UsbWizardTest, LapFramesLightTheirInputOnTheTestPage) {
  openBox();
  b.bIOTest = true;
  struct Case {
    int16_t mode;
    QByteArray frame;
    int lit;
    QString caption;
  } cases[] = {
      {2, "1C\r", 0, "ID3 / Sensor: 1"},  // car 3 on sensor 1
      {4, "2A\r", 1, "Spur: 2"},
      {2, "9C\r", -1, ""},  // sensor 9 has no input
      {2, "0C\r", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.toStdString());
    b.iMode = c.mode;
    host.calls.clear();
    w->IOTESTTK_USB(5, 5);  // something lit before
    host.calls.clear();
    deliver(c.frame, [&] { return host.calls.contains("Beep"); });
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(w->optInputDOD4e4[i]->isChecked(), i == c.lit) << i;
      EXPECT_EQ(w->optInputDOD4e4[i]->isEnabled(), i == c.lit) << i;
      EXPECT_EQ(w->optInputDOD4e4[i]->text(), i == c.lit ? c.caption : QString()) << i;
    }
  }
  EXPECT_TRUE(calls.isEmpty());  // nothing reached the race
  // A mode report shows in the status label; a bad one in red.
  deliver("mod3\r", [&] { return w->lblTKUSBStatus->text() == "Modus : PRO-X Lochzählung Modus"; });
  EXPECT_EQ(statusColor(), QColor(Qt::black));
  deliver("mod7\r", [&] { return w->lblTKUSBStatus->text() == "Fehler, kein Modus aktiv!"; });
  EXPECT_EQ(statusColor(), QColor(Qt::red));
}

TEST_F(UsbWizardTest, AllOutputsSendNothingBeforeTheHandshakeAndNineLettersAfter) {
  openBox();
  w->chkOutPutDOD4e4->click();
  EXPECT_EQ(w->chkOutPutDOD4e4->text(), "alle Ausgänge / DOD4e4 LED=AN");
  EXPECT_EQ(written(0), QByteArray());
  w->chkOutPutDOD4e4->click();
  EXPECT_EQ(w->chkOutPutDOD4e4->text(), "alle Ausgänge An/Aus");
  deliver("TKUSB_OK\r", [&] { return b.iOutputCount == 9; });
  box.waitReceived(3);  // the handshake's answer sends the mode: "0", ">", "0"
  box.take();
  w->chkOutPutDOD4e4->click();
  EXPECT_EQ(written(9), QByteArray("ABCDEFGHI"));
  w->chkOutPutDOD4e4->click();
  EXPECT_EQ(written(9), QByteArray("abcdefghi"));
}

TEST_F(UsbWizardTest, ReinitialiseSucceedsOnlyWhenTheBoxAnswers) {
  // A silent box: red text, the button stays, the port is closed.
  openBox();
  b.bConnected = true;  // as it stood before the press: must not count
  w->cmdTKUSB_INIT_Click();
  EXPECT_EQ(w->lblTKUSBStatus->text(),
            "Fehler: TalmekoDOD4e4 trennen und wieder verbinden! Dann auf <DOD4e4> drücken >>");
  EXPECT_EQ(statusColor(), QColor(Qt::red));
  EXPECT_FALSE(w->cmdTKUSB_INIT->isHidden());
  EXPECT_FALSE(frmComPort().MSComm3.isOpen());
  EXPECT_FALSE(b.bConnected);
  EXPECT_EQ(written(2), QByteArray("=v"));

  // An answering box: its version within the wait, then "=" once more.
  box.on('v', "V2.5\r");
  w->cmdTKUSB_INIT_Click();
  EXPECT_EQ(w->lblTKUSBStatus->text(), "DOD4e4 ...");
  EXPECT_EQ(statusColor(), QColor(Qt::black));
  EXPECT_TRUE(b.bConnected);
  EXPECT_TRUE(frmComPort().MSComm3.isOpen());
  EXPECT_TRUE(w->cmdTKUSB_INIT->isHidden());
  EXPECT_EQ(written(3), QByteArray("=v="));

  // No such port: the same failure.
  mapPorts({});
  w->cmdTKUSB_INIT_Click();
  EXPECT_EQ(statusColor(), QColor(Qt::red));
  EXPECT_FALSE(frmComPort().MSComm3.isOpen());
}

TEST_F(UsbWizardTest, WholeRunThroughTheUsbPagesEndsWithTheSavedSettings) {
  usbPort = 3;  // found by its name
  b.iMode = 4;
  Live().iLaneCount = 2;
  box.on('-', "TKUSB_OK\r");
  script({{5, {[this] {
             // The box had not answered: OK gave it its handshake and kept its mode.
             EXPECT_EQ(b.iMode, 4);
             EXPECT_TRUE(w->OptTKUSB[3]->isChecked());
             w->OptTKUSB[2]->click();  // hole counting
             w->cmd[5]->click();
           }}},
          {6, {[this] {
             w->cmbSpurAnzahl->setEditText("4");
             w->chkTKUSB_BOXSTOPP->click();
             w->chkTKUSB_PITLANE->click();
             w->chkTKUSB_AMPEL->click();
             w->cmd[6]->click();
           }}},
          {7, {[this] {
             EXPECT_TRUE(w->optPL[2]->isChecked());
             w->cmd[7]->click();
           }}},
          {8, {[this] {
             EXPECT_TRUE(b.bIOTest);
             EXPECT_TRUE(b.bAlive);  // the page's ping was answered
             EXPECT_EQ(w->lblTKUSBStatus->text(), kUsbStatusWaking);
             // Ping, the handshake's mode, init.
             EXPECT_TRUE(waitFor([&] { return box.received().endsWith("-0>3="); }))
                 << box.received().toStdString();
             box.send("1B\r");
             EXPECT_TRUE(waitFor([&] { return w->optInputDOD4e4[0]->isChecked(); }));
             EXPECT_EQ(w->optInputDOD4e4[0]->text(), "ID2 / Sensor: 1");
             w->cmd[8]->click();
           }}}});
  w->OKButton_Click();
  EXPECT_EQ(w->shownPages, (QList<int>{5, 6, 7, 8}));
  EXPECT_TRUE(w->chkTKUSB->isChecked());
  EXPECT_FALSE(b.bIOTest);
  EXPECT_FALSE(host.calls.contains("MainTitel"));  // the USB path sets up no first port
  EXPECT_TRUE(calls.isEmpty());
  // Its handshake, answered with the mode it had, then the chosen mode 3; never no mode.
  EXPECT_TRUE(box.received().startsWith("=0>4-0>4")) << box.received().toStdString();
  EXPECT_TRUE(box.received().contains("0>3"));
  EXPECT_FALSE(box.received().contains("0>0"));
  auto ini = [](const char* section, const char* key) {
    return IniReadValue(section, key, Live().sIniFile);
  };
  EXPECT_EQ(ini("TALMEKO-USB", "Connected"), "True");
  EXPECT_EQ(ini("TALMEKO-USB", "MODUS"), "3");
  EXPECT_EQ(ini("SET", "SpurAnzahl"), "4");
  EXPECT_EQ(ini("SET", "COMPORT"), "3");
  EXPECT_EQ(ini("SET", "AnzeigeTyp"), "1");
  EXPECT_EQ(ini("BOXENSTOPP", "Hardware"), "True");
  EXPECT_EQ(ini("LICHTSCHRANKEN", "PitStopLane"), "True");
  EXPECT_TRUE(Live().bPitLaneSensors);
  EXPECT_TRUE(b.bTrafficLight);
}

// A USB box taken without a mode of its own counts in the mode last saved, else in contact
// mode: the handshake's answer and the mode page show it; no mode 0 is sent it.
TEST_F(UsbWizardTest, ABoxTakenWithoutAModeCountsInTheSavedModeOrContacts) {
  struct Case {
    const char* saved;  // [TALMEKO-USB] MODUS, "" none
    int16_t mode;
  } cases[] = {{"", 4}, {"0", 4}, {"2", 2}};
  usbPort = 3;
  box.on('-', "TKUSB_OK\r");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    if (frmComPort().MSComm3.isOpen()) frmComPort().MSComm3.close();
    b = UsbBoxRecord{};
    if (*c.saved) IniWriteValue("TALMEKO-USB", "MODUS", c.saved, Live().sIniFile);
    script({{5, {[&] {
               EXPECT_EQ(b.iMode, c.mode);
               EXPECT_TRUE(w->OptTKUSB[c.mode - 1]->isChecked());
               w->cmd[5]->click();
             }}},
            {6, {next(6)}},
            {8, {next(8)}}});
    const qsizetype from = box.received().size();
    w->OKButton_Click();
    EXPECT_EQ(w->shownPages, (QList<int>{5, 6, 8}));
    const QByteArray mode = "0>" + QByteArray::number(c.mode);
    EXPECT_TRUE(waitFor([&] { return box.received().mid(from).startsWith("=" + mode + "-" + mode); }))
        << box.received().mid(from).toStdString();
    EXPECT_FALSE(box.received().mid(from).contains("0>0"));
    EXPECT_EQ(b.iMode, c.mode);
  }
}

TEST_F(UsbWizardTest, MicrocontrollerBoxStartsAtTheConfigurationPage) {
  detected = "VEROZEZ";
  Live().iComPort = 0;
  choosePort(3);
  script({{6, {next(6)}}, {8, {next(8)}}});
  w->OKButton_Click();
  EXPECT_EQ(w->shownPages, (QList<int>{6, 8}));
  EXPECT_EQ(b.iHardwareKind, 2);
  EXPECT_TRUE(b.bConnected);
  EXPECT_EQ(Live().iBoxType, 5);
}

// Under a real window manager (the display run of the fit tests): a window of the program that
// comes forward while a page waits, as the main window does at the start-up timer's tick, goes
// back behind the page.
using WizardPagesFitTest = WizardTest;
TEST_F(WizardPagesFitTest, EachPageComesBackInFrontOfTheProgramsOtherWindows) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a window manager";
  QWidget main;
  main.setWindowTitle("Talmeko");
  main.resize(800, 600);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  detected = "VEROZEZ";
  choosePort(2);
  QList<int> mainCameForward, pageBehind;
  auto step = [&](int page) {
    return [&, page] {
      QTimer::singleShot(300, &main, [&, page] {
        main.raise();
        main.activateWindow();
        if (QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000))
          mainCameForward << page;
      });
      QTimer::singleShot(2000, w, [&, page] {
        if (QApplication::activeWindow() != w) pageBehind << page;
        w->cmd[page]->click();
      });
    };
  };
  script({{6, {step(6)}}, {8, {step(8)}}});
  w->OKButton_Click();
  EXPECT_EQ(w->shownPages, (QList<int>{6, 8}));
  EXPECT_EQ(mainCameForward, (QList<int>{6, 8}));
  EXPECT_TRUE(pageBehind.isEmpty()) << "pages left behind the main window: " << pageBehind.size();
}

}  // namespace
