#include "tests/timing/fakebox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <poll.h>
#include <unistd.h>

#include "tests/timing/timingtest.h"

FakeBox::FakeBox(Pty& pty) : pty_(pty) {
  thread_ = std::thread([this] { run(); });
}

FakeBox::~FakeBox() {
  stop_ = true;
  thread_.join();
}

void FakeBox::on(char received, const QByteArray& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[received] = answer;
}

void FakeBox::send(const QByteArray& bytes) { pty_.send(bytes); }

QByteArray FakeBox::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_;
}

QByteArray FakeBox::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  const QByteArray out = all_.mid(taken_);
  taken_ = static_cast<int>(all_.size());
  return out;
}

bool FakeBox::waitReceived(int n, int ms) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (all_.size() - taken_ >= n) return true;
    }
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents();
    ::usleep(500);
  }
}

void FakeBox::run() {
  while (!stop_) {
    pollfd p{pty_.masterFd(), POLLIN, 0};
    if (::poll(&p, 1, 5) <= 0) continue;
    const QByteArray bytes = pty_.received();
    for (const char c : bytes) {
      QByteArray answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        all_.append(c);
        const auto it = answers_.find(c);
        if (it != answers_.end()) answer = it->second;
      }
      if (!answer.isEmpty()) pty_.send(answer);
    }
  }
}
