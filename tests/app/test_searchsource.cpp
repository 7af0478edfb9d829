// A port search only looks: a control unit that answers on another port while the chosen lap
// source is the passive box leaves neither its settings nor its open, polled port behind; and a
// unit left for another lap source is neither polled nor asked about any more. The unit is
// played on a pseudo-terminal, the real link probes it.
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/wiring.h"
#include "app/wizardhost.h"
#include "controlunit/culink.h"
#include "controlunit/cuserial.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/msgbox2.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/model.h"
#include "race/state.h"
#include "screen/paneltexts.h"
#include "testsupport.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/seriallines.h"
#include "timing/wizard.h"

namespace {

// A device on a pseudo-terminal; a unit answers every poll with its status frame.
class PtyDevice;
std::vector<PtyDevice*> gDevices;

class PtyDevice {
 public:
  explicit PtyDevice(bool unit) : unit_(unit) {
    gDevices.push_back(this);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = QString::fromLocal8Bit(name);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    thread_ = std::thread([this] { run(); });
  }
  ~PtyDevice() {
    std::erase(gDevices, this);
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(slave_);
    ::close(master_);
  }
  QString path() const { return path_; }
  // The polls it has read.
  int polls() const { return polls_; }
  // Nothing on its way between the program and the device: what the program wrote was read and
  // answered, and the answer was taken off the line.
  bool quiet() const {
    int toDevice = 0;
    int toProgram = 0;
    ::ioctl(master_, FIONREAD, &toDevice);
    ::ioctl(slave_, FIONREAD, &toProgram);
    return !busy_ && toDevice == 0 && toProgram == 0;
  }
  // The unit's start light (a status frame's state).
  std::atomic<char> light{'0'};

 private:
  std::string Status() const {
    std::string text = std::string("?:>>>>>>00") + light.load() + "5000";
    int sum = 0;
    for (size_t i = 1; i < text.size(); ++i) sum += static_cast<unsigned char>(text[i]);
    return text + static_cast<char>('0' + (sum & 0xF)) + '$';
  }
  void run() {
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      busy_ = true;
      struct Done {
        std::atomic<bool>& busy;
        ~Done() { busy = false; }
      } done{busy_};
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i + 1 < n; ++i) polls_ += buf[i] == '"' && buf[i + 1] == '?' ? 1 : 0;
      if (!unit_) continue;
      pending.append(buf, static_cast<size_t>(n));
      for (size_t at; (at = pending.find("\"?")) != std::string::npos;) {
        pending.erase(0, at + 2);
        const std::string s = Status();
        if (::write(master_, s.data(), s.size()) < 0) return;
      }
      if (pending.size() > 64) pending.erase(0, pending.size() - 2);
    }
  }
  bool unit_;
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::atomic<bool> stop_{false};
  std::atomic<int> polls_{0};
  std::atomic<bool> busy_{false};
  std::thread thread_;
};

class NoLines final : public SerialLines {
 public:
  void setDtr(bool) override {}
  void setRts(bool) override {}
  void start(Handler) override {}
  void stop() override {}
};

class SearchSourceTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitMessageTexts();
    InitSettingsDefaults();
    SetSerialLinesFactory([](int, const QString&) { return std::make_unique<NoLines>(); });
    // Each step of virtual time lets the devices and the program's reader finish what is on
    // its way, however long a busy machine takes (up to 5 s of real time a step).
    time->onWaitStep = [] {
      QCoreApplication::processEvents();
      for (int i = 0; i < 25000; ++i) {
        if (std::all_of(gDevices.begin(), gDevices.end(), [](PtyDevice* d) { return d->quiet(); }))
          break;
        ::usleep(200);
      }
      ::usleep(200);
      QCoreApplication::processEvents();
    };
    SetControlUnitPort(&ControlUnitPortForTiming());
  }
  void TearDown() override {
    ResetTimingHooks();
    ResetControlUnitLink();
    UnloadComPortForm();
    SetSerialLinesFactory({});
    qunsetenv("TALMEKO_PORTS");
    TalmekoTest::TearDown();
  }
};

}  // namespace

TEST_F(SearchSourceTest, AUnitFoundOnAnotherPortLeavesTheChosenPassiveBoxAsItWas) {
  PtyDevice unit(true);
  PtyDevice box(false);
  qputenv("TALMEKO_PORTS", ("2=" + unit.path() + ";3=" + box.path()).toLocal8Bit());
  SettingsRecord& s = Live();
  s.lMaxComPort = 2;  // the unit's port is the last one probed: nothing closes it on the way
  s.iComPort = 3;
  s.iBoxType = 2;
  s.bControlUnit = false;
  s.iLaneCount = 4;
  s.tPitStop.bPitStopHardware = false;
  SetFunctionButton(0, true);
  const QString boxPanel = *paneltexts::StatusBarTexts().box;
  const QString portPanel = *paneltexts::StatusBarTexts().comport;

  SuchenButton_Click();

  ASSERT_EQ(PortList().items.size(), 2);
  EXPECT_TRUE(PortList().items[1].startsWith(QStringLiteral("COM 2 CU")))
      << PortList().items[1].toStdString();
  EXPECT_FALSE(s.bControlUnit);
  EXPECT_EQ(s.iLaneCount, 4);
  EXPECT_FALSE(s.tPitStop.bPitStopHardware);
  EXPECT_EQ(s.iComPort, 3);
  EXPECT_TRUE(MainModel().CmdF[0].bEnabled);
  EXPECT_FALSE(MSCommDRZ().isOpen());
  EXPECT_FALSE(Timer1DRZ().running());
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  EXPECT_EQ(paneltexts::StatusBarTexts().box->toStdString(), boxPanel.toStdString());
  EXPECT_EQ(paneltexts::StatusBarTexts().comport->toStdString(), portPanel.toStdString());
  // Nothing the unit's port sends later makes it the lap source.
  time->wait(500 * kTicksPerMs);
  EXPECT_FALSE(s.bControlUnit);
}

