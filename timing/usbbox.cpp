#include "timing/usbbox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <utility>

#include "core/basic.h"
#include "core/colors.h"
#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/lanelimit.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"
#include "race/trace.h"
#include "timing/commport.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/usbjudge.h"

namespace {

// Characters received and not yet handled; a nested pass takes them from here, in order.
struct PendingChar {
  char c;
  UsbFrameTime time;  // when its piece may have been sent
};

constexpr Ticks kLongAgo = UsbContactJudge::kLongAgo;
// A frame whose first character came after a pause was sent by the box, whatever the noise
// before it left. A few characters' time at 9600 baud is a pause: the box's own frames come in
// one piece, and a car may cross right after a burst of sparks.
constexpr Ticks kQuietBeforeFrame = 3 * kTicksPerMs;
// Noise after a quiet second is the fault once more, which the log counts into its line.
constexpr Ticks kNoiseRunGap = kTicksPerSecond;
// A box that reports another mode is set back at most once a second, so that a box that
// cannot take the mode is not answered at its own pace forever.
constexpr Ticks kModeSetBackGap = kTicksPerSecond;
// A box that has not answered its handshake yet is asked again every two seconds: a box that
// misses one ping (still starting up, say) answers the next.
constexpr int kPingAgainMs = 2000;
// The runs are watched while one goes on: a quiet one ends, a stuck one is freed.
constexpr int kRunWatchMs = 50;
constexpr Ticks kButtonLock = kTicksPerSecond / 2;
constexpr int kStartLamps = 5;
const QString kMissingText = QStringLiteral("Keine Talmeko USB BOX gefunden!");

class JudgeSink final : public UsbContactJudge::Sink {
 public:
  void Crossing(int n, int16_t contact, Ticks at, bool timed, bool provisional) override;
  void Settled(int n, int16_t contact, Ticks at, bool stands) override;
  void Stuck(int n, int16_t contact, Ticks at) override;
  void Freed() override;
};

// The link's state: the line being read, the handshake, and the contacts' judge.
struct Link {
  Link() { judge.SetSink(&sink); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // The port the box is on, and whether a lane's power is in the pause phase of its stutter.
  CommPort* port = nullptr;
  std::function<bool(int lane)> stutterPause;
  std::function<void()> loadPort;

  std::deque<PendingChar> pending;
  // The time of the character being handled: a frame's crossing is its carriage return's.
  UsbFrameTime time;
  uint64_t charsHandled = 0;
  // The line being read holds a byte the box never sends (line noise), or more characters
  // than any message has: it is dropped whole at its carriage return.
  bool lineNoisy = false;
  // Its noise holds control bytes: line noise, where a carriage return may be noise as well.
  // High-bit bytes alone are text in some code page, ended by the box's own carriage return.
  bool lineControl = false;
  bool lineTooLong = false;
  // Characters of the line so far, those dropped from a noisy line's buffer counted (capped).
  int lineLength = 0;
  // The carriage return that ended the last line was the box's own. After a noisy line it may
  // have been noise as well, so a three-character line after it is no lap frame: random bytes
  // make a clean three-character line now and then. A clean line brings the link back in step.
  bool lineEndTrusted = true;
  // How long the line was quiet before each of its last three characters.
  Ticks prevStamp = 0;
  std::array<Ticks, 3> gapBefore{};
  // The last noise, for the log: a burst is one fault however many lines it spoils.
  bool noiseSeen = false;
  Ticks lastNoise = 0;
  // The mode the program last set the box to: frames are read in it, and a box that reports
  // another one (it restarted and lost it) is set back to it.
  std::optional<int16_t> modeSet;
  Ticks modeSetBackAt = 0;
  bool modeSetBack = false;
  // The reopened port's handshake is still to come: its answer sends the outputs again.
  bool outputsAfterHandshake = false;
  bool lateSource = false;  // start-up gave up on the chosen box
  ProgramTimer* pingAgain = nullptr;  // made on first use, kept for the run
  // A detection probes the box: its answers name it, and nothing is sent it on their account.
  bool probing = false;
  ProgramTimer* runWatch = nullptr;
  // Frames that came while the box had no mode: counted nowhere, and the director is told.
  bool noModeDropped = false;
  // Start-up's message that the box did not answer is open: the answer closes it.
  bool missingOpen = false;
  JudgeSink sink;
  UsbContactJudge judge;
};

Link& L() {
  static Link link;
  return link;
}

void WithdrawMissingMessage() {
  if (!L().missingOpen || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && box->isVisible() && box->text() == kMissingText) box->done(QMessageBox::Ok);
  }
}

UsbBoxRecord& Box() { return gUsbBox[1]; }

// The box's port, its form loaded where it is not yet.
CommPort* Port() {
  Link& k = L();
  if (!k.port && k.loadPort) k.loadPort();
  return k.port;
}

// One character per write, no terminator.
bool Send(char c) { return Port() && Port()->write(QByteArray(1, c)); }

bool PortOpen() { return Port() && Port()->isOpen(); }

// Asks the box again every two seconds while it has not answered (on: armed; off: disarmed).
void PingAgain(bool on) {
  Link& k = L();
  if (!k.pingAgain) {
    if (!on) return;
    k.pingAgain = new ProgramTimer([] {
      if (Box().bAlive || !PortOpen()) return PingAgain(false);
      Send('-');
    });
    k.pingAgain->setInterval(kPingAgainMs);
  }
  k.pingAgain->setEnabled(on);
}

// The lane has no power now as the race engine left it: cut at a false start, finished with
// the cut at the finish, or in the cut phase of its stutter.
bool LaneCut(int lane) {
  const TrackPowerSettingsRecord& tp = Live().tTrackPower;
  if (tp.aLanePowerCut[lane]) return true;
  if (gLanes[lane].bFinished && tp.bPowerOffAtFinish) return true;
  return L().stutterPause && L().stutterPause(lane);
}

void FillModeNames() {
  Box().aModeNames = {QStringLiteral("kein Modus"), QStringLiteral("Digital IR-Modus"),
                      QStringLiteral("PRO-X Lochposition"), QStringLiteral("PRO-X Lochzählung"),
                      QStringLiteral("Kontakt Modus")};
}

void Trace(const QString& read) {
  if (!Live().bDebug) return;
  DebugLineAppend(read + QStringLiteral(";") + QStringLiteral("  -Puffer:") + gUsbRxBuffer +
                  QStringLiteral(" -Timer:") + TimeOfDayText());
}

// The contact's name for the director: its lane, or in the car modes the car and its sensor.
QString ContactName(int n, int16_t contact) {
  if (Box().iMode == kUsbContacts) return QStringLiteral("Spur ") + QString::number(n);
  return QStringLiteral("Auto ") + QString::number(n) + QStringLiteral(" Sensor ") +
         QString::number(contact);
}

void ToRace(int n, int16_t contact, Ticks at, bool timed) {
  StampLine(QStringLiteral("crossing usb ") + QString::number(n), at);
  if (!timed) StampLine(QStringLiteral("untimed usb ") + QString::number(n), at);
  StampLine(QStringLiteral("shown usb ") + QString::number(n), GetExactSeconds());
  RaceEntry().CarEventAt(static_cast<int16_t>(n), at, contact, timed);
}

// The race's crossings go at once; what a stuck contact could falsify waits for the verdict.
void JudgeSink::Crossing(int n, int16_t contact, Ticks at, bool timed, bool provisional) {
  if (!provisional) return ToRace(n, contact, at, timed);
  StampLine(QStringLiteral("crossing usb ") + QString::number(n), at);
  if (!timed) StampLine(QStringLiteral("untimed usb ") + QString::number(n), at);
  StampLine(QStringLiteral("shown usb ") + QString::number(n), GetExactSeconds());
  RaceEntry().CarEventAwaitingVerdict(static_cast<int16_t>(n), at, contact, timed);
}

void JudgeSink::Settled(int n, int16_t contact, Ticks at, bool stands) {
  if (!stands) StampLine(QStringLiteral("untimed usb ") + QString::number(n), at);
  RaceEntry().LapVerdict(static_cast<int16_t>(n), at, contact, stands);
}

void JudgeSink::Stuck(int n, int16_t contact, Ticks at) {
  WriteLogFileEx(QStringLiteral("TK_USBAuswerten ") + ContactName(n, contact), err::kContactStuck);
  StampLine(QStringLiteral("stuck usb ") + QString::number(n), at);
  ShowMessage(QStringLiteral("Kontakt ") + ContactName(n, contact) +
                  QStringLiteral(" hängt: zählt keine Runden!"),
              colour::kRed);
  Screen().SetStatusBar();
}

void JudgeSink::Freed() { Screen().SetStatusBar(); }

void WatchRuns();

void StartRunWatch() {
  Link& k = L();
  if (!k.runWatch) {
    k.runWatch = new ProgramTimer([] { WatchRuns(); });
    k.runWatch->setInterval(kRunWatchMs);
  }
  if (!k.runWatch->enabled()) k.runWatch->setEnabled(true);
}

// What the reader heard up to now is handed in, and runs quiet since end.
void WatchRuns() {
  Link& k = L();
  if (PortOpen()) {
    // What the box sent up to now is in once taken: the reader found the line empty then, or
    // finds it so now (nothing unread, nothing in its hands).
    const Ticks now = GetExactSeconds();
    const bool empty = k.port->readerIdle();
    const Ticks heard = std::max(k.port->readerHeardUpTo(), empty ? now : kLongAgo);
    k.port->takeInStamped();
    k.judge.Heard(heard);
  }
  if (!k.judge.Watching() && k.runWatch) k.runWatch->setEnabled(false);
}

void LapFrame(const QString& msg) {
  const QChar first = msg.at(0);
  const int16_t d =
      first.isDigit() && first.unicode() < 128 ? static_cast<int16_t>(first.unicode() - '0') : 0;
  const int c = msg.at(1).unicode();
  int n = 0;
  int16_t contact = 0;
  if (Box().iMode == kUsbContacts) {
    n = d;
  } else {
    n = c - 64;
    contact = d;
  }
  if (n < 1 || n > 8) return;
  if (Box().bIOTest) {
    if (Hooks().IOTESTTK_USB) Hooks().IOTESTTK_USB(static_cast<int16_t>(n), contact);
    return;
  }
  // Without a mode the frame names no lane or car the program knows of: it counts nowhere,
  // rather than on a car its letter may not mean, and the director is told.
  if (Box().iMode == kUsbNoMode) {
    if (!std::exchange(L().noModeDropped, true)) {
      WriteLogFileEx(QStringLiteral("TK_USBAuswerten"), err::kNoBoxMode);
      Screen().SetStatusBar();
    }
    return;
  }
  const SettingsRecord& s = Live();
  const bool racing = s.bStartPhase && s.bRaceReleased && !s.bPauseActive;
  StartRunWatch();
  L().judge.Frame(n, contact, L().time, racing, SecondsToTicks(s.dDeadTime));
}

void ModeReport(const QString& msg) {
  UsbBoxRecord& b = Box();
  const int at = msg.indexOf(QStringLiteral("mod"));
  const QChar next = at + 3 < msg.size() ? msg.at(at + 3) : QChar();
  const int16_t reported =
      (next.isDigit() && next.unicode() < 128) ? static_cast<int16_t>(next.unicode() - '0') : 0;
  if (!b.bIOTest && L().modeSet && reported != *L().modeSet) {
    // Not the mode it was set to: a box that restarted by itself. Its frames are read in the
    // mode the program set, never in the one it fell back to, and it is set back.
    b.iMode = *L().modeSet;
    if (!L().modeSetBack || L().time.at - L().modeSetBackAt >= kModeSetBackGap) {
      L().modeSetBack = true;
      L().modeSetBackAt = L().time.at;
      SetUsbBoxMode(*L().modeSet);
    }
    Screen().SetStatusBar();
    return;
  }
  b.iMode = reported;
  if (b.bIOTest) {
    QString text;
    int32_t color = 0;
    switch (b.iMode) {
      case 1: text = QStringLiteral("Modus : Digital 132/124/143"); break;
      case 2:
        text = QStringLiteral("Modus : PRO-X Lochposition Modus (ein Loch im Leitkiel)");
        break;
      case 3: text = QStringLiteral("Modus : PRO-X Lochzählung Modus"); break;
      case 4: text = QStringLiteral("Modus : Lichtschranken oder Reedkontakt Modus"); break;
      default:
        text = QStringLiteral("Fehler, kein Modus aktiv!");
        color = 255;
        break;
    }
    if (Hooks().SetlblTKUSBStatus) Hooks().SetlblTKUSBStatus(text, color);
  } else {
    Screen().SetStatusBar();
  }
}

void Button() {
  SettingsRecord& s = Live();
  if (!s.bStartPhase || !s.bRaceReleased) {
    RaceEntry().CmdF_Click(0);
    return;
  }
  const Ticks now = GetExactSeconds();
  if (now - SecondsToTicks(s.dLastButtonTime) < kButtonLock) return;
  s.dLastButtonTime = TicksToSeconds(GetExactSeconds());  // before the pause, which may wait
  if (s.bPauseActive)
    RaceEntry().PauseStopp();
  else
    RaceEntry().PauseStart();
}

void VersionReply(const QString& msg) {
  UsbBoxRecord& b = Box();
  b.sVersion = msg.left(msg.size() - 1);
  QString number = b.sVersion;
  number.remove(QLatin1Char('V'));
  if (basic::Val(number) > 2.6) {
    b.sTypeName = QStringLiteral("6+6");
    gBoxName = QStringLiteral("TALMEKO USB6+6");
    b.iHardwareKind = kUsbSecondGeneration;
  } else {
    b.sTypeName = QStringLiteral("4x4");
    gBoxName = QStringLiteral("TALMEKO DOD4e4");
    b.iHardwareKind = kUsbFirstGeneration;
  }
  if (gBoxDetecting) gBoxAnswered = true;
  b.bConnected = true;
}

// The box answered its handshake (its mode sent where it has one): a box that came back, or
// answered only when asked again, gets its outputs as the race stands; one start-up gave up on
// is the lap source after all.
void HandshakeAnswered() {
  const bool askedAgain = L().pingAgain && L().pingAgain->enabled();
  PingAgain(false);
  if (std::exchange(L().outputsAfterHandshake, false) || askedAgain) SendUsbOutputsNow();
  if (std::exchange(L().lateSource, false)) {
    Box().bConnected = true;
    Screen().SetStatusBar();
  }
  WithdrawMissingMessage();
}

// One message with its carriage return; the buffer is empty already.
void HandleMessage(const QString& msg) {
  if (msg.size() == 3) return LapFrame(msg);
  UsbBoxRecord& b = Box();
  auto has = [&](const char* token) { return msg.contains(QLatin1String(token)); };
  if (has("VEROZEZ")) {
    gUsbRxBuffer.clear();
    // Another kind of box may have been here before: its version is not this one's.
    if (b.iHardwareKind != kUsbMicroBox) b.sVersion.clear();
    b.sTypeName = QStringLiteral("VEROZEZ");
    b.iHardwareKind = kUsbMicroBox;
    b.iMode = kUsbContacts;
    b.bAlive = true;
    b.iOutputCount = 9;
    b.bTrafficLight = true;
    b.iStartLampBase = 10;
    Send('v');
    if (!L().probing) {
      HandshakeAnswered();
      Screen().SetStatusBar();  // its kind and mode, also where another box was before
    }
    return;
  }
  if (has("V") && b.iHardwareKind == kUsbMicroBox) {
    b.sVersion = msg.left(msg.size() - 1);
    SendUsbQuery();
    return;
  }
  if (has("Bremmelsdorf") && b.iHardwareKind == kUsbMicroBox) return;
  if (has("V")) VersionReply(msg);
  if (has("TALMEKO-USB")) {
    Send('+');
    Send('v');
  }
  if (has("TKUSB_OK")) {
    b.bAlive = true;
    // The USB box, whatever the record held: after the microcontroller box (on this port, or
    // in the settings) its generation and version are its own, asked for, and the mode it
    // gets is the one the program set a USB box to, or, where it set none, the box's own.
    const bool otherKind = b.iHardwareKind == kUsbMicroBox;
    if (otherKind) {
      b.iHardwareKind = kUsbHardwareUnknown;
      b.sTypeName.clear();
      b.sVersion.clear();
    }
    if (!L().probing) {
      if (otherKind) Send('v');
      // A USB box in the microcontroller box's place, with no mode of the program's yet, counts
      // the contacts that box counted: a box without a mode would count nothing.
      const int16_t contacts = kUsbContacts;
      SetUsbBoxMode(L().modeSet ? *L().modeSet : otherKind ? contacts : b.iMode);
      Screen().SetStatusBar();
    }
    b.iOutputCount = 9;
    b.bTrafficLight = true;
    b.iStartLampBase = 10;
    if (!L().probing) HandshakeAnswered();
  }
  if (has("MODUS")) {
    Send('<');
    b.bConnected = true;
  }
  if (has("mod")) ModeReport(msg);
  if (has("RC2Long") && !b.bNoRC2Long) {
    RaceEntry().RennenStopp(true);
    return;
  }
  if (has("RC2")) Button();
}

// The box sends printable text only; anything else is line noise (a line feed and NUL read
// as nothing).
bool IsNoiseByte(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return b >= 0x7F || (b < 0x20 && b != '\r' && b != '\n' && b != 0);
}

// The end of a lap frame as the box sends it: a digit, a letter, the carriage return.
bool LooksLikeFrame(const QString& msg) {
  auto ascii = [](QChar c) { return c.unicode() < 128; };
  return msg.size() == 3 && ascii(msg[0]) && msg[0].isDigit() && ascii(msg[1]) &&
         msg[1].isLetter() && msg[2] == QLatin1Char('\r');
}

void Handle(const QString& msg) {
  try {
    HandleMessage(msg);
  } catch (const std::exception&) {
    WriteLogFileEx(QStringLiteral("TK_USBAuswerten"), err::kInvalidProcedureCall);
  }
}

// One log entry for a run of noise, however many lines it spoils; runs after it are counted
// into that line.
void LogNoise(long what) {
  if (!L().noiseSeen || L().time.at - L().lastNoise >= kNoiseRunGap)
    WriteLogFileEx(QStringLiteral("TK_USBAuswerten"), what);
  L().noiseSeen = true;
  L().lastNoise = L().time.at;
}

void HandleChar(char ch) {
  if (ch == '\n' && L().time.waited && !gUsbRxBuffer.isEmpty() && !gUsbRxBuffer.endsWith(QLatin1Char('\r')))
    ch = '\r';
  const QString read = (ch == '\n' || ch == '\0') ? QString() : QString(QChar::fromLatin1(ch));
  if (IsNoiseByte(ch)) {
    L().lineNoisy = true;
    if (static_cast<unsigned char>(ch) < 0x80) L().lineControl = true;
    LogNoise(err::kLineNoise);
  }
  gUsbRxBuffer += read;
  if (!read.isEmpty()) {
    if (L().lineLength <= kUsbRxBufferLimit) ++L().lineLength;
    L().gapBefore = {L().gapBefore[1], L().gapBefore[2], L().time.at - L().prevStamp};
  }
  L().prevStamp = L().time.at;
  Trace(read);
  if (!gUsbRxBuffer.endsWith(QLatin1Char('\r'))) {
    if (gUsbRxBuffer.size() >= kUsbRxBufferLimit) {  // a message that never ends
      L().lineTooLong = true;
      LogNoise(err::kMessageTooLong);
    }
    // A line that is dropped keeps only the two characters that tell how it ends.
    if ((L().lineNoisy || L().lineTooLong) && gUsbRxBuffer.size() > 2)
      gUsbRxBuffer = gUsbRxBuffer.right(2);
    return;
  }
  const QString msg = std::exchange(gUsbRxBuffer, QString());
  const bool noisy = std::exchange(L().lineNoisy, false);
  const bool control = std::exchange(L().lineControl, false);
  const bool tooLong = std::exchange(L().lineTooLong, false);
  const int length = std::exchange(L().lineLength, 0);
  const bool frameAfterPause = length >= 3 && L().gapBefore[0] >= kQuietBeforeFrame;
  if (noisy) {
    // Its carriage return ends a line where the noise held no control bytes, where it stopped
    // before the frame that ends the line, or where the line is no longer than a frame (a
    // frame hit by noise).
    L().lineEndTrusted = !control || length <= 3 || LooksLikeFrame(msg.right(3));
    // The noise stopped, the box was quiet, then it sent the frame.
    if (length > 3 && frameAfterPause && LooksLikeFrame(msg.right(3))) Handle(msg.right(3));
    return;
  }
  // The box sends a message in one go: a frame after a pause ends whatever came before it.
  const bool frameEndsLine = length > 3 && frameAfterPause && LooksLikeFrame(msg.right(3));
  if (tooLong) {
    L().lineEndTrusted = true;  // clean text, only too much of it: the box is in step
    if (frameEndsLine) Handle(msg.right(3));
    return;
  }
  const bool afterNoise = !L().lineEndTrusted;
  if (msg.size() > 1) L().lineEndTrusted = true;  // its own line end is the box's
  // A frame-sized line right after noise, unless the box was quiet before it.
  if (msg.size() == 3 && afterNoise && !frameAfterPause) return;
  // Printable bytes before the box's frame: what noise left after its last carriage return
  // (trusted or not), or a message the box never ended.
  if (frameEndsLine) return Handle(msg.right(3));
  Handle(msg);  // last: it may wait, and lines that arrive meanwhile are handled inside
}

}  // namespace

