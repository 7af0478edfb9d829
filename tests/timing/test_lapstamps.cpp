// A lap's time does not depend on the screen work of the laps before it: the USB box on a
// real pseudo-terminal and a TCP client over loopback send eight lanes 1 ms apart, a screen
// that works a few milliseconds per lap (more for some laps than for others) slows the GUI
// thread, and the laps the race engine takes keep the time between their frames' sends.
// Real time here: the point is what the GUI thread's work does to the stamps. The 2 ms figure
// itself is the benchmark's (bench/lapstamps.cpp); here a lap counts as off beyond 5 ms, which
// a late stamp behind the screen's work passes for most laps of a burst, and a busy machine's
// kernel for a stray one.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/hardware.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/services.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/race/racetest.h"
#include "tests/timing/timingtest.h"
#include "timing/bytereader.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/usbbox.h"
#include "timing/usbjudge.h"
#include "timing/winsock.h"

namespace {

constexpr int kLanes = 8;
constexpr int kBursts = 7;
constexpr int kBurstMs = 120;
// A box's contact that reports again within half a second is stuck: its laps are longer.
constexpr int kUsbBurstMs = 600;
constexpr Ticks kLimit = 5 * kTicksPerMs;
constexpr int kStrayLaps = 2;  // a busy machine may hold up a frame now and then

// Work on the GUI thread per lap shown, as a grid, chart and gap panel cost: 0 to 15 ms,
// different from lap to lap, so a burst's later lanes wait a different time each burst.
class BusyScreen final : public RaceScreen {
 public:
  void InGrid(int16_t Index, int16_t iRound, double, double, double, double&, bool) override {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(5000 * ((Index * 3 + iRound * 5) % 4));
    while (std::chrono::steady_clock::now() < until) {}
  }
};

class LapStampTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    PrepareRaceEngine();
    ResetTimingHooks();  // the race engine itself takes the laps
    SetUpLaneRace(kLanes, 1000);
    Live().dDeadTime = 0.02;
    SetRaceScreen(&screen);
    SetTimeBackend(nullptr);  // the real clock
  }
  void TearDown() override {
    SetTimeBackend(time.get());
    SetRaceScreen(nullptr);
    TimingTest::TearDown();
  }
  void startRace() {
    SettingsRecord& s = Live();
    ClearLapLog();
    for (int i = 1; i <= kLanes; ++i) ResetLaneForStart(i);
    gRaceArmed = true;
    const Ticks released = GetExactSeconds();
    for (int i = 1; i <= kLanes; ++i) {
      gLanes[i].dLapStart = released;
      gLanes[i].dLastContact = released - SecondsToTicks(s.dDeadTime);
    }
    s.bStartPhase = true;
    s.bRaceReleased = true;
  }
  struct Result {
    size_t laps = 0;
    Ticks worst = 0;
    int over = 0;  // laps more than kLimit off
  };
  // Sends every burst from a thread of its own (as the device does, whatever the program is
  // busy with) and keeps each frame's send time; events run until every lap is in.
  Result race(const std::function<void(int lane)>& send, int burstMs) {
    startRace();
    std::vector<std::vector<Ticks>> sent(kLanes + 1);
    std::thread device([&] {
      // The device is not slowed by the machine's other work: its thread runs first where
      // the system allows it (below the program's readers).
      sched_param param{};
      param.sched_priority = 5;
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      for (int b = 0; b < kBursts; ++b) {
        const auto burst = std::chrono::steady_clock::now();
        for (int lane = 1; lane <= kLanes; ++lane) {
          std::this_thread::sleep_until(burst + std::chrono::milliseconds(lane - 1));
          sent[lane].push_back(GetExactSeconds());
          send(lane);
        }
        std::this_thread::sleep_until(burst + std::chrono::milliseconds(burstMs));
      }
    });
    const size_t laps = static_cast<size_t>(kLanes * (kBursts - 1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QTimer wake;  // a lost lap must not leave the wait without an end
    wake.start(20);
    while (LapLog().size() < laps && std::chrono::steady_clock::now() < deadline) {
      // Idle between the laps, as the program's event loop is.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    device.join();
    Result r;
    r.laps = LapLog().size();
    // Lap n of a lane ends at its burst n; from lap 2 on it began at the lane's crossing before.
    for (const LapLogEntry& e : LapLog()) {
      if (e.iLap < 2 || e.iLap >= kBursts) continue;
      const Ticks between = sent[e.iLane][e.iLap] - sent[e.iLane][e.iLap - 1];
      const Ticks off = std::abs(e.lapTime - between);
      r.worst = std::max(r.worst, off);
      r.over += off > kLimit ? 1 : 0;
    }
    return r;
  }
  // A busy machine (the test runs beside others) now and then holds up the device's bytes on
  // their way through the kernel: a run may be repeated. The screen's work is the same in
  // every run, so laps that wait for it fail each one.
  void drive(const std::function<void(int lane)>& send, int burstMs = kBurstMs) {
    Result r;
    for (int attempt = 0; attempt < 5; ++attempt) {
      r = race(send, burstMs);
      if (r.laps != static_cast<size_t>(kLanes * (kBursts - 1)) || r.over <= kStrayLaps) break;
    }
    EXPECT_EQ(r.laps, static_cast<size_t>(kLanes * (kBursts - 1)));
    EXPECT_LE(r.over, kStrayLaps) << r.over << " laps more than 5 ms off, the worst by "
                                  << TicksToSeconds(r.worst) * 1000 << " ms";
  }

  BusyScreen screen;
};

// A device that never goes quiet (a byte every 2 ms): the reader still hands each byte on well
// within the 20 ms it promises, never holding the first of a run for the whole while. A reader
// that holds a run for 20 ms hands its bytes on about 10 ms late as a rule; the typical delay
// is what is checked, since a busy machine wakes any thread late now and then.
TEST_F(LapStampTest, AReaderOfADeviceThatNeverGoesQuietHandsEachByteOnWithin20ms) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::mutex lock;
  std::vector<Ticks> delays;
  ByteReader reader;
  ASSERT_TRUE(reader.start(
      pipeFds[0],
      [&](const QByteArray& bytes, Ticks stamp) {
        const Ticks now = GetExactSeconds();
        std::lock_guard<std::mutex> guard(lock);
        for (int i = 0; i < bytes.size(); ++i) delays.push_back(now - stamp);
      },
      [] {}));
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 150; ++k) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(2 * k));
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  reader.stop();
  ::close(pipeFds[1]);
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(delays.size(), 150u);
  std::sort(delays.begin(), delays.end());
  const Ticks typical = delays[delays.size() / 2];
  EXPECT_LT(typical, 7 * kTicksPerMs) << TicksToSeconds(typical) * 1000 << " ms";
}

