// Lap times against the device's own spacing, with the real main window and its lap chart as
// the race screen: the USB box on a pseudo-terminal and a TCP client over loopback send eight
// lanes 1 ms apart every 0.4 s (the box every 0.7 s: a contact that is never quiet half a
// second is a stuck one), and each lap the engine takes is compared with the difference of its
// frames' send times. Target: every lap within 2 ms. The benchmark prints the worst deviation
// and counts the laps more than 2 ms off, how many crossings were stamped late because they
// were read together with the next frame, and how long after its sending each crossing reached
// the race (through either of the race's entries: at once, or awaiting its contact's verdict). The USB box's frames also go to a
// bare reader of a terminal of its own, in the same run under the same load: what it shows
// late is the kernel's and the machine's, not the program's; the terminal alone without the
// program follows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <poll.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "benchmain.h"
#include "core/clock.h"
#include "core/hardware.h"
#include "core/media.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/laplog.h"
#include "race/lanes.h"
#include "race/start.h"
#include "race/state.h"
#include "screen/mainwindow.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/usbbox.h"
#include "timing/winsock.h"
#include "ui/lcdfont.h"

namespace {

constexpr int kLanes = 8;
constexpr int kBurstMs = 400;
// The box's contacts are quiet half a second between two crossings of a car.
constexpr int kUsbBurstMs = 700;

// Every crossing the lap inputs hand the race, by either entry: its lane, its stamp and when
// the race got it.
struct Handover {
  int lane;
  Ticks stamp;
  Ticks handed;
};
class HandoverRecorder {
 public:
  HandoverRecorder() : saved_(RaceEntry()) {
    RaceEntry().CarEventAt = [this](int16_t lane, Ticks crossing, int16_t contact, bool timed) {
      got.push_back({lane, crossing, GetExactSeconds()});
      saved_.CarEventAt(lane, crossing, contact, timed);
    };
    RaceEntry().CarEventAwaitingVerdict = [this](int16_t lane, Ticks crossing, int16_t contact,
                                                 bool timed) {
      got.push_back({lane, crossing, GetExactSeconds()});
      saved_.CarEventAwaitingVerdict(lane, crossing, contact, timed);
    };
  }
  ~HandoverRecorder() { RaceEntry() = saved_; }
  HandoverRecorder(const HandoverRecorder&) = delete;
  HandoverRecorder& operator=(const HandoverRecorder&) = delete;
  std::vector<Handover> got;

 private:
  RaceEntries saved_;
};

// The frame of `lane` a crossing stamped at `stamp` came from: its lane's last one sent by then.
// -1 when none.
long FrameOf(const std::vector<Ticks>& sentOfLane, Ticks stamp) {
  const auto it = std::upper_bound(sentOfLane.begin(), sentOfLane.end(), stamp);
  return it == sentOfLane.begin() ? -1 : static_cast<long>(it - sentOfLane.begin()) - 1;
}

void SetUpRace() {
  ResetSettings();
  ResetRaceEngine();
  InitMessageTexts();
  InitGridLayouts();
  RegisterLcdFont();
  SettingsRecord& s = Live();
  s.iLaneCount = kLanes;
  s.iDisplayType = 1;
  s.iRaceType = 1;  // a time race that does not end
  s.dRaceDuration = 1E+9;
  s.dDeadTime = 0.1;
  s.iScale = 32;
  s.dTrackLength = 12.5;
  s.sTimeFormat = QStringLiteral("###0.000");
  s.dTrackRecord = kNoRecord;
  s.dRaceBestLap = kNoBestLap;
  s.bLapChart = true;
  for (int i = 1; i <= kMaxLanes; ++i) {
    LaneRecord& l = gLanes[i];
    l.sDriverName = QStringLiteral("Fahrer %1").arg(i);
    l.sCarName = QStringLiteral("Auto %1").arg(i);
  }
}

void Release() {
  ClearLapLog();
  for (int i = 1; i <= kLanes; ++i) ResetLaneForStart(i);
  const Ticks release = GetExactSeconds();
  for (int i = 1; i <= kMaxLanes; ++i) {
    gLanes[i].dLapStart = release;
    gLanes[i].dLastContact = release - kTicksPerSecond;
  }
  Live().bStartPhase = true;
  Live().bRaceReleased = true;
  gRaceArmed = true;
}

// Where a late stamp comes from: each crossing's stamp against its send time. A late one
// that shares its stamp with the next lane's frame was read together with it (the frames
// waited for the reader, or the kernel handed them on together).
void ReportDelays(const char* source, std::vector<std::pair<Ticks, Ticks>> d) {
  std::sort(d.begin(), d.end());
  int late1 = 0;
  int late2 = 0;
  int together = 0;
  Ticks worst = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    const Ticks delay = d[i].second - d[i].first;
    worst = std::max(worst, delay);
    if (delay <= kTicksPerMs) continue;
    ++late1;
    late2 += delay > 2 * kTicksPerMs ? 1 : 0;
    together += i + 1 < d.size() && d[i + 1].second == d[i].second ? 1 : 0;
  }
  std::printf("%s: %zu crossings, stamped later than sent by more than 1 ms: %d (more than 2 ms: "
              "%d, worst %.2f ms), of them read together with the next frame: %d\n",
              source, d.size(), late1, late2, TicksToSeconds(worst) * 1000, together);
}

