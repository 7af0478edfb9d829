#include "timing/usbbox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <array>
#include <deque>
#include <exception>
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
#include "timing/comportform.h"
#include "timing/hooks.h"

namespace {

// Characters received and not yet handled; a nested pass takes them from here, in order.
struct PendingChar {
  char c;
  Ticks stamp;  // when it arrived
  bool waited;  // it waited in the port's buffer: its stamp is the opening's
  Ticks from;   // how far the box was heard before its piece: it was sent after that
};
std::deque<PendingChar> gPending;
// The arrival of the character being handled: a frame's crossing is its carriage return's.
Ticks gStamp = 0;
bool gWaited = false;
// By lane or car number: its next lap starts at a crossing without a time of its own (before
// the box went away, or one that waited in the buffer for the port to open, whose arrival is
// later than the crossing by as long as it waited), and that crossing's stamp; a frame within a
// dead time of it is its bounce and leaves the lap untimed.
std::array<bool, kMaxLanes + 1> gLapUntimed{};
std::array<Ticks, kMaxLanes + 1> gUntimedFrom{};
constexpr Ticks kLongAgo = -(Ticks{1} << 62);
uint64_t gCharsHandled = 0;
// The line being read holds a byte the box never sends (line noise), or more characters
// than any message has: it is dropped whole at its carriage return.
bool gLineNoisy = false;
// Its noise holds control bytes: line noise, where a carriage return may be noise as well.
// High-bit bytes alone are text in some code page, ended by the box's own carriage return.
bool gLineControl = false;
bool gLineTooLong = false;
// Characters of the line so far, those dropped from a noisy line's buffer counted (capped).
int gLineLength = 0;
// The carriage return that ended the last line was the box's own. After a noisy line it may
// have been noise as well, so a three-character line after it is no lap frame: random bytes
// make a clean three-character line now and then. A clean line brings the link back in step.
bool gLineEndTrusted = true;
// How long the line was quiet before each of its last three characters: a frame whose first
// character came after a pause was sent by the box, whatever the noise before it left. A few
// characters' time at 9600 baud is a pause: the box's own frames come in one piece, and a car
// may cross right after a burst of sparks.
Ticks gPrevStamp = 0;
std::array<Ticks, 3> gGapBefore{};
constexpr Ticks kQuietBeforeFrame = 3 * kTicksPerMs;
// The last noise, for the log: noise after a quiet second is the fault once more, which the
// log counts into its line; a burst is one fault however many lines it spoils.
bool gNoiseSeen = false;
Ticks gLastNoise = 0;
constexpr Ticks kNoiseRunGap = kTicksPerSecond;
// The mode the program last set the box to: frames are read in it, and a box that reports
// another one (it restarted and lost it) is set back to it, at most once a second, so that a
// box that cannot take the mode is not answered at its own pace forever.
std::optional<int16_t> gModeSet;
Ticks gModeSetBackAt = 0;
bool gModeSetBack = false;
constexpr Ticks kModeSetBackGap = kTicksPerSecond;
// The reopened port's handshake is still to come: its answer sends the outputs again.
bool gOutputsAfterHandshake = false;
bool gLateSource = false;  // start-up gave up on the chosen box
// A box that has not answered its handshake yet is asked again every two seconds: a box that
// misses one ping (still starting up, say) answers the next.
ProgramTimer* gPingAgain = nullptr;
constexpr int kPingAgainMs = 2000;
// A detection probes the box: its answers name it, and nothing is sent it on their account.
bool gProbing = false;
// Each contact's frames (by number and contact kind): a car's crossing is a burst of a few
// bounces, then quiet until its next lap. A run of frames goes on until the contact has been
// quiet half a second; a run that lasts half a second is a stuck contact (welded, shorted, a box
// repeating a closed contact), however slowly it repeats, and counts nothing until it has been
// quiet. Quiet is judged by what the box sent: frames read together after the program was held
// up were sent while it was, so a frame may have been sent as early as the box was last heard
// without it.
struct ContactState {
  bool open = false;  // its run goes on: not yet quiet half a second
  Ticks first = 0;    // the run's first frame (as early as it may have been sent)
  Ticks last = 0;     // its latest
  bool stuck = false;
  uint64_t run = 0;
};
constexpr int kContactKinds = 10;  // the frame's digit
std::array<ContactState, (kMaxLanes + 1) * kContactKinds> gContacts{};
uint64_t gRuns = 0;
// Frames closer than this to the one before are one crossing's bounces: half the dead time (no
// lap is shorter than it), at most 100 ms, at least 10 ms. Frames further apart in one run are
// crossings of their own, which count only as the run turns out.
Ticks BurstGap() {
  return std::clamp<Ticks>(SecondsToTicks(Live().dDeadTime) / 2, 10 * kTicksPerMs,
                           100 * kTicksPerMs);
}
// A run this long is no crossing: the contact is stuck.
constexpr Ticks kStuckAfter = 500 * kTicksPerMs;
// Quiet this long ends a run; a stuck contact is free again (the director is told).
constexpr Ticks kQuiet = 500 * kTicksPerMs;
// While the box is away nothing is heard: its stuck contacts stay stuck until it is back.
constexpr Ticks kFarAhead = Ticks{1} << 62;
// Everything the box sent up to here has been handled: the reader found nothing more, or the
// line was found empty. What arrives later was sent after it.
Ticks gHeardUpTo = kLongAgo;
// The piece of bytes read last: its stamp, and how far the box was heard before it.
Ticks gPieceStamp = kLongAgo;
Ticks gPieceFrom = kLongAgo;
// How far the box was heard before the piece of the character being handled.
Ticks gFrom = kLongAgo;
// The runs are watched while one goes on: a quiet one ends, a stuck one is freed.
ProgramTimer* gRunWatch = nullptr;
constexpr int kRunWatchMs = 50;
// Crossings wait here until their run is judged, in the order they came: a lap ended by a
// contact that then sticks, and a lap its repeats made before it was judged so, count without a
// time, and a stuck contact makes no false start.
enum class Verdict { Open, Crossing, Stuck };
struct HeldCrossing {
  int n;
  int16_t contact;
  Ticks at;      // its arrival: the crossing
  bool timed;    // as far as the link knows without its run's verdict
  bool racing;   // the race ran (released, no pause) when it came
  uint64_t run;
  Verdict verdict;
};
std::deque<HeldCrossing> gHeld;

// Frames that came while the box had no mode: counted nowhere, and the director is told.
bool gNoModeDropped = false;

// Start-up's message that the box did not answer is open: the answer closes it.
bool gMissingOpen = false;
const QString kMissingText = QStringLiteral("Keine Talmeko USB BOX gefunden!");

void WithdrawMissingMessage() {
  if (!gMissingOpen || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && box->isVisible() && box->text() == kMissingText) box->done(QMessageBox::Ok);
  }
}

