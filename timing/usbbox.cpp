#include "timing/usbbox.h"

#include <deque>
#include <exception>
#include <utility>

#include "core/basic.h"
#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/services.h"
#include "race/trace.h"
#include "timing/comportform.h"
#include "timing/hooks.h"

namespace {

// Characters received and not yet handled; a nested pass takes them from here, in order.
std::deque<char> gPending;
// The message being read holds line noise (a byte the box never sends, or more characters
// than any message has); the run of noise has been logged.
bool gNoise = false;
bool gNoiseLogged = false;
// A frame read from the end of a noisy message: it counts unless noise goes straight on
// (then it was noise too), so random bytes that look like a frame do not make laps.
QString gNoiseFrame;

constexpr Ticks kButtonLock = kTicksPerSecond / 2;

UsbBoxRecord& Box() { return gUsbBox[1]; }

// One character per write, no terminator.
bool Send(char c) { return frmComPort().MSComm3.write(QByteArray(1, c)); }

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
  } else {
    RaceEntry().CarEvent(static_cast<int16_t>(n), contact);
  }
}

void ModeReport(const QString& msg) {
  UsbBoxRecord& b = Box();
  const int at = msg.indexOf(QStringLiteral("mod"));
  const QChar next = at + 3 < msg.size() ? msg.at(at + 3) : QChar();
  b.iMode =
      (next.isDigit() && next.unicode() < 128) ? static_cast<int16_t>(next.unicode() - '0') : 0;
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

// One message with its carriage return; the buffer is empty already.
void HandleMessage(const QString& msg) {
  if (msg.size() == 3) return LapFrame(msg);
  UsbBoxRecord& b = Box();
  auto has = [&](const char* token) { return msg.contains(QLatin1String(token)); };
  if (has("VEROZEZ")) {
    gUsbRxBuffer.clear();
    b.sTypeName = QStringLiteral("VEROZEZ");
    b.iHardwareKind = kUsbMicroBox;
    b.iMode = kUsbContacts;
    b.bAlive = true;
    b.iOutputCount = 9;
    b.bTrafficLight = true;
    b.iStartLampBase = 10;
    Send('v');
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
    SetUsbBoxMode(b.iMode);
    b.iOutputCount = 9;
    b.bTrafficLight = true;
    b.iStartLampBase = 10;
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

// The box sends printable text only; anything else is line noise.
bool IsNoiseByte(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return b >= 0x80 || (b < 0x20 && b != '\r' && b != '\n' && b != 0);
}

// A lap frame as the box sends it: a digit, a letter, the carriage return.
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

void HandleNoiseFrame() {
  if (!gNoiseFrame.isEmpty()) Handle(std::exchange(gNoiseFrame, QString()));
}

// One log line for a run of noise, however long it is; a flood of runs is one line with its
// count in the log.
void Noise() {
  gNoise = true;
  gNoiseFrame.clear();
  if (!gNoiseLogged) WriteLogFileEx(QStringLiteral("TK_USBAuswerten"), err::kDeviceIO);
  gNoiseLogged = true;
}

void HandleChar(char ch) {
  const QString read = (ch == '\n' || ch == '\0') ? QString() : QString(QChar::fromLatin1(ch));
  if (IsNoiseByte(ch)) Noise();
  gUsbRxBuffer += read;
  Trace(read);
  if (!gUsbRxBuffer.endsWith(QLatin1Char('\r'))) {
    if (gUsbRxBuffer.size() >= kUsbRxBufferLimit) Noise();  // a message that never ends
    // In noise only the last two characters can still begin the frame that follows it.
    if (gNoise && gUsbRxBuffer.size() > 2) gUsbRxBuffer = gUsbRxBuffer.right(2);
    return;
  }
  QString msg = gUsbRxBuffer;
  gUsbRxBuffer.clear();
  gNoiseLogged = false;
  if (std::exchange(gNoise, false)) {
    // Noise up to here: only a whole frame right before the carriage return can count.
    msg = msg.right(3);
    gNoiseFrame = LooksLikeFrame(msg) ? msg : QString();
    return;
  }
  HandleNoiseFrame();  // a clean message after it: the noise had ended
  Handle(msg);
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

void RequestUsbVersion() { Send('v'); }

void RequestUsbHandshake() {
  Box().bAlive = false;
  Send('-');
}

void SendUsbQuery() {
  Send('?');
  WaitSeconds(1);
}

void SendUsbInit() { Send('='); }

void SetUsbBoxMode(int16_t iMode) {
  Box().iMode = iMode;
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

void TK_USBAuswerten(const QByteArray& bytes) {
  for (const char c : bytes) gPending.push_back(c);
  while (!gPending.empty()) {
    const char c = gPending.front();
    gPending.pop_front();
    HandleChar(c);
  }
  // Nothing more has come: the noise ended with that frame.
  HandleNoiseFrame();
}

void ResetUsbParser() {
  gPending.clear();
  gUsbRxBuffer.clear();  // a half message must not run into the next port's first one
  gNoise = false;
  gNoiseLogged = false;
  gNoiseFrame.clear();
}
