// The line watcher's real thread on a scripted source, the real lines on a pseudo-terminal,
// the reading of marked breaks and framing errors, and an optional loopback plug.
#include <QSerialPort>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <thread>

#include "core/settings.h"
#include "tests/timing/timingtest.h"
#include "timing/commport.h"
#include "timing/seriallines.h"

namespace {

using namespace std::chrono_literals;

// What the watcher delivered, from its thread.
struct Delivered {
  std::mutex m;
  std::vector<std::pair<int, Ticks>> events;
  void add(int e, Ticks t) {
    std::lock_guard<std::mutex> lock(m);
    events.emplace_back(e, t);
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(m);
    return events.size();
  }
  bool waitFor(size_t n) {
    for (int i = 0; i < 2000 && size() < n; ++i) std::this_thread::sleep_for(1ms);
    return size() >= n;
  }
  std::vector<int> numbers() {
    std::lock_guard<std::mutex> lock(m);
    std::vector<int> out;
    for (auto& [e, t] : events) out.push_back(e);
    return out;
  }
};

// Waits (at most 5 s) until the watcher has taken its first reading, so that what the test
// changes next is an edge and not part of the starting state, however loaded the machine is.
bool waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

struct WatcherRig {
  explicit WatcherRig() {
    auto s = std::make_unique<ScriptedLineSource>();
    source = s.get();
    watcher = std::make_unique<LineWatcher>(
        std::move(s), [this](int e, Ticks t) { got.add(e, t); }, [this] { return ++stamp; });
  }
  ScriptedLineSource* source = nullptr;
  std::unique_ptr<LineWatcher> watcher;
  Delivered got;
  std::atomic<Ticks> stamp{0};
};

TEST(LineWatcher, CountsEveryEdgeOfAWakeInLineOrderWithOneStamp) {
  WatcherRig rig;
  rig.watcher->start();
  ASSERT_TRUE(waitUntil([&] { return rig.source->reads() > 0; }));
  rig.source->pulse([](LineCounters& c) {
    c.cts += 1;
    c.dcd += 2;  // two edges before the thread woke: none is lost
    c.rng += 1;
    c.overrun += 1;
  });
  ASSERT_TRUE(rig.got.waitFor(5));
  EXPECT_EQ(rig.got.numbers(), (std::vector<int>{5, 5, 3, 6, 1006}));
  for (auto& [e, t] : rig.got.events) EXPECT_EQ(t, 1) << e;  // one reading for the wake
  rig.source->pulse([](LineCounters& c) {
    c.dsr += 1;
    c.bufOverrun += 1;
  });
  ASSERT_TRUE(rig.got.waitFor(7));
  EXPECT_EQ(rig.got.numbers(), (std::vector<int>{5, 5, 3, 6, 1006, 4, 1008}));
  EXPECT_FALSE(rig.watcher->polling());
  rig.watcher->stop();
  EXPECT_FALSE(rig.watcher->running());
  // After the stop nothing more arrives.
  rig.source->pulse([](LineCounters& c) { c.dcd += 1; });
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(rig.got.size(), 7u);
}

TEST(LineWatcher, CountersThatWrapStillGiveTheirEdges) {
  WatcherRig rig;
  rig.source->pulse([](LineCounters& c) { c.dcd = 0xFFFFFFFFu; });
  rig.watcher->start();
  ASSERT_TRUE(waitUntil([&] { return rig.source->reads() > 0; }));
  rig.source->pulse([](LineCounters& c) { c.dcd = 1; });  // the driver's counter wrapped
  ASSERT_TRUE(rig.got.waitFor(2));
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(rig.got.numbers(), (std::vector<int>{5, 5}));
}

TEST(LineWatcher, WithoutTheDriversWaitItPollsTheLines) {
  WatcherRig rig;
  rig.source->canWait = false;
  rig.watcher->start();
  ASSERT_TRUE(waitUntil([&] { return rig.watcher->polling() && rig.source->reads() > 0; }));
  rig.source->setLines(linebit::kDcd | linebit::kRng);  // DCD rises, the ring starts
  ASSERT_TRUE(rig.got.waitFor(1));
  std::this_thread::sleep_for(5ms);
  rig.source->setLines(linebit::kCts);  // DCD falls, the ring ends, CTS rises
  ASSERT_TRUE(rig.got.waitFor(4));
  std::this_thread::sleep_for(5ms);
  // The ring counts at its end, as the driver's counter does.
  EXPECT_EQ(rig.got.numbers(), (std::vector<int>{5, 5, 3, 6}));
  rig.watcher->stop();
}

TEST(LineWatcher, APortWithoutLinesEndsTheThreadQuietly) {
  WatcherRig rig;
  rig.source->canWait = false;
  rig.source->canCount = false;
  rig.source->hasLines = false;
  rig.watcher->start();
  std::this_thread::sleep_for(5ms);
  rig.watcher->stop();
  EXPECT_EQ(rig.got.size(), 0u);
}

TEST(LineWatcher, StopEndsAWaitThatNeverReturnsByItself) {
  for (int i = 0; i < 20; ++i) {  // the interrupt may come before or inside the wait
    WatcherRig rig;
    rig.watcher->start();
    if (i % 2) std::this_thread::sleep_for(1ms);
    rig.watcher->stop();
    EXPECT_FALSE(rig.watcher->running());
  }
}

class RealLinesTest : public TimingTest {};

TEST_F(RealLinesTest, ThePseudoTerminalsRealLinesStartAndStopCleanly) {
  SetSerialLinesFactory({});  // the real Linux lines
  Pty pty;
  mapPorts({{1, pty.path()}});
  CommPort port(CommPort::Kind::Lines);
  QStringList events;
  port.setOnComm([&](int e, Ticks) { events << QString::number(e); });
  ASSERT_EQ(port.open(1), 0);
  port.setDTREnable(true);  // no line on a pseudo-terminal: nothing happens, nothing fails
  pty.send("ab");
  ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }));
  EXPECT_EQ(events, QStringList{"2"});
  port.close();
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(port.open(1), 0);
  EXPECT_EQ(port.open(1), 8005);  // open already
}

