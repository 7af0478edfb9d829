#include "controlunit/culink.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <algorithm>
#include <memory>
#include <utility>

#include "controlunit/cucommands.h"
#include "controlunit/cudialog.h"
#include "controlunit/cuports.h"
#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"
#include "core/basic.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/services.h"
#include "ui/msgbox2.h"

QString gCuRxBuffer;
int32_t gCuWatchdogCount = 0;

namespace {

void QuickPollDue();

struct LinkTimers {
  ProgramTimer poll{[] { Timer1DRZ_Timer(); }};
  ProgramTimer watchdog{[] { Timer_OUT1DRZ_Timer(); }};
  ProgramTimer sendAlways{[] { Timer1SendeImmerDRZ_Timer(); }};
  // An answer that came back sooner than the least while between quick polls: its poll follows
  // once that while is over.
  ProgramTimer quickPoll{[] { QuickPollDue(); }};
  LinkTimers() { reset(); }
  void reset() {
    for (ProgramTimer* t : {&poll, &watchdog, &sendAlways, &quickPoll}) t->setEnabled(false);
    poll.setInterval(kCuPollMs);
    watchdog.setInterval(kCuWatchdogMs);
    sendAlways.setInterval(0);
  }
};

// Live as long as the program; never destroyed, so none outlives the timer machinery.
LinkTimers& Timers() {
  static LinkTimers* timers = new LinkTimers();
  return *timers;
}

DrzModel& Model() {
  static DrzModel* model = new DrzModel();
  return *model;
}

std::function<void()> gListener;
std::function<void(int16_t)> gLapListener;
CuPort* gPort = nullptr;
bool gDetecting = false;
int gProbeMs = 1000;
// The watchdog measures silence: from the last character, or from its arming when later.
Ticks gLastCharacterAt = 0;
Ticks gWatchdogArmedAt = 0;
// The poll timer's last tick. A program too busy to run its timers has not asked the unit, so
// its silence meanwhile is the program's, not the unit's.
Ticks gLastPollAt = 0;
constexpr Ticks kPollOverdue = 1000 * kTicksPerMs;
// A write failed: the next tick reports the unit lost whatever arrived.
bool gWatchdogAtOnce = false;
// The watchdog's question is open: it is the only one, and its answer decides, unless the unit
// answers meanwhile: then it closes by itself.
bool gQuestionOpen = false;
QString gQuestionText;
// "Nein" to it: no more asking until the user connects again or the unit speaks.
bool gDeclined = false;
// The port failed under the link (the unit pulled out): the poll tries to open it again, so
// a unit plugged back is taken up without a question.
bool gPulled = false;
Ticks gReopenTriedAt = 0;
constexpr Ticks kReopenEvery = 500 * kTicksPerMs;
// What arrived and waits to be handled, in order; a handler that lets events run (a box, the
// stop's question) is still at work while more arrives.
QByteArray gRxQueue;
std::vector<Ticks> gRxReadAt;  // when each of them was read
qsizetype gRxNext = 0;
bool gHandling = false;
bool gTakingCrossings = false;
// Another lap source was chosen: the unit is neither polled, watched nor asked about until it is
// connected again; a question still open then goes unanswered.
bool gLeft = false;
bool gQuestionVoid = false;
// A port search probes the port: the unit's answers only tell that it is there.
bool gProbeOnly = false;
QString gProbeFrame;

Ticks Now() { return CurrentTimeBackend().now(); }
// The last poll written at an answer while the unit's light counts down, and how often at most.
Ticks gQuickPollAt = -1;
constexpr Ticks kQuickPollAtMost = 5 * kTicksPerMs;

// While the unit's light counts down (and for the first laps after its release, and while a race
// runs on a mapping of its clock that being away or another clock left loose; see
// CuPollQuickly) each answer is polled again at once, so its lights-out (and a time race's end on
// its clock) and its clock against the program's are known within an answer's time (16
// characters at 19 200 baud: about 8 ms), not within the poll period. The poll timer goes on
// beside it. Never sooner than an answer can come back: one that came sooner is polled again
// once that while is over.
void PollQuicklyIfDue() {
  if (gHandling || gDetecting || gLeft || !Timer1DRZ().enabled() || !CuPollQuickly() ||
      !CuPollsAnswered() || !MSCommDRZ().isOpen())
    return;
  const Ticks wait = gQuickPollAt + kQuickPollAtMost - Now();
  if (wait > 0) {
    ProgramTimer& later = Timers().quickPoll;
    if (!later.enabled()) {
      later.setInterval(static_cast<int>((wait + kTicksPerMs - 1) / kTicksPerMs));
      later.setEnabled(true);
    }
    return;
  }
  gQuickPollAt = Now();
  SendToControlUnit(kCuPoll, MSCommDRZ());
}

void QuickPollDue() {
  Timers().quickPoll.setEnabled(false);
  PollQuicklyIfDue();
}

void StartPolling() {
  if (!Timer1DRZ().enabled()) Timer1DRZ().setEnabled(true);
}

QtCuPort& RealPort() {
  static QtCuPort* port = new QtCuPort();
  return *port;
}

void Attach(CuPort& port) {
  port.onReceived = [](const QByteArray& data, Ticks readAt) { MSCommDRZ_OnComm(data, readAt); };
  port.onError = [&port] {
    port.close();
    OpenControlUnitPort(port.portNumber(), port, false);
    gPulled = true;
    gReopenTriedAt = Now();
  };
}

void Detach(CuPort& port) {
  port.onReceived = nullptr;
  port.onError = nullptr;
}

// The open question answered as the user would, "Ja" (1) or "Nein" (2): the real box is found
// by its text.
void CloseQuestionBox(int button = 1) {
  const QString shown =
      QString(gQuestionText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = dynamic_cast<FrmMsgBox*>(w);
    if (box && box->pressedButton() == 0 && box->label()->text() == shown) {
      if (QPushButton* b = box->button(button)) b->click();
      return;
    }
  }
}

// While a handler waits (the stop's question, a box), the crossings at the head of what
// waits are counted at once, in order, so laps and the tower's counts go on meanwhile. A status
// frame that may change something waits for the handler, and everything after it too.
void TakeWaitingCrossings() {
  if (gTakingCrossings) return;
  gTakingCrossings = true;
  for (;;) {
    const qsizetype end = gRxQueue.indexOf('$', gRxNext);
    if (end < 0) break;
    const QString frame = CuFrameCompletedBy(gRxQueue.mid(gRxNext, end - gRxNext));
    const bool crossing = frame.size() > 1 && frame.at(1) != QLatin1Char(':');
    if (!crossing && frame != Drz().sLastStatusFrame) break;
    while (gRxNext <= end) {
      const qsizetype i = gRxNext++;
      DRZ_Receive(QChar::fromLatin1(gRxQueue.at(i)), gRxReadAt[static_cast<size_t>(i)]);
    }
  }
  gTakingCrossings = false;
}

// What a probed unit sends: a sound frame tells that a unit is there, and a status frame that it
// is a Control Unit; none goes to the receiver, so none starts a race, lights a lamp or counts.
void ProbeHears(const QByteArray& data) {
  for (const char c : data) {
    if (c == '#') {
      gProbeFrame.clear();
    } else if (c == '$') {
      if (CuFrameIsSound(gProbeFrame)) {
        Live().bControlUnit = true;
        if (gProbeFrame.startsWith(QStringLiteral("?:"))) {
          ControlUnitRecord& cu = gControlUnit[1];
          cu.aDeviceNames[0] = cu.aDeviceNames[2];
        }
      }
      gProbeFrame.clear();
    } else if (c != 'J' && c >= 0x20 && c <= 0x7E && gProbeFrame.size() < kCuRxBufferMax) {
      gProbeFrame += QLatin1Char(c);
    }
  }
}

QString SecondsSinceMidnight() {
  const double s = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
  return basic::NumToText(basic::RoundHalfEven(s * 100) / 100);
}

}  // namespace