// Every iteration is one burst of the eight lanes, sent from a thread of its own as the
// device does; the main window works through its laps on this thread meanwhile.
void Measure(benchmark::State& state, const char* source, const std::function<void(int)>& send,
             std::vector<std::vector<Ticks>>& sent, int burstMs = kBurstMs) {
  sent.assign(kLanes + 1, {});
  HandoverRecorder race;
  Release();
  int bursts = 0;
  for (auto _ : state) {
    std::thread device([&] {
      sched_param param{};
      param.sched_priority = 5;  // the device is not held up by the machine's other work
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      const auto burst = std::chrono::steady_clock::now();
      for (int lane = 1; lane <= kLanes; ++lane) {
        std::this_thread::sleep_until(burst + std::chrono::milliseconds(lane - 1));
        sent[lane].push_back(GetExactSeconds());
        send(lane);
      }
    });
    // The program's own event loop, idle between the laps as it is at the track.
    QEventLoop loop;
    QTimer::singleShot(burstMs, &loop, &QEventLoop::quit);
    loop.exec();
    device.join();
    ++bursts;
  }
  Ticks worst = 0;
  int over = 0;
  int laps = 0;
  std::vector<std::pair<Ticks, Ticks>> delays;  // (sent, stamp) of every crossing compared
  for (const LapLogEntry& e : LapLog()) {
    if (e.iLap < 2 || e.iLap >= static_cast<int>(sent[e.iLane].size())) continue;
    const Ticks off = std::abs(e.lapTime - (sent[e.iLane][e.iLap] - sent[e.iLane][e.iLap - 1]));
    worst = std::max(worst, off);
    over += off > 2 * kTicksPerMs ? 1 : 0;
    ++laps;
    delays.emplace_back(sent[e.iLane][e.iLap], e.crossing);
  }
  ReportDelays(source, delays);
  // From the device's sending to the race, each crossing against its frame.
  std::vector<Ticks> toRace;
  for (const Handover& h : race.got) {
    if (h.lane < 1 || h.lane > kLanes) continue;
    const long f = FrameOf(sent[h.lane], h.stamp);
    if (f >= 0) toRace.push_back(h.handed - sent[h.lane][static_cast<size_t>(f)]);
  }
  std::sort(toRace.begin(), toRace.end());
  if (!toRace.empty()) {
    const double median = TicksToSeconds(toRace[toRace.size() / 2]) * 1000;
    const double worstToRace = TicksToSeconds(toRace.back()) * 1000;
    std::printf("%s: %zu crossings reached the race, sent to the race: median %.2f ms, worst "
                "%.2f ms\n",
                source, toRace.size(), median, worstToRace);
    state.counters["to_race_median_ms"] = median;
    state.counters["to_race_worst_ms"] = worstToRace;
  }
  state.counters["laps"] = laps;
  state.counters["worst_ms"] = TicksToSeconds(worst) * 1000;
  state.counters["over_2ms"] = over;
  std::printf("%s: %d laps compared, the worst %.1f ms off their send-time difference, %d more "
              "than 2 ms off\n",
              source, laps, TicksToSeconds(worst) * 1000, over);
  if (laps < kLanes * (bursts - 2)) state.SkipWithError("laps were lost");
}

struct Window {
  QTemporaryDir store;
  FrmMain* main = nullptr;
  Window() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    InitExactTimer();
    SetUpRace();
    main = new FrmMain;
    SetRaceScreen(main);
    main->show();
    QApplication::processEvents();
    main->IntGridMorePlayer();
    main->InitGridMorePlayerResize();
    main->InitGrid();
  }
  ~Window() {
    SetRaceScreen(nullptr);
    delete main;
  }
};