QString OpenUsbBoxPort(int16_t iPort) {
  CommPort* port = Port();
  const int16_t number = iPort > 0 ? iPort : Live().iComPort;
  const long error = !port          ? err::kDeviceUnavailable
                     : port->isOpen() ? err::kPortAlreadyOpen
                                      : port->open(number);
  if (error != 0)
    Box().bConnected = false;
  else
    SendUsbInit();
  FillModeNames();
  return QString::number(error);
}

void AwaitLateUsbHandshake(bool bAwait) {
  L().lateSource = bAwait;
  PingAgain(bAwait && !Box().bAlive);
}

void ProbeUsbBox(bool bProbing) { L().probing = bProbing; }

void OpenUsbBoxAndIdentify() {
  OpenUsbBoxPort(0);
  Send('v');
}

bool PingUsbBox(int16_t iSeconds) {
  Box().bAlive = false;
  if (!Send('-')) return false;
  WaitSeconds(iSeconds <= 0 ? 2 : iSeconds);
  return Box().bAlive;
}

void TellUsbBoxMissing() {
  // An answer that came at the end of the wait is handled first: it is no longer so.
  if (Port()) Port()->takeInArrived();
  if (Box().bAlive) return;
  PingAgain(true);  // a box that missed the ping answers the next one, while this is open too
  L().missingOpen = true;
  MsgBox(kMissingText, vb::Critical);
  L().missingOpen = false;
}

