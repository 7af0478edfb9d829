#include "timing/bytereader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Without real-time scheduling (a user without the right to it, or a reader that must not hold
// up a pseudo-terminal's delivery) the thread still goes before ordinary work as far as the
// system lets this user: the lowest nice value its limit allows, down to kReaderNice. Beside a
// busy machine's loops it then takes what the device wrote before the plug can take it along.
void RaiseNice() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (errno != 0) return;
  for (int nice = ByteReader::kReaderNice; nice < current; ++nice) {
    if (::setpriority(PRIO_PROCESS, tid, nice) == 0) return;
  }
}

std::mutex gGateMutex;
std::function<void()> gStartGate;

}  // namespace

void ByteReader::SetStartGate(std::function<void()> gate) {
  std::lock_guard<std::mutex> lock(gGateMutex);
  gStartGate = std::move(gate);
}

ByteReader::~ByteReader() { stop(); }

bool ByteReader::waitListening(int ms) {
  std::unique_lock<std::mutex> lock(listeningMutex_);
  return listeningChanged_.wait_for(lock, std::chrono::milliseconds(ms),
                                    [this] { return listening_ || !thread_.joinable(); }) &&
         listening_;
}

bool ByteReader::start(int fd, Sink sink, Gone gone, bool realTime) {
  return begin(fd, std::move(sink), BoundSink(), std::move(gone), realTime);
}

bool ByteReader::start(int fd, BoundSink sink, Gone gone, bool realTime) {
  return begin(fd, Sink(), std::move(sink), std::move(gone), realTime);
}

bool ByteReader::begin(int fd, Sink sink, BoundSink boundSink, Gone gone, bool realTime) {
  stop();
  realTime_ = realTime;
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  sink_ = std::move(sink);
  boundSink_ = std::move(boundSink);
  gone_ = std::move(gone);
  try {
    heardUpTo_ = GetExactSeconds();
  } catch (...) {
    heardUpTo_ = 0;
  }
  stop_ = false;
  handOver_ = false;
  listening_ = false;
  taken_ = 0;
  tid_ = 0;
  thread_ = std::thread([this] { run(); });
  return true;
}

void ByteReader::stop(bool handOver) {
  if (thread_.joinable()) {
    handOver_ = handOver;
    stop_ = true;
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
  }
  listening_ = false;
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
  fd_ = -1;
  wake_ = -1;
}

Ticks ByteReader::EmptyUntil(Ticks before, Ticks after, int waitedMs) {
  // A poll that runs out its time looks once more after it: the line was empty then, not only
  // when the poll began (else a frame read late in a look seems a look's length older).
  return std::max(before, std::min(after, before + waitedMs * kTicksPerMs));
}

int ByteReader::unread() const {
  int waiting = 0;
  return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
}

void ByteReader::run() {
  // The stamp is the crossing: where the system allows it the thread runs before ordinary
  // work, as the status-line watcher does.
  sched_param param{};
  param.sched_priority = 10;
  if (!realTime_ || pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
    RaiseNice();
  tid_ = static_cast<long>(::syscall(SYS_gettid));
  std::function<void()> gate;
  {
    std::lock_guard<std::mutex> lock(gGateMutex);
    gate = gStartGate;
  }
  if (gate) gate();
  {
    std::lock_guard<std::mutex> lock(listeningMutex_);
    listening_ = true;
  }
  listeningChanged_.notify_all();
  // What was read and stamped is handed on as soon as nothing more waits on the device: what
  // came together goes on together, and nothing waits for a quiet moment that a device that
  // never goes quiet does not give (the screen draws laps in a row at its own pace).
  struct Piece {
    QByteArray bytes;
    Ticks from;
    Ticks stamp;
  };
  std::vector<Piece> held;
  auto handOn = [&] {
    for (Piece& p : held) {
      if (boundSink_)
        boundSink_(p.bytes, p.from, p.stamp);
      else
        sink_(p.bytes, p.stamp);
    }
    held.clear();
    handing_ = false;
  };
  auto now = [] {
    try {
      return GetExactSeconds();
    } catch (...) {
      return Ticks{0};
    }
  };
  // With bounds wanted the line is looked at every few ms while it is quiet: a look that finds
  // it empty bounds what comes next from below, and a long gap between two looks shows the
  // reader was held up (the whole program stopped, a starved machine).
  const int idleWait = boundSink_ ? kIdleLookMs : -1;
  Ticks emptyAt = heardUpTo_;
  char buffer[4096];
  while (!stop_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const Ticks before = now();
    const int wait = held.empty() ? idleWait : 0;
    const int n = ::poll(fds, 2, wait);
    if (stop_) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0 || held.size() >= kHeldAtMost) handOn();
    if (n == 0) {
      // Nothing was waiting when the poll last looked: what comes later was sent after it,
      // and all before it is handed on now.
      emptyAt = EmptyUntil(before, now(), wait);
      heardUpTo_ = emptyAt;
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      handing_ = true;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      const Ticks stamp = now();
      if (got > 0) {
        taken_ += got;
        held.push_back({QByteArray(buffer, static_cast<int>(got)), emptyAt, stamp});
        continue;
      }
      // Nothing there on a line that is still in (its bytes taken by another reader of it; a
      // raw line reads 0 then, not "try again"): no pull.
      if (got == 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) {
        if (held.empty()) handing_ = false;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
        continue;
      }
      break;  // a read error: the device went away
    }
  }
  if (stop_) {
    if (!handOver_) return;
    // Stopped with the device still there: what waits on it is taken too, for it is lost with
    // the descriptor.
    for (;;) {
      pollfd rest{fd_, POLLIN, 0};
      if (::poll(&rest, 1, 0) <= 0 || !(rest.revents & POLLIN)) break;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      taken_ += got;
      held.push_back({QByteArray(buffer, static_cast<int>(got)), emptyAt, now()});
    }
    handOn();
    return;
  }
  handOn();
  if (gone_) gone_();
}