DrzModel& Drz() { return Model(); }
void SetDrzListener(std::function<void()> listener) { gListener = std::move(listener); }
void DrzChanged() {
  if (gListener) gListener();
}

void DrzTrace(const QString& line) {
  QStringList& list = Model().List1;
  list.prepend(line);
  while (list.size() > kCuTraceMax) list.removeLast();
  DrzChanged();
}

CuPort& MSCommDRZ() {
  if (!gPort) {
    gPort = &RealPort();
    Attach(*gPort);
  }
  return *gPort;
}

void SetCuPort(CuPort* port) {
  if (gPort) Detach(*gPort);
  gPort = port ? port : &RealPort();
  Attach(*gPort);
}

ProgramTimer& Timer1DRZ() { return Timers().poll; }
ProgramTimer& Timer_OUT1DRZ() { return Timers().watchdog; }
ProgramTimer& Timer1SendeImmerDRZ() { return Timers().sendAlways; }

void ArmCuWatchdog(int intervalMs) {
  // Auto-detect probes with its own wait; the watchdog starts afresh once it has found a unit.
  if (gDetecting || gQuestionOpen || gDeclined || gLeft) return;
  ProgramTimer& t = Timer_OUT1DRZ();
  gCuWatchdogCount = kCuWatchdogCount;
  if (intervalMs < kCuWatchdogMs) gWatchdogAtOnce = true;
  if (!t.running()) {
    gWatchdogArmedAt = Now();
    t.setInterval(intervalMs);
    t.setEnabled(true);
  } else if (intervalMs < t.interval()) {
    t.setInterval(intervalMs);
  }
}