constexpr Ticks kButtonLock = kTicksPerSecond / 2;
constexpr int kStartLamps = 5;

UsbBoxRecord& Box() { return gUsbBox[1]; }

// One character per write, no terminator.
bool Send(char c) { return frmComPort().MSComm3.write(QByteArray(1, c)); }

// Asks the box again every two seconds while it has not answered (on: armed; off: disarmed).
void PingAgain(bool on) {
  if (!gPingAgain) {
    if (!on) return;
    gPingAgain = new ProgramTimer([] {
      if (Box().bAlive || !frmComPort().MSComm3.isOpen()) return PingAgain(false);
      Send('-');
    });
    gPingAgain->setInterval(kPingAgainMs);
  }
  gPingAgain->setEnabled(on);
}

// The lane has no power now as the race engine left it: cut at a false start, finished with
// the cut at the finish, or in the cut phase of its stutter.
bool LaneCut(int lane) {
  const TrackPowerSettingsRecord& tp = Live().tTrackPower;
  if (tp.aLanePowerCut[lane]) return true;
  if (gLanes[lane].bFinished && tp.bPowerOffAtFinish) return true;
  return frmComPort().TimerBahnStromPause[lane].enabled();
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

ContactState& Contact(int n, int16_t contact) {
  return gContacts[static_cast<size_t>(n * kContactKinds + std::clamp<int>(contact, 0, 9))];
}

bool AnyRunOpen() {
  return std::any_of(gContacts.begin(), gContacts.end(), [](const ContactState& c) { return c.open; });
}

void WatchRuns();

void StartRunWatch() {
  if (!gRunWatch) {
    gRunWatch = new ProgramTimer([] { WatchRuns(); });
    gRunWatch->setInterval(kRunWatchMs);
  }
  if (!gRunWatch->enabled()) gRunWatch->setEnabled(true);
}

// The crossings of the head of the queue whose run is judged go to the race engine, in order
// (handing one on may wait, and others are handed on meanwhile). forced: the rest as well, as
// far as `before` reaches: an open run's crossing then counts without a time.
void HandOnHeld(bool forced = false, Ticks before = kFarAhead) {
  while (!gHeld.empty()) {
    const HeldCrossing h = gHeld.front();
    if (h.verdict == Verdict::Open && !(forced && h.at < before)) return;
    gHeld.pop_front();
    // Before the race ran (the start light, or no race) a stuck contact counts nothing: no false
    // start, no start of a training.
    if (h.verdict != Verdict::Crossing && !h.racing) continue;
    StampLine(QStringLiteral("crossing usb ") + QString::number(h.n), h.at);
    RaceEntry().CarEventAt(static_cast<int16_t>(h.n), h.at, h.contact,
                           h.timed && h.verdict == Verdict::Crossing);
  }
}

void JudgeRun(const ContactState& c, Verdict verdict) {
  for (HeldCrossing& h : gHeld)
    if (h.run == c.run && h.verdict == Verdict::Open) h.verdict = verdict;
}

// The contact has been quiet long enough: its run is over, its crossings count as they are, and
// a stuck contact is free again.
bool EndRun(ContactState& c) {
  c.open = false;
  JudgeRun(c, c.stuck ? Verdict::Stuck : Verdict::Crossing);
  return std::exchange(c.stuck, false);
}

// Runs that have been quiet long enough are over.
void WatchRuns() {
  CommPort& port = frmComPort().MSComm3;
  const bool boxThere = port.isOpen();
  // What the box sent up to now is heard first: a busy program has not handled it yet. A line
  // found empty has sent nothing since.
  const Ticks now = GetExactSeconds();
  const bool empty = boxThere && port.readerIdle();
  if (boxThere) port.takeInStamped();
  if (empty) gHeardUpTo = std::max(gHeardUpTo, now);
  bool freed = false;
  for (ContactState& c : gContacts) {
    if (!c.open) continue;
    // Heard from again only once the box is back: its quiet counts from then.
    if (c.last == kFarAhead) {
      if (boxThere) c.last = now;
      continue;
    }
    if (gHeardUpTo - c.last >= kQuiet) freed = EndRun(c) || freed;
  }
  HandOnHeld();
  if (!AnyRunOpen() && gHeld.empty() && gRunWatch) gRunWatch->setEnabled(false);
  if (freed) Screen().SetStatusBar();
}

void ContactStuck(int n, int16_t contact, ContactState& c, Ticks at) {
  c.stuck = true;
  JudgeRun(c, Verdict::Stuck);
  gLapUntimed[n] = true;
  gUntimedFrom[n] = kLongAgo;
  WriteLogFileEx(QStringLiteral("TK_USBAuswerten ") + ContactName(n, contact), err::kContactStuck);
  StampLine(QStringLiteral("stuck usb ") + QString::number(n), at);
  ShowMessage(QStringLiteral("Kontakt ") + ContactName(n, contact) +
                  QStringLiteral(" hängt: zählt keine Runden!"),
              colour::kRed);
  Screen().SetStatusBar();
}

// Whether the frame is a crossing: the first of its run, or of a new burst within it. sent: as
// early as the box may have sent it; at: its arrival, as late as it may have been sent. Quiet
// and a run's length count only as far as they are sure.
bool CrossingOf(int n, int16_t contact, Ticks sent, Ticks at) {
  ContactState& c = Contact(n, contact);
  if (c.open && c.last == kFarAhead) c.last = sent;  // the box back: the run goes on
  // Quiet long enough, as the frames read since show.
  if (c.open && sent - c.last >= kQuiet && EndRun(c)) Screen().SetStatusBar();
  StartRunWatch();
  if (!c.open) {
    c.open = true;
    c.first = c.last = at;
    c.run = ++gRuns;
    return true;
  }
  const Ticks quiet = sent - c.last;
  c.last = std::max(c.last, at);
  if (c.stuck) return false;
  if (sent - c.first >= kStuckAfter) {
    ContactStuck(n, contact, c, at);
    return false;
  }
  return quiet >= BurstGap();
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
    if (!std::exchange(gNoModeDropped, true)) {
      WriteLogFileEx(QStringLiteral("TK_USBAuswerten"), err::kNoBoxMode);
      Screen().SetStatusBar();
    }
    return;
  }
  // A crossing is its arrival, also one that waited for the port to open: a device sends
  // nothing while it is away, and what it sent before its port was open reaches the program
  // only then. Its run is judged by when it may have been sent.
  const Ticks at = gStamp;
  const Ticks sent = std::min(at, gFrom > kLongAgo ? gFrom : at);
  const ContactState& state = Contact(n, contact);
  const bool runFirst = !state.open || (state.last != kFarAhead && sent - state.last >= kQuiet);
  if (!CrossingOf(n, contact, sent, at)) return HandOnHeld();
  const bool timed = !gLapUntimed[n] && !gWaited;
  if (gWaited) {
    gLapUntimed[n] = true;
    gUntimedFrom[n] = at;
  } else if (gLapUntimed[n] && at - gUntimedFrom[n] >= SecondsToTicks(Live().dDeadTime)) {
    gLapUntimed[n] = false;  // this one ends the lap without a time
  }
  const SettingsRecord& s = Live();
  const bool racing = s.bStartPhase && s.bRaceReleased && !s.bPauseActive;
  // Before the race runs a run's first frame goes on at once (a false start is told as it
  // happens); in the race every crossing waits for its run's verdict.
  if (runFirst && !racing && gHeld.empty()) {
    StampLine(QStringLiteral("crossing usb ") + QString::number(n), at);
    RaceEntry().CarEventAt(static_cast<int16_t>(n), at, contact, timed);
    return;
  }
  gHeld.push_back({n, contact, at, timed, racing, state.run, Verdict::Open});
  HandOnHeld();
}