// The unit's link question is open (behind the wizard) when the director takes the simulation:
// leaving the unit ends the question unanswered; its "Ja" afterwards opens and polls nothing,
// and the status bar names the simulation alone.
TEST_F(SearchSourceTest, LeavingTheUnitEndsItsOpenQuestionAndItsPolls) {
  PtyDevice silent(false);
  qputenv("TALMEKO_PORTS", ("2=" + silent.path()).toLocal8Bit());
  InitIniNameTables();
  Live().sIniFile = tempPath(QStringLiteral("talmeko.ini"));
  WireWizard();
  SettingsRecord& s = Live();
  s.iComPort = 2;
  s.bControlUnit = true;
  ASSERT_EQ(OpenControlUnitPort(2, MSCommDRZ(), true), 0);
  int pollsAtTheSwitch = -1;
  prompts->onAsk = [&](const PromptRequest& r) {
    if (!r.text.endsWith(QStringLiteral("Nochmal versuchen?")) || pollsAtTheSwitch >= 0) return;
    WizardWindow& w = WizardForm();
    w.chkSim->userClick();
    w.OKButton->click();
    pollsAtTheSwitch = silent.polls();
  };
  prompts->answer(mb2::kYes);
  for (int i = 0; i < 24 && pollsAtTheSwitch < 0; ++i) time->wait(500 * kTicksPerMs);
  ASSERT_GE(pollsAtTheSwitch, 0) << "the link never asked";
  for (int i = 0; i < 20; ++i) time->wait(500 * kTicksPerMs);
  EXPECT_EQ(prompts->asked().size(), 1u) << prompts->texts().join('|').toStdString();
  EXPECT_FALSE(MSCommDRZ().isOpen());
  EXPECT_FALSE(Timer1DRZ().running());
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  EXPECT_FALSE(s.bControlUnit);
  // A poll written just before the switch may still be on its way.
  EXPECT_LE(silent.polls(), pollsAtTheSwitch + 1);
  EXPECT_EQ(*paneltexts::StatusBarTexts().box, QStringLiteral("Simulationsmodus"));
  EXPECT_FALSE(paneltexts::StatusBarTexts().comport->contains(QStringLiteral("Comport")))
      << paneltexts::StatusBarTexts().comport->toStdString();
  UnwireWizard();
}

// The unit is the lap source, at rest, when the director runs the port search; meanwhile it
// shows its start button, a lamp or lights-out, and for a while after the search (which takes
// it up again on its port) still, then its light at rest. The search is the director's act, not
// the unit being away: no race starts, none is released, and the unit is polled again.
TEST_F(SearchSourceTest, ASearchOverTheUnitRacedWithStartsNothing) {
  for (const char light : {'1', '4', '7'}) {
    SCOPED_TRACE(std::string("light ") + light);
    PtyDevice silent(false);
    PtyDevice unit(true);
    qputenv("TALMEKO_PORTS", ("1=" + silent.path() + ";2=" + unit.path()).toLocal8Bit());
    SettingsRecord& s = Live();
    s.lMaxComPort = 2;
    s.iComPort = 2;
    s.bControlUnit = true;
    ASSERT_EQ(OpenControlUnitPort(2, MSCommDRZ(), true), 0);
    for (int i = 0; i < 4; ++i) time->wait(250 * kTicksPerMs);
    ASSERT_TRUE(s.bControlUnit);
    ASSERT_FALSE(gControlUnit[1].bRaceActive);
    // From the search's first probe on.
    const auto step = time->onWaitStep;
    time->onWaitStep = [&] {
      if (DetectionRunning()) unit.light = light;
      step();
    };
    SuchenButton_Click();
    time->onWaitStep = step;
    EXPECT_TRUE(MSCommDRZ().isOpen());
    for (int i = 0; i < 4; ++i) time->wait(250 * kTicksPerMs);
    unit.light = '0';
    const int polls = unit.polls();
    for (int i = 0; i < 8; ++i) time->wait(250 * kTicksPerMs);
    EXPECT_GT(unit.polls(), polls + 10);
    EXPECT_FALSE(gControlUnit[1].bRaceActive);
    EXPECT_FALSE(gRaceArmed);
    EXPECT_FALSE(s.bRaceReleased);
    EXPECT_FALSE(MainModel().CmdF[2].bEnabled);
    EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
    ResetControlUnitLink();
  }
}