long OpenControlUnitPort(int16_t iPort, CuPort& oComm, bool bOpen) {
  ControlUnitRecord& cu = gControlUnit[1];
  cu.aDeviceNames[1] = QStringLiteral("DRZ Carrera");
  cu.aDeviceNames[2] = QStringLiteral("CU Carrera");
  cu.aDeviceNames[0] = cu.aDeviceNames[1];
  CuPorts().CloseFirstPortOn(iPort);

  // The user connects again (start-up, the wizard, the debug panel): the unit may be asked
  // about again. A port closed after a read error is no such call.
  if (bOpen) {
    gDeclined = false;
    gPulled = false;
    gLeft = false;
  }
  long lastError = 0;
  if (oComm.isOpen()) oComm.close();
  oComm.setPortNumber(iPort);
  NewCuConnection();
  if (bOpen) lastError = oComm.open();
  // "Already open" is ready only when it is this link's own port: one that another program
  // holds gives the unit no line, and polling it would only ask about the unit for ever.
  if (lastError != 0 && !(lastError == err::kPortAlreadyOpen && oComm.isOpen())) return lastError;

  SendToControlUnit(kCuPoll, MSCommDRZ());
  if (Timer1DRZ().interval() != kCuPollMs) Timer1DRZ().setInterval(kCuPollMs);
  if (!Timer_OUT1DRZ().running() && Timer_OUT1DRZ().interval() != kCuWatchdogMs) {
    Timer_OUT1DRZ().setInterval(kCuWatchdogMs);
  }
  // Polled from now on, answered or not: a unit switched on later, or one that misses a poll,
  // is raced with all the same. One that never answers is reported, not only one behind a
  // closed port; a port just opened gets a whole period. Auto-detect probes on its own.
  if (MSCommDRZ().isOpen() && !gDetecting) {
    StartPolling();
    gWatchdogArmedAt = Now();
    ArmCuWatchdog();
  }
  return 0;
}

void SendToControlUnit(const QString& sText, CuPort& oComm) {
  if (!oComm.isOpen()) {
    ArmCuWatchdog();
    return;
  }
  // Its answer would find no reader yet, and a plug pulled meanwhile would take it along
  // unread: the next tick polls again.
  if (sText == kCuPoll && !gDetecting && &oComm == &MSCommDRZ() && !oComm.listening()) return;
  const Ticks writtenAt = Now();
  if (oComm.write(sText.toLatin1())) {
    if (&oComm == &MSCommDRZ() && !gDetecting && sText == kCuPoll) CuPollWritten(writtenAt);
    return;
  }
  if (&oComm == &MSCommDRZ() && !gDetecting) {
    // The unit pulled out shows first as a write that fails: the port is closed and opened
    // again by the polls, and the unit is asked about only when it stays away.
    oComm.close();
    gPulled = true;
    gReopenTriedAt = Now();
    ArmCuWatchdog();
    return;
  }
  ArmCuWatchdog(10);
}