void ModeReport(const QString& msg) {
  UsbBoxRecord& b = Box();
  const int at = msg.indexOf(QStringLiteral("mod"));
  const QChar next = at + 3 < msg.size() ? msg.at(at + 3) : QChar();
  const int16_t reported =
      (next.isDigit() && next.unicode() < 128) ? static_cast<int16_t>(next.unicode() - '0') : 0;
  if (!b.bIOTest && gModeSet && reported != *gModeSet) {
    // Not the mode it was set to: a box that restarted by itself. Its frames are read in the
    // mode the program set, never in the one it fell back to, and it is set back.
    b.iMode = *gModeSet;
    if (!gModeSetBack || gStamp - gModeSetBackAt >= kModeSetBackGap) {
      gModeSetBack = true;
      gModeSetBackAt = gStamp;
      SetUsbBoxMode(*gModeSet);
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
  const bool askedAgain = gPingAgain && gPingAgain->enabled();
  PingAgain(false);
  if (std::exchange(gOutputsAfterHandshake, false) || askedAgain) SendUsbOutputsNow();
  if (std::exchange(gLateSource, false)) {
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
    if (!gProbing) {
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
    if (!gProbing) {
      if (otherKind) Send('v');
      // A USB box in the microcontroller box's place, with no mode of the program's yet, counts
      // the contacts that box counted: a box without a mode would count nothing.
      const int16_t contacts = kUsbContacts;
      SetUsbBoxMode(gModeSet ? *gModeSet : otherKind ? contacts : b.iMode);
      Screen().SetStatusBar();
    }
    b.iOutputCount = 9;
    b.bTrafficLight = true;
    b.iStartLampBase = 10;
    if (!gProbing) HandshakeAnswered();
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
  if (!gNoiseSeen || gStamp - gLastNoise >= kNoiseRunGap)
    WriteLogFileEx(QStringLiteral("TK_USBAuswerten"), what);
  gNoiseSeen = true;
  gLastNoise = gStamp;
}

void HandleChar(char ch) {
  if (ch == '\n' && gWaited && !gUsbRxBuffer.isEmpty() && !gUsbRxBuffer.endsWith(QLatin1Char('\r')))
    ch = '\r';
  const QString read = (ch == '\n' || ch == '\0') ? QString() : QString(QChar::fromLatin1(ch));
  if (IsNoiseByte(ch)) {
    gLineNoisy = true;
    if (static_cast<unsigned char>(ch) < 0x80) gLineControl = true;
    LogNoise(err::kLineNoise);
  }
  gUsbRxBuffer += read;
  if (!read.isEmpty()) {
    if (gLineLength <= kUsbRxBufferLimit) ++gLineLength;
    gGapBefore = {gGapBefore[1], gGapBefore[2], gStamp - gPrevStamp};
  }
  gPrevStamp = gStamp;
  Trace(read);
  if (!gUsbRxBuffer.endsWith(QLatin1Char('\r'))) {
    if (gUsbRxBuffer.size() >= kUsbRxBufferLimit) {  // a message that never ends
      gLineTooLong = true;
      LogNoise(err::kMessageTooLong);
    }
    // A line that is dropped keeps only the two characters that tell how it ends.
    if ((gLineNoisy || gLineTooLong) && gUsbRxBuffer.size() > 2)
      gUsbRxBuffer = gUsbRxBuffer.right(2);
    return;
  }
  const QString msg = std::exchange(gUsbRxBuffer, QString());
  const bool noisy = std::exchange(gLineNoisy, false);
  const bool control = std::exchange(gLineControl, false);
  const bool tooLong = std::exchange(gLineTooLong, false);
  const int length = std::exchange(gLineLength, 0);
  const bool frameAfterPause = length >= 3 && gGapBefore[0] >= kQuietBeforeFrame;
  if (noisy) {
    // Its carriage return ends a line where the noise held no control bytes, where it stopped
    // before the frame that ends the line, or where the line is no longer than a frame (a
    // frame hit by noise).
    gLineEndTrusted = !control || length <= 3 || LooksLikeFrame(msg.right(3));
    // The noise stopped, the box was quiet, then it sent the frame.
    if (length > 3 && frameAfterPause && LooksLikeFrame(msg.right(3))) Handle(msg.right(3));
    return;
  }
  // The box sends a message in one go: a frame after a pause ends whatever came before it.
  const bool frameEndsLine = length > 3 && frameAfterPause && LooksLikeFrame(msg.right(3));
  if (tooLong) {
    gLineEndTrusted = true;  // clean text, only too much of it: the box is in step
    if (frameEndsLine) Handle(msg.right(3));
    return;
  }
  const bool afterNoise = !gLineEndTrusted;
  if (msg.size() > 1) gLineEndTrusted = true;  // its own line end is the box's
  // A frame-sized line right after noise, unless the box was quiet before it.
  if (msg.size() == 3 && afterNoise && !frameAfterPause) return;
  // Printable bytes before the box's frame: what noise left after its last carriage return
  // (trusted or not), or a message the box never ended.
  if (frameEndsLine) return Handle(msg.right(3));
  Handle(msg);  // last: it may wait, and lines that arrive meanwhile are handled inside
}

}  // namespace

QString OpenUsbBoxPort(int16_t iPort) {
  CommPort& port = frmComPort().MSComm3;
  const int16_t number = iPort > 0 ? iPort : Live().iComPort;
  const long error = port.isOpen() ? err::kPortAlreadyOpen : port.open(number);
  if (error != 0)
    Box().bConnected = false;
  else
    SendUsbInit();
  FillModeNames();
  return QString::number(error);
}

void AwaitLateUsbHandshake(bool bAwait) {
  gLateSource = bAwait;
  PingAgain(bAwait && !Box().bAlive);
}

void ProbeUsbBox(bool bProbing) { gProbing = bProbing; }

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
  frmComPort().MSComm3.takeInArrived();
  if (Box().bAlive) return;
  PingAgain(true);  // a box that missed the ping answers the next one, while this is open too
  gMissingOpen = true;
  MsgBox(kMissingText, vb::Critical);
  gMissingOpen = false;
}

void RequestUsbVersion() { Send('v'); }

void RequestUsbHandshake() {
  Box().bAlive = false;
  Send('-');
  PingAgain(true);
  // A box that restarted has its own idea of its outputs (its power on, say, in a pause):
  // they are set at once, and once more after the answer's mode.
  SendUsbOutputsNow();
  gOutputsAfterHandshake = true;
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
  gModeSet = iMode;
  if (iMode != kUsbNoMode) gNoModeDropped = false;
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

void TK_USBAuswerten(const QByteArray& bytes, std::optional<Ticks> stamp, bool waited) {
  const Ticks at = stamp ? *stamp : GetExactSeconds();
  // Every frame of the piece: a piece read late holds many, and each one's arrival is this.
  StampLine(QStringLiteral("usb ") + QString::fromLatin1(bytes).simplified(), at);
  // The piece was sent after the box was last heard (the piece before, or the line found
  // empty); the parts of one reading share their stamp and that.
  if (at != gPieceStamp) {
    gPieceFrom = gHeardUpTo;
    gPieceStamp = at;
  }
  gHeardUpTo = std::max(gHeardUpTo, at);
  for (const char c : bytes) gPending.push_back({c, at, waited, gPieceFrom});
  while (!gPending.empty()) {
    const PendingChar p = gPending.front();
    gPending.pop_front();
    gStamp = p.stamp;
    gWaited = p.waited;
    gFrom = p.from;
    HandleChar(p.c);
    ++gCharsHandled;
  }
}

namespace {

void ResetLine() {
  gPending.clear();
  gUsbRxBuffer.clear();  // a half message must not run into the next port's first one
  gLineNoisy = false;
  gLineControl = false;
  gLineTooLong = false;
  gLineLength = 0;
  gLineEndTrusted = true;
  gPrevStamp = 0;
  gGapBefore = {};
  gNoiseSeen = false;
  gLastNoise = 0;
  gOutputsAfterHandshake = false;
  gWaited = false;
}

}  // namespace

void UsbBoxWentAway() {
  ResetLine();
  // Crossings whose run is not judged yet count as they are, without a time: what followed
  // them went with the box.
  HandOnHeld(true);
  gLapUntimed.fill(true);
  gUntimedFrom.fill(kLongAgo);
  // A stuck contact stays stuck while nothing is heard; the box back, its frames go on the run.
  for (ContactState& c : gContacts) {
    if (c.stuck)
      c.last = kFarAhead;
    else
      c.open = false;
  }
}

void HandOnHeldUsbCrossings(Ticks before) { HandOnHeld(true, before); }

bool UsbHoldsCrossingsBefore(Ticks tEnd) {
  return std::any_of(gHeld.begin(), gHeld.end(), [tEnd](const HeldCrossing& h) { return h.at < tEnd; });
}

QString UsbContactNote() {
  QStringList stuck;
  for (int n = 1; n <= kMaxLanes; ++n)
    for (int16_t k = 0; k < kContactKinds; ++k)
      if (Contact(n, k).stuck) stuck << ContactName(n, k);
  if (stuck.size() == 1) return QStringLiteral("Kontakt ") + stuck[0] + QStringLiteral(" hängt!");
  if (!stuck.isEmpty())
    return QStringLiteral("Kontakte ") + stuck.join(QStringLiteral(", ")) +
           QStringLiteral(" hängen!");
  if (gNoModeDropped && Box().iMode == kUsbNoMode)
    return QStringLiteral("Kein Modus: Runden zählen nicht!");
  return QString();
}

uint64_t UsbCharsHandled() { return gCharsHandled; }

void ResetUsbParser() {
  ResetLine();
  gLapUntimed.fill(false);
  gUntimedFrom.fill(kLongAgo);
  gModeSet.reset();
  gModeSetBack = false;
  gContacts.fill(ContactState{});
  gRuns = 0;
  gHeld.clear();
  gHeardUpTo = gPieceStamp = gPieceFrom = gFrom = kLongAgo;
  if (gRunWatch) gRunWatch->setEnabled(false);
  gNoModeDropped = false;
  gProbing = false;
  gLateSource = false;
  PingAgain(false);
}