void RequestUsbVersion() { Send('v'); }

void RequestUsbHandshake() {
  Box().bAlive = false;
  Send('-');
  PingAgain(true);
  // A box that restarted has its own idea of its outputs (its power on, say, in a pause):
  // they are set at once, and once more after the answer's mode.
  SendUsbOutputsNow();
  L().outputsAfterHandshake = true;
}

void SendUsbOutputsNow() {
  const SettingsRecord& s = Live();
  const TrackPowerSettingsRecord& tp = s.tTrackPower;
  const UsbBoxRecord& b = Box();
  // The race engine cuts every lane through the box in any track-power mode, single lanes
  // and the cut after the finish only in the box's own.
  const bool allLanes = s.iComPort2Mode >= kPort2PowerLines;
  const bool eachLane = s.iComPort2Mode == kPort2UsbPower;
  const bool allCut = allLanes && (MainModel().chkBSMaster || tp.bPausePowerOff ||
                                   (eachLane && tp.bPowerOffAtFinish && tp.bFinishPowerOffRunning));
  // Power given first and cut last: where a lane shares its letter with a start lamp, the cut
  // wins.
  if (allLanes && !allCut) UsbAllLanesOn();
  if (b.bTrafficLight) {
    ResetUsbStartLamps();
    const bool countingDown = s.bStartPhase && !s.bRaceReleased;
    const int lit = countingDown ? std::clamp<int>(s.iStartLampCount, 0, kStartLamps) : 0;
    for (int k = 1; k <= lit; ++k) SetUsbOutput(static_cast<int16_t>(b.iStartLampBase - k), true);
  }
  SetUsbPauseLamp(s.bPauseActive);
  if (b.bTrafficLight) SetUsbGoLamp(s.bRaceReleased && !s.bPauseActive);
  if (allCut) {
    UsbAllLanesOff();
  } else if (eachLane) {
    for (int lane = 1; lane <= LaneCount(); ++lane) {
      if (LaneCut(lane)) SetUsbOutput(static_cast<int16_t>(lane), true);
    }
  }
}