QStringList ListWmiComPorts() {
  QStringList ports;
  CuTimingPorts& p = CuPorts();
  if (!p.IsWmiAvailable()) return ports;
  for (const QString& device : p.SystemPorts()) {
    const int16_t n = p.PortNumber(device);
    if (n > 0) ports << QString::number(n);
  }
  return ports;
}

void CuLinkSearched() {
  if (MSCommDRZ().isOpen() && Timer1DRZ().enabled() && !gLeft) CuLineSearched();
}

int CuAway() {
  if (gDetecting) return 0;
  if (gDeclined || (!Timer1DRZ().enabled() && !gQuestionOpen)) return 2;
  constexpr Ticks kSilentAway = 1000 * kTicksPerMs;
  if (!MSCommDRZ().isOpen() || gControlUnit[1].bLinkDown || !Live().bControlUnit ||
      Now() - gLastCharacterAt > kSilentAway)
    return 1;
  return 0;
}

void SetCuProbeMilliseconds(int ms) { gProbeMs = std::max(1, ms); }

int16_t DRZAutoDetect(int16_t iComport, bool bProbe) {
  // The probe's wait lets events run; a second search from one of them would tangle the port.
  if (gDetecting) return 0;
  gDetecting = true;
  gProbeOnly = bProbe;
  gProbeFrame.clear();
  struct Guard {
    // The search only looks: the status frame it heard is no reason to take the unit's next
    // identical one for a repeat once the unit is connected for good.
    ~Guard() {
      // A probe leaves the port closed: what arrives after it would find a receiver. It closes
      // while the probe still hears what the port hands on.
      if (gProbeOnly && MSCommDRZ().isOpen()) MSCommDRZ().close();
      gProbeOnly = false;
      gProbeFrame.clear();
      gDetecting = false;
      Model().sLastStatusFrame.clear();
    }
  } guard;

  Model().bVisible = false;
  DrzChanged();
  CuPort& port = MSCommDRZ();
  // A probe takes the line from the unit raced with: its reopening afterwards is no return
  // from being away.
  if (bProbe && port.isOpen()) CuLinkSearched();
  if (port.isOpen()) port.close();
  // The candidates get the probe's polls only, and the watchdog waits while they are probed:
  // a silent one is no lost unit.
  Timer1DRZ().setEnabled(false);
  Timer_OUT1DRZ().setEnabled(false);
  gWatchdogAtOnce = false;
  gPulled = false;

  std::vector<int16_t> candidates;
  auto add = [&candidates](const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 255) return;
    const auto number = static_cast<int16_t>(n);
    if (std::find(candidates.begin(), candidates.end(), number) == candidates.end())
      candidates.push_back(number);
  };
  if (iComport != 0) {
    candidates.push_back(iComport);
  } else {
    for (const QString& n : ListWmiComPorts()) add(n);
    for (const QString& n : CuPorts().ListFreeComPorts()) add(n);
  }

  SettingsRecord& s = Live();
  for (int16_t candidate : candidates) {
    if (OpenControlUnitPort(candidate, port, true) != 0) continue;
    s.bControlUnit = false;
    SendToControlUnit(kCuPoll, port);
    WaitMilliseconds(gProbeMs);
    if (!s.bControlUnit) continue;
    s.iLaneCount = 8;
    s.tPitStop.bPitStopHardware = true;
    s.iDisplayType = 1;
    s.tPitStop.bTopSpeed = false;
    s.iSensorMode = kSensorContacts;
    gUsbBox[1].bConnected = false;
    if (bProbe) return candidate;  // connected, polled and watched only once chosen
    gDetecting = false;
    StartPolling();
    ArmCuWatchdog();
    return candidate;
  }
  return 0;
}

