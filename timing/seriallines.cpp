/*
 * Turns level changes on a serial port's input lines into stamped, numbered events. A watcher
 * thread blocks in its line source, compares the edge counters with the last reading and passes
 * one event per edge to a sink; without a usable wait or counters it compares line levels at short
 * intervals. The Linux port object queues these events to a receiver object, so the handler runs
 * on the thread that called start. Stopping joins the watcher before the receiver goes.
 * Separately, a small state machine splits marked input bytes into data and events.
 */
#include "timing/seriallines.h"

#include <QObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <linux/serial.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// Empty means the real Linux lines are made.
SerialLinesFactory gFactory;

// More edges than this between two readings are a faulty driver, not cars.
constexpr uint64_t kMaxEdgesPerReading = 1000;

// The signal that ends a thread's wait in the driver. Its handler does nothing; installed
// without SA_RESTART, so the waiting ioctl returns EINTR.
int WakeSignal() { return SIGRTMIN + 2; }

void InstallWakeHandler() {
  // The static initialiser runs once per process, even when several sources are made at once.
  // Without a handler the signal's default action would end the whole program.
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(WakeSignal(), &sa, nullptr);
    return true;
  }();
  (void)installed;
}

class DeviceLineSource final : public LineSource {
 public:
  explicit DeviceLineSource(int fd) : fd_(fd) { InstallWakeHandler(); }

  Wait waitForChange() override {
    // The thread id is stored before the flag, so interrupt never signals an id that is not set
    // yet.
    waiter_ = pthread_self();
    hasWaiter_ = true;
    const int r = ::ioctl(fd_, TIOCMIWAIT, TIOCM_CD | TIOCM_DSR | TIOCM_CTS | TIOCM_RNG);
    if (r == 0) return Wait::Changed;
    return errno == EINTR ? Wait::Interrupted : Wait::Unsupported;
  }
  bool readCounters(LineCounters& c) override {
    serial_icounter_struct ic{};
    if (::ioctl(fd_, TIOCGICOUNT, &ic) != 0) return false;
    // The casts keep the driver's signed counts as plain 32-bit values, which Diff relies on after
    // a wrap.
    c.cts = static_cast<uint32_t>(ic.cts);
    c.dsr = static_cast<uint32_t>(ic.dsr);
    c.dcd = static_cast<uint32_t>(ic.dcd);
    c.rng = static_cast<uint32_t>(ic.rng);
    c.overrun = static_cast<uint32_t>(ic.overrun);
    c.bufOverrun = static_cast<uint32_t>(ic.buf_overrun);
    return true;
  }
  bool readLines(int& bits) override {
    int m = 0;
    if (::ioctl(fd_, TIOCMGET, &m) != 0) return false;
    bits = ((m & TIOCM_CTS) ? linebit::kCts : 0) | ((m & TIOCM_DSR) ? linebit::kDsr : 0) |
           ((m & TIOCM_CD) ? linebit::kDcd : 0) | ((m & TIOCM_RNG) ? linebit::kRng : 0);
    return true;
  }
  void interrupt() override {
    // A signal that arrives before the ioctl has begun is used up by the empty handler and ends no
    // wait, so the caller has to repeat it.
    if (hasWaiter_) pthread_kill(waiter_, WakeSignal());
  }

 private:
  int fd_;
  std::atomic<pthread_t> waiter_{};
  std::atomic<bool> hasWaiter_{false};
};

// Uses the descriptor without closing it; whoever opened the port must keep it open until stop has
// returned.
class LinuxSerialLines final : public SerialLines {
 public:
  explicit LinuxSerialLines(int fd) : fd_(fd) {}
  ~LinuxSerialLines() override { stop(); }

  void setDtr(bool on) override { SetBit(TIOCM_DTR, on); }
  void setRts(bool on) override { SetBit(TIOCM_RTS, on); }

  void start(Handler handler) override {
    stop();
    // The receiver belongs to the thread that calls start, and that thread's event loop runs the
    // handler. A second start drops the earlier watcher and its queued events first.
    receiver_ = std::make_unique<QObject>();
    QObject* receiver = receiver_.get();
    watcher_ = std::make_unique<LineWatcher>(
        MakeDeviceLineSource(fd_), [receiver, handler](int event, Ticks stamp) {
          QMetaObject::invokeMethod(
              receiver, [handler, event, stamp] { handler(event, stamp); }, Qt::QueuedConnection);
        });
    watcher_->start();
  }
  void stop() override {
    // This order matters: the watcher's sink holds a bare pointer to the receiver, which must
    // outlive the thread.
    watcher_.reset();   // joined: nothing more is posted
    receiver_.reset();  // drops what was posted and not yet handled
  }

