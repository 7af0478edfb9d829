/*
 * Plays a serial device on its own thread and lets a test wait until the exchange has died down.
 * The thread polls the pseudo-terminal, records each byte and sends the answer registered for it,
 * while the test registers answers, sends bytes and reads the record. One mutex guards the record
 * and the answers; the flags and the sent count are atomics. The list of boxes has no lock, so
 * boxes must be made and destroyed on the test's thread.
 */
#include "tests/timing/fakebox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <poll.h>
#include <vector>
#include <unistd.h>

#include "tests/timing/timingtest.h"
#include "timing/comportform.h"

namespace {
std::vector<FakeBox*> gBoxes;  // the test's thread only
uint64_t gMade = 0;
}  // namespace

FakeBox::FakeBox(Pty& pty) : pty_(pty), serial_(++gMade) {
  gBoxes.push_back(this);
  // Started in the body, when every member the thread uses has been initialised.
  thread_ = std::thread([this] { run(); });
}

FakeBox::~FakeBox() {
  std::erase(gBoxes, this);
  // Must come before the join: run() looks at the flag between polls, which last 5 ms at most.
  stop_ = true;
  thread_.join();
}

const std::vector<FakeBox*>& FakeBox::all() { return gBoxes; }

bool FakeBox::busy() const { return answering_ || pty_.toDevice() > 0 || pty_.toProgram() > 0; }

void SettleDevices() {
  // Counts that stood still for seconds last time are bytes nobody reads: not waited for
  // again until something moves (the traffic counts only grow).
  static std::vector<uint64_t> stuck;
  auto counts = [] {
    std::vector<uint64_t> c;
    for (FakeBox* b : FakeBox::all()) {
      // Keeps a new box from passing for a destroyed one with equal counts.
      c.push_back(b->serial());
      c.push_back(b->traffic());
      c.push_back(static_cast<uint64_t>(b->pty().toDevice()));
      c.push_back(static_cast<uint64_t>(b->pty().toProgram()));
    }
    return c;
  };
  auto anyBusy = [] {
    if (ComPortFormLoaded()) {
      // The serial port may hold a write back for its event loop.
      HardwareForm& f = frmComPort();
      if (f.MSComm3.readerBusy()) return true;
      for (CommPort* port : {&f.MSComm1, &f.MSComm2, &f.MSComm3})
        if (port->isOpen() && port->serial().bytesToWrite() > 0) return true;
    }
    for (const FakeBox* b : FakeBox::all())
      if (b->busy()) return true;
    return false;
  };
  if (!anyBusy() || counts() == stuck) return;
  QElapsedTimer still;
  still.start();
  std::vector<uint64_t> last = counts();
  while (anyBusy()) {
    QCoreApplication::processEvents();
    ::usleep(200);
    const std::vector<uint64_t> now = counts();
    if (now != last) {
      last = now;
      // Any movement starts the 3 seconds afresh, so a long exchange is waited out as long as it
      // moves.
      still.restart();
    } else if (still.elapsed() > 3000) {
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

namespace {
std::function<void()>& BeforeSend() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void FakeBox::SetBeforeSend(std::function<void()> hook) { BeforeSend() = std::move(hook); }

void FakeBox::send(const QByteArray& bytes) {
  if (BeforeSend()) BeforeSend()();
  pty_.send(bytes);
  sent_ += static_cast<uint64_t>(bytes.size());
}

uint64_t FakeBox::traffic() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_ + static_cast<uint64_t>(all_.size());
}

QByteArray FakeBox::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_;
}

QByteArray FakeBox::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  // With 5 bytes recorded and 3 taken, this returns the last 2 and moves the mark to 5; received()
  // still returns all 5.
  const QByteArray out = all_.mid(taken_);
  taken_ = static_cast<int>(all_.size());
  return out;
}

bool FakeBox::waitReceived(int n, int ms) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    {
      // Held only for the comparison, so run() can record bytes while events are processed.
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
    // Set before the bytes are read, so busy() stays true between reading them and sending the
    // answer.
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
      if (!answer.isEmpty()) {
        // Sent with the mutex released, and without the hook, which only send() runs.
        pty_.send(answer);
        sent_ += static_cast<uint64_t>(answer.size());
      }
    }
    answering_ = false;
  }
}
