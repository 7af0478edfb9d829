#include "tests/timing/fakebox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <poll.h>
#include <vector>
#include <unistd.h>

#include "tests/timing/timingtest.h"

namespace {
std::vector<FakeBox*> gBoxes;  // the test's thread only
}  // namespace

FakeBox::FakeBox(Pty& pty) : pty_(pty) {
  gBoxes.push_back(this);
  thread_ = std::thread([this] { run(); });
}

FakeBox::~FakeBox() {
  std::erase(gBoxes, this);
  stop_ = true;
  thread_.join();
}

const std::vector<FakeBox*>& FakeBox::all() { return gBoxes; }

bool FakeBox::busy() const { return answering_ || pty_.toDevice() > 0 || pty_.toProgram() > 0; }

void SettleDevices() {
  // Counts that stood still for a second last time are bytes nobody reads: not waited for
  // again until they move.
  static std::vector<int> stuck;
  auto counts = [] {
    std::vector<int> c;
    for (const FakeBox* b : FakeBox::all()) {
      c.push_back(b->busy() ? 1 : 0);
      c.push_back(b->pty().toDevice());
      c.push_back(b->pty().toProgram());
    }
    return c;
  };
  auto anyBusy = [] {
    for (const FakeBox* b : FakeBox::all())
      if (b->busy()) return true;
    return false;
  };
  if (!anyBusy() || counts() == stuck) return;
  QElapsedTimer still;
  still.start();
  std::vector<int> last = counts();
  while (anyBusy()) {
    QCoreApplication::processEvents();
    ::usleep(200);
    const std::vector<int> now = counts();
    if (now != last) {
      last = now;
      still.restart();
    } else if (still.elapsed() > 1000) {
      stuck = now;
      return;
    }
  }
  stuck.clear();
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
    answering_ = true;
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
    answering_ = false;
  }
}