void MSCommDRZ_OnComm(const QByteArray& data, Ticks readAt) {
  // A frame is timed by when it was read, not by when an earlier one's handler let it in.
  if (readAt < 0) readAt = Now();
  // The watchdog hears what arrives, handled or not.
  if (!data.isEmpty()) {
    gLastCharacterAt = Now();
    gDeclined = false;
  }
  if (gProbeOnly) return ProbeHears(data);
  if (gHandling) {
    // An earlier character's handler waits for an answer: acknowledgements are taken at once,
    // so the commands go on; crossings too while nothing else waits before them; the rest
    // follows that handler, in order.
    for (char c : data) {
      if (c == 'J') {
        DRZ_Receive(QChar::fromLatin1(c), readAt);
      } else {
        gRxQueue.append(c);
        gRxReadAt.push_back(readAt);
      }
    }
    TakeWaitingCrossings();
  } else {
    gRxQueue.append(data);
    gRxReadAt.insert(gRxReadAt.end(), static_cast<size_t>(data.size()), readAt);
    gHandling = true;
    gRxNext = 0;
    while (gRxNext < gRxQueue.size()) {
      const qsizetype i = gRxNext++;
      DRZ_Receive(QChar::fromLatin1(gRxQueue.at(i)), gRxReadAt[static_cast<size_t>(i)]);
    }
    gRxQueue.clear();
    gRxReadAt.clear();
    gRxNext = 0;
    gHandling = false;
  }
  PollQuicklyIfDue();
  // The unit answers while it is asked about: it is back, and the question closes by itself.
  if (gQuestionOpen && Live().bControlUnit) CloseQuestionBox();
  // After "No" to the watchdog's question a unit that speaks again is polled again.
  if (!Timer1DRZ().enabled() && !gDetecting && !gQuestionOpen && !gLeft) {
    StartPolling();
    ArmCuWatchdog();
  }
}

void Timer1DRZ_Timer() {
  gLastPollAt = Now();
  CuPort& port = MSCommDRZ();
  // A read notification held back behind a handler that waits: what came is read now.
  port.readPending();
  CuLetWaitingCrossingsGo();
  if (!port.isOpen() && (gPulled || gQuestionOpen) && Now() - gReopenTriedAt >= kReopenEvery) {
    // Plugged back (also while it is asked about)? Its answer to this poll takes it up again.
    gReopenTriedAt = Now();
    if (port.open() == 0) {
      NewCuConnection();
      // The unit is plugged back: its silence counts from here, so answers that are merely
      // late after the reopen are no lost unit.
      gWatchdogArmedAt = Now();
    }
  }
  SendToControlUnit(kCuPoll, port);
}

void Timer_OUT1DRZ_Timer() {
  // Lost only after a whole period without any character; until then the watchdog looks again
  // when the period since the last one has passed.
  const Ticks quiet = Now() - std::max(gLastCharacterAt, gWatchdogArmedAt);
  const Ticks period = static_cast<Ticks>(kCuWatchdogMs) * kTicksPerMs;
  if (!gWatchdogAtOnce && quiet < period) {
    gCuWatchdogCount = kCuWatchdogCount;
    Timer_OUT1DRZ().setInterval(static_cast<int>((period - quiet + kTicksPerMs - 1) / kTicksPerMs));
    return;
  }
  // Polling but no poll for a while (the program starved of time): the poll comes first, and
  // the unit is judged by its answer to it.
  if (!gWatchdogAtOnce && Timer1DRZ().running() && Now() - gLastPollAt > kPollOverdue) {
    Timer_OUT1DRZ().setInterval(kCuPollMs);
    return;
  }
  gWatchdogAtOnce = false;
  if (gQuestionOpen) {
    Timer_OUT1DRZ().setEnabled(false);
    return;
  }
  SettingsRecord& s = Live();
  const ControlUnitRecord& cu = gControlUnit[1];
  Timer_OUT1DRZ().setInterval(kCuWatchdogMs);
  Timer_OUT1DRZ().setEnabled(false);
  s.bControlUnit = false;
  // What it sends once it is back may be what it held meanwhile.
  NewCuConnection();
  gControlUnit[1].bLinkDown = true;
  const QString name =
      s.iControlUnitKind == kCuStatusFrames ? cu.aDeviceNames[2] : cu.aDeviceNames[1];
  // The status bar names the unit as the question does.
  gControlUnit[1].aDeviceNames[0] = name;
  Screen().SetStatusBar();
  // The port is still polled (and opened again) while the question is open: a unit that is back
  // and answers closes it.
  gQuestionOpen = true;
  gQuestionText = name + QStringLiteral(" nicht vorhanden!\r\n") +
                  QStringLiteral("Bitte Comport prüfen und ggf. zuweisen bzw. anschliessen\r\n") +
                  QStringLiteral("Nochmal versuchen?");
  StartPolling();
  const Ticks asked = Now();
  const int answer = MsgBox2(gQuestionText, 4, AppTitle());
  gQuestionOpen = false;
  if (std::exchange(gQuestionVoid, false)) return;  // the unit was left meanwhile
  // Armed meanwhile (the port failed while the box was open): the answer decides instead.
  Timer_OUT1DRZ().setEnabled(false);
  gWatchdogAtOnce = false;
  const bool spokeMeanwhile = gLastCharacterAt > asked;
  if (answer != mb2::kYes) {
    // A unit that spoke while the box was open is watched again; one that did not is neither
    // polled nor asked about again until it speaks or the user connects.
    gDeclined = !spokeMeanwhile;
    if (!spokeMeanwhile) Timer1DRZ().setEnabled(false);
    if (spokeMeanwhile && Timer1DRZ().enabled()) ArmCuWatchdog();
  }
  if (answer == mb2::kYes) {
    Timer1DRZ().setEnabled(true);
    ArmCuWatchdog();
    s.bControlUnit = true;
    CuPort& port = MSCommDRZ();
    if (!port.isOpen() && port.open() == 0) NewCuConnection();
    Screen().SetStatusBar();
  }
  Screen().SetStatusBar();
}