// A read notification that finds nothing (its bytes taken by another reader of the line, the
// error number left at "resource temporarily unavailable") is no device gone: the port stays
// open and reads on.
TEST_F(RealLinesTest, AReadThatFindsNothingIsNoLostDevice) {
  SetSerialLinesFactory({});
  Pty pty;
  mapPorts({{1, pty.path()}});
  // Watched before the port is opened, so it is told first of the same bytes.
  const int other = ::open(pty.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  QSocketNotifier taker(other, QSocketNotifier::Read);
  int taken = 0;
  QObject::connect(&taker, &QSocketNotifier::activated, [&] {
    char b[64];
    const ssize_t n = ::read(other, b, sizeof b);
    if (n > 0) taken += static_cast<int>(n);
    taker.setEnabled(false);
    errno = EAGAIN;
  });
  CommPort port(CommPort::Kind::Lines);
  int lost = 0;
  port.setOnLost([&lost] { ++lost; });
  QStringList events;
  port.setOnComm([&](int e, Ticks) { events << QString::number(e); });
  ASSERT_EQ(port.open(1), 0);
  pty.send("ab");
  ASSERT_TRUE(waitFor([&] { return taken == 2; }, 3000));
  pumpEvents(300);
  events.clear();
  pty.send("cd");
  EXPECT_TRUE(waitFor([&] { return events.contains("2"); }, 3000));
  EXPECT_EQ(lost, 0);
  EXPECT_TRUE(port.isOpen());
  port.close();
  ::close(other);
}

TEST(MarkParser, ReadsBreaksAndFramingErrorsFromTheData) {
  struct Case {
    const char* what;
    std::vector<QByteArray> reads;
    std::vector<int> events;
    QByteArray data;
  };
  const std::vector<Case> cases = {
      {"plain", {"ab"}, {2}, "ab"},
      {"a break", {QByteArray("\xff\x00\x00", 3)}, {1001}, ""},
      {"data, a framing error, data",
       {QByteArray("a\xff\x00x"
                   "b",
                   5)},
       {2, 1004, 2},
       "ab"},
      {"a doubled 0xFF is data", {QByteArray("\xff\xff", 2)}, {2}, "\xff"},
      {"a break split over three reads",
       {QByteArray("\xff", 1), QByteArray("\x00", 1), QByteArray("\x00", 1)},
       {1001},
       ""},
      {"a lone 0xFF before other data",
       {QByteArray("\xff"
                   "a",
                   2)},
       {2},
       "\xff"
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkParser p;
    std::vector<int> events;
    QByteArray data;
    for (const QByteArray& r : c.reads) {
      for (int e : p.feed(r, &data)) events.push_back(e);
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(data, c.data);
  }
}

// With a loopback plug (DTR to DSR and DCD, RTS to CTS and RI) on the port TALMEKO_LOOPBACK
// names, the real thread sees the program's own output lines.
TEST_F(RealLinesTest, LoopbackPlugShowsTheOutputLinesAsInputs) {
  const QString device = qEnvironmentVariable("TALMEKO_LOOPBACK");
  if (device.isEmpty()) GTEST_SKIP() << "TALMEKO_LOOPBACK names no port with a loopback plug";
  SetSerialLinesFactory({});
  SetTimeBackend(nullptr);
  mapPorts({{1, device}});
  CommPort port(CommPort::Kind::Lines);
  QStringList events;
  port.setOnComm([&](int e, Ticks) { events << QString::number(e); });
  ASSERT_EQ(port.open(1), 0);
  pumpEvents(50);
  events.clear();
  port.setDTREnable(true);
  ASSERT_TRUE(waitFor([&] { return events.contains("4") || events.contains("5"); }));
  events.clear();
  port.setRTSEnable(true);
  ASSERT_TRUE(waitFor([&] { return events.contains("3"); }));
  port.close();
}

}  // namespace