void SendUsbQuery() {
  Send('?');
  WaitSeconds(1);
}

void SendUsbInit() { Send('='); }

void SetUsbBoxMode(int16_t iMode) {
  Box().iMode = iMode;
  L().modeSet = iMode;
  if (iMode != kUsbNoMode) L().noModeDropped = false;
  Send('0');
  if (iMode >= 0 && iMode <= 4) {
    Send('>');
    Send(static_cast<char>('0' + iMode));
  }
}

void SetUsbOutput(int16_t iOutput, bool bActive) {
  auto letter = [bActive](int n) { return static_cast<char>((bActive ? 64 : 96) + n); };
  if (iOutput >= 1 && iOutput <= 9) {
    Send(letter(iOutput));
  } else if (iOutput == 0) {
    for (int n = 1; n <= Box().iOutputCount && n <= 9; ++n) Send(letter(n));
  }
}

void ResetUsbStartLamps() { Send('.'); }
void UsbAllLanesOn() { Send(','); }
void UsbAllLanesOff() { Send(';'); }
void SetUsbGoLamp(bool bOn) { Send(bOn ? 'J' : 'j'); }
void SetUsbPauseLamp(bool bOn) { Send(bOn ? 'K' : 'k'); }

void TK_USBAuswerten(const QByteArray& bytes, std::optional<Ticks> stamp, bool waited,
                     std::optional<Ticks> from) {
  const Ticks at = stamp ? *stamp : GetExactSeconds();
  // Every frame of the piece: a piece read late holds many, and each one's arrival is this.
  StampLine(QStringLiteral("usb ") + QString::fromLatin1(bytes).simplified(), at);
  // Without a reader's bound the bytes are taken as sent as they were passed in.
  const UsbFrameTime time{waited ? kLongAgo : from.value_or(at), at, waited};
  Link& k = L();
  for (const char c : bytes) k.pending.push_back({c, time});
  while (!k.pending.empty()) {
    const PendingChar p = k.pending.front();
    k.pending.pop_front();
    k.time = p.time;
    HandleChar(p.c);
    ++k.charsHandled;
  }
  k.judge.ReadingDone();
}