void LeaveCuLink() {
  gLeft = true;
  Timer1DRZ().setEnabled(false);
  Timer_OUT1DRZ().setEnabled(false);
  gWatchdogAtOnce = false;
  gPulled = false;
  gDeclined = false;
  // What it still sent is handed on as the port closes; nothing polls it again.
  if (MSCommDRZ().isOpen()) MSCommDRZ().close();
  gControlUnit[1].bLinkDown = false;
  if (gQuestionOpen) {
    gQuestionVoid = true;
    WithdrawPrompt(gQuestionText);
    CloseQuestionBox(2);
  }
}

void Timer1SendeImmerDRZ_Timer() {
  frmDRZ::cmdSBefehl_Click();
  Model().sCaption = SecondsSinceMidnight();
  DrzChanged();
}

void frmDRZ::cmdSBefehl_Click() { SendToControlUnit(Model().txtSende.trimmed(), MSCommDRZ()); }

void frmDRZ::Check1_Click(bool ticked) {
  Model().Check1 = ticked;
  if (ticked) {
    Timer1SendeImmerDRZ().setInterval(50);
    Timer1SendeImmerDRZ().setEnabled(true);
  } else {
    Timer1SendeImmerDRZ().setEnabled(false);
  }
  DrzChanged();
}

void frmDRZ::cmdPort_Click() {
  const auto n = basic::CInt(basic::Val(Model().txtPort));
  OpenControlUnitPort(n.value_or(0), MSCommDRZ(), true);
}

void frmDRZ::Command1_Click() { SETTower(33); }

void SetCuLapListener(std::function<void(int16_t)> listener) { gLapListener = std::move(listener); }
void NotifyCuLap(int16_t car) {
  if (gLapListener) gLapListener(car);
}

void ResetControlUnitLink() {
  gQuickPollAt = -1;
  // Detached first: what the port still holds goes with it.
  if (gPort) {
    Detach(*gPort);
    if (gPort->isOpen()) gPort->close();
  }
  gPort = nullptr;
  if (RealPort().isOpen()) RealPort().close();
  Timers().reset();
  ResetCuCommands();
  ResetCuDialog();
  gCuRxBuffer.clear();
  gCuWatchdogCount = 0;
  Model() = DrzModel();
  gLapListener = nullptr;
  gDetecting = false;
  gProbeMs = 1000;
  gLastCharacterAt = 0;
  gWatchdogArmedAt = 0;
  gLastPollAt = 0;
  gWatchdogAtOnce = false;
  gQuestionOpen = false;
  gQuestionText.clear();
  gDeclined = false;
  gPulled = false;
  gReopenTriedAt = 0;
  gRxQueue.clear();
  gRxReadAt.clear();
  gRxNext = 0;
  gHandling = false;
  gTakingCrossings = false;
  gLeft = false;
  gQuestionVoid = false;
  gProbeOnly = false;
  gProbeFrame.clear();
  gControlUnit[1].bLinkDown = false;
  NewCuConnection();
  ForgetCuClock();
  DrzChanged();
}