 private:
  void SetBit(int bit, bool on) { ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit); }

  int fd_;
  std::unique_ptr<LineWatcher> watcher_;
  std::unique_ptr<QObject> receiver_;
};

// Edges between two readings, right across a wrap: before 4294967295 and now 1 gives 2.
uint64_t Diff(uint64_t now, uint64_t before) {
  // The driver's counters are 32-bit and wrap.
  return static_cast<uint32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(before));
}

}  // namespace

// ---- LineWatcher ---------------------------------------------------------------------------

LineWatcher::LineWatcher(std::unique_ptr<LineSource> source, Sink sink, Stamp stamp)
    : source_(std::move(source)), sink_(std::move(sink)), stamp_(std::move(stamp)) {
  if (!stamp_) {
    stamp_ = [] {
      try {
        // An exception leaving the watcher thread would end the program, so a failing clock yields
        // stamp 0 and the event still goes out.
        return GetExactSeconds();
      } catch (...) {
        return Ticks{0};
      }
    };
  }
}

LineWatcher::~LineWatcher() { stop(); }

void LineWatcher::start() {
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { run(); });
}

void LineWatcher::stop() {
  // Must not be called from the sink: the loop below waits for the watcher thread to finish, which
  // it cannot do while it is inside the sink.
  if (!thread_.joinable()) return;
  stop_ = true;
  // The interrupt may come just before the thread enters its wait; repeat until it has left.
  std::atomic<bool>& done = finished_;
  while (!done) {
    source_->interrupt();
    { std::lock_guard<std::mutex> lock(mutex_); }
    // Having passed through the mutex, the polling thread is either already waiting or will still
    // check stop_, so this wake-up cannot fall between its check and its wait.
    wake_.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  thread_.join();
  // Cleared only after the join, so that a later start and stop wait for the new thread.
  finished_ = false;
}

void LineWatcher::run() {
  // The stamp is the lap time: where the system allows it the thread runs before ordinary
  // work, so a busy machine does not delay it. Elsewhere it runs as it is.
  sched_param param{};
  param.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  blockingLoop();
  // Also set when a loop ends by itself, for instance on a port without lines; stop then has only
  // the join left.
  finished_ = true;
}

void LineWatcher::deliver(int event, uint64_t count, Ticks stamp) {
  count = std::min(count, kMaxEdgesPerReading);
  // Checking stop_ before each event keeps a long burst from holding up stop.
  for (uint64_t i = 0; i < count && !stop_; ++i) sink_(event, stamp);
}

void LineWatcher::blockingLoop() {
  LineCounters before;
  // The first reading is only the baseline: edges from before the start are not reported.
  if (!source_->readCounters(before)) return pollingLoop();
  while (!stop_) {
    const LineSource::Wait w = source_->waitForChange();
    if (stop_) return;
    if (w == LineSource::Wait::Interrupted) continue;
    if (w == LineSource::Wait::Unsupported) return pollingLoop();
    // Taken straight after the wake, before the counters are read, so all edges of one wake share
    // this time. They go out grouped by line, not in the order they happened.
    const Ticks stamp = stamp_();
    LineCounters now;
    if (!source_->readCounters(now)) return pollingLoop();
    deliver(comm::kEvCD, Diff(now.dcd, before.dcd), stamp);
    deliver(comm::kEvDSR, Diff(now.dsr, before.dsr), stamp);
    deliver(comm::kEvCTS, Diff(now.cts, before.cts), stamp);
    deliver(comm::kEvRing, Diff(now.rng, before.rng), stamp);
    deliver(comm::kEventOverrun, Diff(now.overrun, before.overrun), stamp);
    deliver(comm::kEventRxOver, Diff(now.bufOverrun, before.bufOverrun), stamp);
    // The reading already compared becomes the baseline, not a fresh one, so edges that arrive
    // during delivery appear in the next difference.
    before = now;
  }
}

void LineWatcher::pollingLoop() {
  polling_ = true;
  int before = 0;
  if (!source_->readLines(before)) return;  // no lines at all (a pseudo-terminal)
  while (!stop_) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return stop_.load(); });
    }
    if (stop_) return;
    int now = 0;
    if (!source_->readLines(now)) return;
    if (now == before) continue;
    const Ticks stamp = stamp_();
    // Bits that differ, whichever way they went: before 5 (CTS, DCD) and now 6 (DSR, DCD) gives 3,
    // so DSR and CTS are reported. A pulse that begins and ends between two polls leaves no trace.
    const int changed = now ^ before;
    if (changed & linebit::kDcd) deliver(comm::kEvCD, 1, stamp);
    if (changed & linebit::kDsr) deliver(comm::kEvDSR, 1, stamp);
    if (changed & linebit::kCts) deliver(comm::kEvCTS, 1, stamp);
    // The ring counts at its trailing edge, as the driver's counter does.
    if ((changed & linebit::kRng) && !(now & linebit::kRng)) deliver(comm::kEvRing, 1, stamp);
    before = now;
  }
}

