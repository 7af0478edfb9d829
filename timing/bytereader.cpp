#include "timing/bytereader.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

ByteReader::~ByteReader() { stop(); }

bool ByteReader::start(int fd, Sink sink, Gone gone) {
  stop();
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  sink_ = std::move(sink);
  gone_ = std::move(gone);
  stop_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void ByteReader::stop() {
  if (thread_.joinable()) {
    stop_ = true;
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
  }
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
  fd_ = -1;
  wake_ = -1;
}

void ByteReader::run() {
  // The stamp is the crossing: where the system allows it the thread runs before ordinary
  // work, as the status-line watcher does.
  sched_param param{};
  param.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  char buffer[4096];
  while (!stop_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (stop_) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      handing_ = true;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      Ticks stamp = 0;
      try {
        stamp = GetExactSeconds();
      } catch (...) {
      }
      if (got > 0) {
        sink_(QByteArray(buffer, static_cast<int>(got)), stamp);
        handing_ = false;
        continue;
      }
      handing_ = false;
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
        continue;
      }
      break;  // end of file or a read error: the device went away
    }
  }
  if (!stop_ && gone_) gone_();
}