namespace {

void ResetLine() {
  L().pending.clear();
  gUsbRxBuffer.clear();  // a half message must not run into the next port's first one
  L().lineNoisy = false;
  L().lineControl = false;
  L().lineTooLong = false;
  L().lineLength = 0;
  L().lineEndTrusted = true;
  L().prevStamp = 0;
  L().gapBefore = {};
  L().noiseSeen = false;
  L().lastNoise = 0;
  L().outputsAfterHandshake = false;
  L().time.waited = false;
}

}  // namespace

void UsbBoxWentAway() {
  ResetLine();
  L().judge.BoxAway();
}

void HandOnHeldUsbCrossings(Ticks before) { L().judge.SettleBefore(before); }

bool UsbHoldsCrossingsBefore(Ticks tEnd) { return L().judge.HoldsBefore(tEnd); }

QString UsbContactNote() {
  QStringList stuck;
  for (int n = 1; n <= kMaxLanes; ++n)
    for (int16_t k = 0; k < UsbContactJudge::kContactKinds; ++k)
      if (L().judge.IsStuck(n, k)) stuck << ContactName(n, k);
  if (stuck.size() == 1) return QStringLiteral("Kontakt ") + stuck[0] + QStringLiteral(" hängt!");
  if (!stuck.isEmpty())
    return QStringLiteral("Kontakte ") + stuck.join(QStringLiteral(", ")) +
           QStringLiteral(" hängen!");
  if (L().noModeDropped && Box().iMode == kUsbNoMode)
    return QStringLiteral("Kein Modus: Runden zählen nicht!");
  return QString();
}

uint64_t UsbCharsHandled() { return L().charsHandled; }

void AttachUsbBoxPort(CommPort* port, std::function<bool(int lane)> stutterPause) {
  L().port = port;
  L().stutterPause = std::move(stutterPause);
}

void SetUsbBoxPortLoader(std::function<void()> load) { L().loadPort = std::move(load); }

void ResetUsbParser() {
  ResetLine();
  Link& k = L();
  k.modeSet.reset();
  k.modeSetBack = false;
  k.judge.Reset();
  if (k.runWatch) k.runWatch->setEnabled(false);
  k.noModeDropped = false;
  k.probing = false;
  k.lateSource = false;
  PingAgain(false);
}