// ---- ScriptedLineSource --------------------------------------------------------------------

LineSource::Wait ScriptedLineSource::waitForChange() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!canWait) return Wait::Unsupported;
  // Both flags stay set until a wait takes them, so a pulse or interrupt that comes before the
  // wait is not lost. Several pulses before one wait give a single Changed.
  cv_.wait(lock, [this] { return changed_ || interrupted_; });
  // An interrupt goes first and leaves changed_ set, so the next wait still reports the change.
  if (interrupted_) {
    interrupted_ = false;
    return Wait::Interrupted;
  }
  changed_ = false;
  return Wait::Changed;
}

bool ScriptedLineSource::readCounters(LineCounters& counters) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++reads_;
  if (!canCount) return false;
  counters = counters_;
  return true;
}

bool ScriptedLineSource::readLines(int& bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++reads_;
  bits = bits_;
  return hasLines;
}

void ScriptedLineSource::interrupt() {
  std::lock_guard<std::mutex> lock(mutex_);
  interrupted_ = true;
  cv_.notify_all();
}

void ScriptedLineSource::pulse(const std::function<void(LineCounters&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs with the mutex held, so the change must not call back into this source.
  change(counters_);
  changed_ = true;
  cv_.notify_all();
}

void ScriptedLineSource::setLines(int bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Wakes nobody; the next poll finds the new levels.
  bits_ = bits;
}

// ---- factories -----------------------------------------------------------------------------

void SetSerialLinesFactory(SerialLinesFactory factory) { gFactory = std::move(factory); }

std::unique_ptr<SerialLines> MakeSerialLines(int fd, const QString& device) {
  if (gFactory) return gFactory(fd, device);
  return std::make_unique<LinuxSerialLines>(fd);
}

std::unique_ptr<LineSource> MakeDeviceLineSource(int fd) {
  return std::make_unique<DeviceLineSource>(fd);
}

// ---- MarkParser ----------------------------------------------------------------------------

std::vector<int> MarkParser::feed(const QByteArray& bytes, QByteArray* data) {
  // The bytes 'A' FF 00 00 'B' give receive, break, receive, and data gains "AB". state_ outlives
  // the call, so a mark cut off by the end of a read is completed by the next one.
  std::vector<int> events;
  bool plain = false;
  auto add = [&](char c) {
    // Appends to what data already holds; with a null pointer only the events are produced.
    if (data) data->append(c);
    plain = true;
  };
  auto endPlain = [&] {
    if (plain) events.push_back(comm::kEvReceive);
    plain = false;
  };
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case 0:
        if (b == 0xFF)
          state_ = 1;
        else
          add(ch);
        break;
      case 1:
        if (b == 0xFF) {
          add(ch);
          state_ = 0;
        } else if (b == 0x00) {
          state_ = 2;
        } else {  // not a mark after all
          // The 0xFF held back in state 1 is handed on now, ahead of the byte that showed it was
          // plain data.
          add(static_cast<char>(0xFF));
          add(ch);
          state_ = 0;
        }
        break;
      default:
        // Closes the run before the mark, so the receive event precedes the break or framing
        // error. The byte that came with a framing error goes into neither data nor the events.
        endPlain();
        events.push_back(b == 0x00 ? comm::kEventBreak : comm::kEventFrame);
        state_ = 0;
        break;
    }
  }
  // A run ends with the read, so plain data continuing in the next read is reported again there.
  endPlain();
  return events;
}
