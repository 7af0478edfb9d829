/*
 * Plays the timing hardware and the race engine for tests, so that port code runs against real
 * pseudo-terminals on a virtual clock. Test bytes go in at a Pty's master side and reach the
 * program through the slave, while FakeLines takes the place of the control lines and registers
 * itself in gLines for lines() to find. SetUp puts recorders in the race engine's entries and
 * hooks each step of a virtual wait, because bytes cross the terminal in real time. TearDown
 * removes the send hook before the form it looks at.
 */
#include "tests/timing/timingtest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/debuglines.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/state.h"
#include "timing/comportform.h"
#include "tests/timing/fakebox.h"
#include "timing/hooks.h"
#include "timing/portmap.h"
#include "timing/portsearch.h"
#include "timing/winsock.h"
#include "timing/wizard.h"

namespace {
std::vector<FakeLines*> gLines;

void ResetTiming() {
  DeleteWizard();  // its window holds the form's hooks
  UnloadComPortForm();
  UnloadWinsock();
  ResetPortSearch();
  SetPortInfoProvider(nullptr);
  ResetTimingHooks();
}
// The comma expression runs both registrations while static objects are initialised and leaves
// true as the value; the race engine's reset is registered ahead of the timing one.
const bool kRegistered =
    (RegisterTestReset(&ResetRaceEngine), RegisterTestReset(&ResetTiming), true);
}  // namespace

// ---- Pty -----------------------------------------------------------------------------------

Pty::Pty(bool raw) {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
  path_ = QString::fromLocal8Bit(name);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Left as it is, the terminal edits by line, echoes and turns a carriage return into a line
  // feed. The settings belong to the pair, so a change made through the master holds for the slave
  // too.
  if (!raw) return;
  termios t{};
  ::tcgetattr(master_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(master_, TCSANOW, &t);
}

Pty::~Pty() {
  other_.reset();
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void Pty::send(const QByteArray& bytes) {
  if (::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) {
    ADD_FAILURE() << "pty write failed";
  }
}

QByteArray Pty::received() {
  QByteArray out;
  char buf[512];
  for (;;) {
    // The master is non-blocking, so an empty queue ends the loop with -1 instead of waiting for
    // more.
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<int>(n));
  }
  return out;
}

namespace {
// What waits to be read on this side. A terminal hands written bytes to the other side through
// a kernel worker, late on a busy machine, and the count leaves out what that worker still
// holds; a poll finishes the handing over first.
int Waiting(int fd) {
  if (fd < 0) return 0;
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 0);
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}
}  // namespace

int Pty::toDevice() const { return Waiting(master_); }

// The slave descriptor held here and the one the program opens share one input queue, so this sees
// what the program has yet to read.
int Pty::toProgram() const { return Waiting(slave_); }

void Pty::holdOpen() {
  other_ = std::make_unique<QSerialPort>(path_);
  if (!other_->open(QIODevice::ReadWrite)) ADD_FAILURE() << "cannot hold the pty open";
}

// ---- FakeLines -----------------------------------------------------------------------------

FakeLines::FakeLines(QString dev) : device(std::move(dev)) {
  gLines.push_back(this);
  ++made;
}

FakeLines::~FakeLines() { std::erase(gLines, this); }

void FakeLines::setDtr(bool on) {
  dtr = on;
  history << QStringLiteral("DTR=%1").arg(on ? 1 : 0);
  allHistory[device] << history.last();
  // The virtual clock is taken to stand at 1000 seconds at the start: a change at 1000.25 seconds
  // is recorded as 250 ms.
  changes.push_back(
      {(GetExactSeconds() - 1000 * kTicksPerSecond) / kTicksPerMs, QStringLiteral("DTR"), on});
}

void FakeLines::setRts(bool on) {
  rts = on;
  history << QStringLiteral("RTS=%1").arg(on ? 1 : 0);
  allHistory[device] << history.last();
  changes.push_back(
      {(GetExactSeconds() - 1000 * kTicksPerSecond) / kTicksPerMs, QStringLiteral("RTS"), on});
}

void FakeLines::start(Handler handler) {
  handler_ = std::move(handler);
  started = true;
  history << QStringLiteral("start");
  allHistory[device] << history.last();
}

// Only a stop after a start is noted, so a second stop leaves the history alone; the handler is
// dropped either way and inject() then does nothing.
void FakeLines::stop() {
  if (started) {
    history << QStringLiteral("stop");
    allHistory[device] << history.last();
  }
  started = false;
  handler_ = nullptr;
}