// A look at a quiet line that ran out its time found it empty at its end, not only at its
// start: a frame read late in the next look is bounded within 20 ms by the reader's looks
// alone, on a reader held up by nothing (else every frame read in a look's last few ms counts
// untimed). A look without a wait, or one seen over early, bounds no later than it was seen.
TEST(ReaderBoundTest, ALookThatRanOutItsTimeFoundTheLineEmptyAtItsEnd) {
  const Ticks before = SecondsToTicks(1000.0);
  const Ticks ms = kTicksPerMs;
  struct Case {
    const char* what;
    Ticks after;  // the thread saw its look over
    int waitedMs;
    Ticks emptyUntil;
  };
  const Case cases[] = {
      {"its time ran out, seen 1 ms late", before + 11 * ms, ByteReader::kIdleLookMs,
       before + 10 * ms},
      {"seen at once", before + 10 * ms, ByteReader::kIdleLookMs, before + 10 * ms},
      {"a look without a wait", before + 3 * ms, 0, before},
      {"a clock that went nowhere", before, ByteReader::kIdleLookMs, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ByteReader::EmptyUntil(before, c.after, c.waitedMs), c.emptyUntil);
  }
  // The next look begins as the last is seen over; a frame comes 9.5 ms into it.
  const Ticks from = ByteReader::EmptyUntil(before, before + 11 * ms, ByteReader::kIdleLookMs);
  const Ticks at = before + 11 * ms + 95;
  EXPECT_LE(at - from, UsbContactJudge::kBound);
}

// A reader without real-time scheduling (the control unit's) still goes before the machine's
// ordinary work as far as the user may set it: the lowest nice value the system grants a
// thread, down to the reader's own. What the system grants is probed on a thread of the test.
TEST_F(LapStampTest, AReaderWithoutRealTimeTakesTheLowestNiceTheUserMay) {
  errno = 0;
  const int process = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  int granted = process;
  std::thread([&] {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    for (int nice = ByteReader::kReaderNice; nice < process; ++nice) {
      if (::setpriority(PRIO_PROCESS, tid, nice) == 0) {
        granted = nice;
        return;
      }
    }
  }).join();

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ByteReader reader;
  ASSERT_TRUE(reader.start(
      pipeFds[0], [](const QByteArray&, Ticks) {}, [] {}, false));
  ASSERT_TRUE(waitFor([&] { return reader.threadId() != 0; }));
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(reader.threadId()));
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(nice, granted) << "the process runs at " << process;
  reader.stop();
  ::close(pipeFds[1]);
}

TEST_F(LapStampTest, UsbBoxLapsKeepTheirFramesSpacingWhateverTheScreenDoes) {
  Pty pty;
  mapPorts({{4, pty.path()}});
  Live().iComPort = 4;
  ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
  gUsbBox[1].iMode = kUsbCarIds;  // lap frames: contact digit, lane letter
  const int fd = pty.masterFd();
  drive([fd](int lane) {
    const char frame[3] = {'0', static_cast<char>('@' + lane), '\r'};
    (void)!::write(fd, frame, sizeof frame);
  }, kUsbBurstMs);
  frmComPort().MSComm3.close();
}

TEST_F(LapStampTest, TcpLapsKeepTheirMessagesSpacingWhateverTheScreenDoes) {
  ASSERT_TRUE(frmWinsock().OpenWinSock(0));
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(frmWinsock().port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  drive([client](int lane) {
    const char text[3] = {static_cast<char>('0' + lane), '\r', '\n'};
    (void)!::send(client, text, sizeof text, MSG_NOSIGNAL);
  });
  ::close(client);
  UnloadWinsock();
}

}  // namespace