// A bare reader of a pseudo-terminal of its own: a thread at the program's reader priority
// that stamps each frame's carriage return at the read that brought it, no program at all.
// What the kernel's terminal layer and the machine add shows in its figures.
struct BareReader {
  int master = -1;
  int slave = -1;
  std::vector<std::vector<Ticks>> got = std::vector<std::vector<Ticks>>(kLanes + 1);
  std::atomic<bool> stop{false};
  std::thread thread;

  bool open() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    for (int fd : {master, slave}) {
      termios t{};
      ::tcgetattr(fd, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    thread = std::thread([this] {
      sched_param param{};
      param.sched_priority = 10;
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      char buffer[4096];
      while (!stop) {
        pollfd f{slave, POLLIN, 0};
        if (::poll(&f, 1, 50) <= 0) continue;
        const ssize_t n = ::read(slave, buffer, sizeof buffer);
        const Ticks now = GetExactSeconds();
        for (ssize_t i = 0; i + 1 < n; ++i) {
          const int lane = buffer[i] - '@';
          if (buffer[i + 1] == '\r' && lane >= 1 && lane <= kLanes) got[lane].push_back(now);
        }
      }
    });
    return true;
  }
  void send(int lane) const {
    const char frame[3] = {'0', static_cast<char>('@' + lane), '\r'};
    (void)!::write(master, frame, sizeof frame);
  }
  ~BareReader() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  // Its laps against the send times of the same frames, reported under `source`.
  void report(benchmark::State& state, const char* source,
              const std::vector<std::vector<Ticks>>& sent, bool counters) const {
    Ticks worst = 0;
    int over = 0;
    int laps = 0;
    std::vector<std::pair<Ticks, Ticks>> delays;
    for (int lane = 1; lane <= kLanes; ++lane) {
      for (size_t k = 1; k < got[lane].size() && k < sent[lane].size(); ++k) {
        const Ticks off =
            std::abs((got[lane][k] - got[lane][k - 1]) - (sent[lane][k] - sent[lane][k - 1]));
        worst = std::max(worst, off);
        over += off > 2 * kTicksPerMs ? 1 : 0;
        ++laps;
        delays.emplace_back(sent[lane][k], got[lane][k]);
      }
    }
    ReportDelays(source, delays);
    if (counters) {
      state.counters["laps"] = laps;
      state.counters["worst_ms"] = TicksToSeconds(worst) * 1000;
      state.counters["over_2ms"] = over;
    }
    std::printf("%s: %d laps compared, the worst %.1f ms off, %d more than 2 ms off\n", source,
                laps, TicksToSeconds(worst) * 1000, over);
  }
};

void BM_UsbBoxLapsAgainstSendTimes(benchmark::State& state) {
  RecordingSound sound;
  Window window;
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  termios t{};
  ::tcgetattr(master, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(master, TCSANOW, &t);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  qputenv("TALMEKO_PORTS", QByteArray("4=") + name);
  Live().iComPort = 4;
  if (OpenUsbBoxPort(0) != QStringLiteral("0")) {
    state.SkipWithError("the box's port did not open");
    return;
  }
  gUsbBox[1].iMode = kUsbCarIds;  // frames: contact digit, lane letter
  // Every frame goes to a bare reader's terminal as well, right after the program's: the
  // terminal alone under the same load, in the same run.
  BareReader beside;
  if (!beside.open()) {
    state.SkipWithError("no second pseudo-terminal");
    return;
  }
  std::vector<std::vector<Ticks>> sent;
  Measure(
      state, "USB box",
      [master, &beside](int lane) {
        const char frame[3] = {'0', static_cast<char>('@' + lane), '\r'};
        (void)!::write(master, frame, sizeof frame);
        beside.send(lane);
      },
      sent, kUsbBurstMs);
  beside.stop = true;
  beside.thread.join();
  beside.report(state, "the terminal alone beside the program", sent, false);
  frmComPort().MSComm3.close();
  UnloadComPortForm();
  ::close(slave);
  ::close(master);
}
BENCHMARK(BM_UsbBoxLapsAgainstSendTimes)->Unit(benchmark::kMillisecond)->Iterations(80);

// A box that never goes quiet: a frame every 2 ms for 3 s, with the real main window as the
// race screen. Argument 0: the eight lanes in turn with a 5 ms dead time, every frame a
// crossing with its lap's screen work until its contact, never quiet half a second, is taken
// for stuck. Argument 1: lane 1's contact stuck with a dead time of 1 s. Each crossing's
// handover to the race engine (by either entry) is timed against its frame's send time; the
// frames that are bounces or a stuck contact's repeats reach the race as no crossing. Every frame also goes to a bare reader of a terminal of its own, in the same
// run under the same load: its figures are the kernel's and the machine's, and the handover is
// to be no worse. Printed for both: the worst, the 99th percentile and how many took longer
// than 20 ms; for the program also how long it took to read a frame and how long it held it.
struct Delays {
  Ticks worst = 0;
  Ticks p99 = 0;
  std::ptrdiff_t over = 0;
};

Delays Spread(std::vector<Ticks> d) {
  Delays r;
  if (d.empty()) return r;
  std::sort(d.begin(), d.end());
  r.worst = d.back();
  r.p99 = d[d.size() * 99 / 100];
  r.over = std::count_if(d.begin(), d.end(), [](Ticks t) { return t > 20 * kTicksPerMs; });
  return r;
}

double Ms(Ticks t) { return TicksToSeconds(t) * 1000; }

void BM_UsbBoxNeverQuiet(benchmark::State& state) {
  const bool stuck = state.range(0) == 1;
  RecordingSound sound;
  Window window;
  Live().dDeadTime = stuck ? 1.0 : 0.005;
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  termios t{};
  ::tcgetattr(master, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(master, TCSANOW, &t);
  qputenv("TALMEKO_PORTS", QByteArray("4=") + name);
  Live().iComPort = 4;
  if (OpenUsbBoxPort(0) != QStringLiteral("0")) {
    state.SkipWithError("the box's port did not open");
    return;
  }
  gUsbBox[1].iMode = kUsbCarIds;
  constexpr int kFrames = 1500;
  constexpr auto kEvery = std::chrono::milliseconds(2);
  auto lane = [stuck](int k) { return stuck ? 1 : 1 + k % kLanes; };
  std::vector<Ticks> sent(kFrames);
  HandoverRecorder race;
  for (auto _ : state) {
    race.got.clear();
    Release();
    // The window's own first drawing done before the box starts: what is measured is the
    // laps' work, not the window's.
    {
      QEventLoop settle;
      QTimer::singleShot(300, &settle, &QEventLoop::quit);
      settle.exec();
    }
    BareReader beside;
    if (!beside.open()) {
      state.SkipWithError("no second pseudo-terminal");
      break;
    }
    std::thread device([&] {
      sched_param param{};
      param.sched_priority = 5;
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < kFrames; ++k) {
        std::this_thread::sleep_until(start + k * kEvery);
        const char frame[3] = {'0', static_cast<char>('@' + lane(k)), '\r'};
        sent[static_cast<size_t>(k)] = GetExactSeconds();
        (void)!::write(master, frame, sizeof frame);
        beside.send(lane(k));
      }
    });
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(kFrames * kEvery.count()) + 300, &loop,
                       &QEventLoop::quit);
    loop.exec();
    device.join();
    beside.stop = true;
    beside.thread.join();
    // Each lane's sends in order, with their frame numbers.
    std::vector<std::vector<Ticks>> sentOf(kLanes + 1);
    std::vector<std::vector<int>> frameOf(kLanes + 1);
    for (int k = 0; k < kFrames; ++k) {
      sentOf[lane(k)].push_back(sent[static_cast<size_t>(k)]);
      frameOf[lane(k)].push_back(k);
    }
    // The bare reader's frames of each lane are its lane's sends in order.
    std::vector<Ticks> bare;
    std::vector<Ticks> bareOf(kFrames, -1);
    std::vector<size_t> next(kLanes + 1, 0);
    for (int k = 0; k < kFrames; ++k) {
      const int l = lane(k);
      if (next[l] >= beside.got[l].size()) continue;
      bare.push_back(beside.got[l][next[l]++] - sent[static_cast<size_t>(k)]);
      bareOf[static_cast<size_t>(k)] = bare.back();
    }
    std::vector<Ticks> handover;
    std::vector<Ticks> read;
    std::vector<Ticks> held;
    // The program's stamp against the bare reader's of the same frame: a reader held up by
    // the program (not by the kernel, which both wait for) stamps later.
    Ticks behind = 0;
    int behind5 = 0;
    for (const Handover& h : race.got) {
      if (h.lane < 1 || h.lane > kLanes) continue;
      const long i = FrameOf(sentOf[h.lane], h.stamp);
      if (i < 0) continue;
      const int f = frameOf[h.lane][static_cast<size_t>(i)];
      const Ticks at = sent[static_cast<size_t>(f)];
      handover.push_back(h.handed - at);
      read.push_back(h.stamp - at);
      held.push_back(h.handed - h.stamp);
      if (bareOf[static_cast<size_t>(f)] < 0) continue;
      behind = std::max(behind, read.back() - bareOf[static_cast<size_t>(f)]);
      behind5 += read.back() - bareOf[static_cast<size_t>(f)] > 5 * kTicksPerMs ? 1 : 0;
    }
    const Delays h = Spread(handover);
    const Delays r = Spread(read);
    const Delays k = Spread(held);
    const Delays b = Spread(bare);
    std::printf("never-quiet box (%s): crossings from %zu of %d frames; frame to handover: worst "
                "%.2f ms, 99th percentile %.2f ms, over 20 ms: %td; read: worst %.2f ms, behind "
                "the bare reader's by up to %.2f ms, by more than 5 ms: %d; held after the read: "
                "worst %.2f ms; the bare reader beside it: %zu of %d frames, worst %.2f ms, 99th "
                "percentile %.2f ms, over 20 ms: %td\n",
                stuck ? "lane 1 stuck" : "eight lanes", handover.size(), kFrames, Ms(h.worst),
                Ms(h.p99), h.over, Ms(r.worst), Ms(behind), behind5, Ms(k.worst), bare.size(),
                kFrames, Ms(b.worst), Ms(b.p99), b.over);
    state.counters["worst_ms"] = Ms(h.worst);
    state.counters["p99_ms"] = Ms(h.p99);
    state.counters["over_20ms"] = static_cast<double>(h.over);
    state.counters["handed"] = static_cast<double>(handover.size());
    state.counters["bare_worst_ms"] = Ms(b.worst);
    state.counters["bare_over_20ms"] = static_cast<double>(b.over);
    // Each contact's first frame is a crossing.
    if (handover.size() < static_cast<size_t>(stuck ? 1 : kLanes))
      state.SkipWithError("crossings were lost");
  }
  frmComPort().MSComm3.close();
  UnloadComPortForm();
  ::close(slave);
  ::close(master);
}
BENCHMARK(BM_UsbBoxNeverQuiet)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// The pseudo-terminal alone, for comparison: the same bursts read by a bare thread, no
// program at all. What the kernel's terminal layer adds on a busy machine shows here and is not
// the program's.
void BM_PseudoTerminalAlone(benchmark::State& state) {
  InitExactTimer();
  BareReader bare;
  if (!bare.open()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::vector<std::vector<Ticks>> sent(kLanes + 1);
  sched_param param{};
  param.sched_priority = 5;  // the device, as in the program's runs
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  for (auto _ : state) {
    const auto burst = std::chrono::steady_clock::now();
    for (int lane = 1; lane <= kLanes; ++lane) {
      std::this_thread::sleep_until(burst + std::chrono::milliseconds(lane - 1));
      sent[lane].push_back(GetExactSeconds());
      bare.send(lane);
    }
    std::this_thread::sleep_until(burst + std::chrono::milliseconds(kBurstMs));
  }
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  bare.stop = true;
  if (bare.thread.joinable()) bare.thread.join();
  bare.report(state, "pseudo-terminal alone", sent, true);
}
BENCHMARK(BM_PseudoTerminalAlone)->Unit(benchmark::kMillisecond)->Iterations(80);

void BM_TcpLapsAgainstSendTimes(benchmark::State& state) {
  RecordingSound sound;
  Window window;
  if (!frmWinsock().OpenWinSock(0)) {
    state.SkipWithError("no TCP port");
    return;
  }
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(frmWinsock().port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<std::vector<Ticks>> sent;
  Measure(
      state, "TCP",
      [client](int lane) {
        const char text[3] = {static_cast<char>('0' + lane), '\r', '\n'};
        (void)!::send(client, text, sizeof text, MSG_NOSIGNAL);
      },
      sent);
  ::close(client);
  UnloadWinsock();
}
BENCHMARK(BM_TcpLapsAgainstSendTimes)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