void FakeLines::inject(int event) {
  if (started && handler_) handler_(event, GetExactSeconds());
}

// ---- TimingTest ----------------------------------------------------------------------------

void TimingTest::SetUp() {
  (void)kRegistered;
  TalmekoTest::SetUp();
  InitMessageTexts();
  InitSettingsDefaults();
  ClearDebugLines();
  FakeLines::allHistory.clear();
  SetSerialLinesFactory(
      [](int, const QString& device) { return std::make_unique<FakeLines>(device); });
  RaceEntry().CarEvent = [this](int16_t i, int16_t k) {
    calls << QStringLiteral("CarEvent(%1,%2)").arg(i).arg(k);
  };
  // stamps and timed grow together and share an index, which LapVerdict relies on; the entry
  // without a time above adds to calls alone.
  RaceEntry().CarEventAt = [this](int16_t i, Ticks t, int16_t k, bool bTimed) {
    calls << QStringLiteral("CarEvent(%1,%2)").arg(i).arg(k);
    stamps.push_back(t);
    timed.push_back(bTimed);
  };
  // A crossing shown at once: its verdict, when it takes it back, leaves it untimed here.
  RaceEntry().CarEventAwaitingVerdict = RaceEntry().CarEventAt;
  RaceEntry().LapVerdict = [this](int16_t i, Ticks t, int16_t k, bool stands) {
    verdicts << QStringLiteral("%1(%2,%3)").arg(stands ? "ok" : "untimed").arg(i).arg(k);
    if (stands) return;
    // Goes from the newest back and marks one crossing only: with stamps 100, 200, 100 a refused
    // verdict for 100 clears the last entry and leaves the first timed.
    for (size_t n = stamps.size(); n-- > 0;) {
      if (stamps[n] != t) continue;
      timed[n] = false;
      break;
    }
  };
  RaceEntry().CmdF_Click = [this](int16_t i) { calls << QStringLiteral("CmdF_Click(%1)").arg(i); };
  Live().dDeadTime = 1.0;
  Live().iLaneCount = 4;
  // A box's answer needs real time to cross the pseudo-terminal: each step of a virtual wait
  // lets it arrive.
  time->onWaitStep = [] {
    QCoreApplication::processEvents();
    ::usleep(200);
    SettleDevices();
    QCoreApplication::processEvents();
  };
  // The box's reader looks at the line every few ms of real time, each look on the virtual
  // clock: a byte sent right after the clock jumped would seem sent any time in the jump.
  FakeBox::SetBeforeSend([] {
    if (!ComPortFormLoaded() || !frmComPort().MSComm3.isOpen()) return;
    const Ticks now = GetExactSeconds();
    // Counted in real time, so that a reader that has stopped looking holds a send up for about
    // 200 ms at most.
    QElapsedTimer waited;
    waited.start();
    while (frmComPort().MSComm3.readerHeardUpTo() < now && waited.elapsed() < 200) ::usleep(200);
  });
  t0 = GetExactSeconds();
}

void TimingTest::TearDown() {
  FakeBox::SetBeforeSend({});
  UnloadComPortForm();
  SetSerialLinesFactory({});
  qunsetenv("TALMEKO_PORTS");
  ClearDebugLines();
  TalmekoTest::TearDown();
}

void TimingTest::mapPorts(const std::map<int, QString>& ports) {
  QStringList items;
  for (const auto& [n, dev] : ports) items << QString::number(n) + QLatin1Char('=') + dev;
  qputenv("TALMEKO_PORTS", items.join(QLatin1Char(';')).toLocal8Bit());
}

FakeLines* TimingTest::lines(const QString& device) {
  for (auto it = gLines.rbegin(); it != gLines.rend(); ++it) {
    if ((*it)->device == device) return *it;
  }
  return nullptr;
}

void TimingTest::pumpEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

int64_t TimingTest::msSinceStart() const { return (GetExactSeconds() - t0) / kTicksPerMs; }

// The time goes only when a colon follows it, and the colon stays: 12345,67:COM becomes :COM,
// while 12 COM is kept.
QStringList TraceLinesWithoutTime() {
  static const QRegularExpression kTime(QStringLiteral("^[0-9]+(,[0-9]+)?(E[-+][0-9]+)?(?=:)"));
  QStringList out;
  for (const QString& l : DebugLines()) {
    QString s = l;
    s.remove(kTime);
    out << s;
  }
  return out;
}
