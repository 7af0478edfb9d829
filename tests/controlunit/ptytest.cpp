#include "tests/controlunit/ptytest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <poll.h>
#include <thread>
#include <utility>

#include "controlunit/culink.h"
#include "race/raceclock.h"

// Virtual time whose waits let the port's events run: each 10 ms the simulators answer and
// the event loop delivers what arrived.
class PumpingTime final : public TimeBackend {
 public:
  PumpingTime(VirtualTime& vt, PtyTest& test, void (PtyTest::*settle)())
      : vt_(vt), test_(test), settle_(settle) {
    SetTimeBackend(this);
  }
  ~PumpingTime() override { SetTimeBackend(&vt_); }
  Ticks now() override { return vt_.now(); }
  void arm(ProgramTimer* t) override { vt_.arm(t); }
  void disarm(ProgramTimer* t) override { vt_.disarm(t); }
  void wait(Ticks duration) override {
    const Ticks end = vt_.now() + duration;
    if (!test_.stalled_) (test_.*settle_)();
    while (vt_.now() < end) {
      if (!test_.stalled_ && test_.stallAt >= 0 && vt_.now() >= test_.stallAt) {
        test_.stall(vt_);
        continue;
      }
      Ticks step = std::min<Ticks>(test_.stepMs_ * kTicksPerMs, end - vt_.now());
      if (!test_.stalled_ && test_.stallAt > vt_.now()) step = std::min(step, test_.stallAt - vt_.now());
      vt_.advance(step);
      if (!test_.stalled_) (test_.*settle_)();
    }
  }

 private:
  VirtualTime& vt_;
  PtyTest& test_;
  void (PtyTest::*settle_)();
};

CountedPort::CountedPort(CuPort& inner, std::function<CuSimulator*(int16_t)> unitOn)
    : inner_(inner), unitOn_(std::move(unitOn)) {
  SetCuPort(this);
  // After SetCuPort, which takes the link's handlers off the port it replaces.
  inner_.onReceived = [this](const QByteArray& data, Ticks readAt) {
    if (on_) on_->programTook += data.size();
    if (onReceived) onReceived(data, readAt);
  };
  inner_.onError = [this] {
    if (onError) onError();
  };
}

CountedPort::~CountedPort() {
  inner_.onReceived = nullptr;
  inner_.onError = nullptr;
}

long CountedPort::open() {
  const long result = inner_.open();
  if (result == 0) on_ = unitOn_(inner_.portNumber());
  if (!inner_.isOpen()) on_ = nullptr;
  return result;
}

void CountedPort::close() {
  // What the port hands on as it closes is still the unit's.
  inner_.close();
  on_ = nullptr;
}

bool CountedPort::write(const QByteArray& data) {
  const bool written = inner_.write(data);
  // What the port keeps for a full line goes out as its events run.
  if (written && on_) on_->programWrote += data.size();
  return written;
}

PtyTest::PtyTest() = default;
PtyTest::~PtyTest() = default;

void PtyTest::SetUp() {
  CuTest::SetUp();
  SetCuTimingPorts(&ports);
  pumping_ = std::make_unique<PumpingTime>(*time, *this, &PtyTest::settle);
  port_ = std::make_unique<CountedPort>(MSCommDRZ(), [this](int16_t n) -> CuSimulator* {
    const QString device = ports.devices.value(n);
    for (auto& u : units)
      if (!device.isEmpty() && u->slavePath() == device) return u.get();
    return nullptr;
  });
  CuPort& port = MSCommDRZ();
  auto forward = port.onReceived;
  port.onReceived = [this, forward](const QByteArray& data, Ticks readAt) {
    linkReceived[MSCommDRZ().portNumber()] += data.size();
    forward(data, readAt);
  };
}

void PtyTest::TearDown() {
  ResetControlUnitLink();
  port_.reset();
  pumping_.reset();
  SetCuTimingPorts(nullptr);
  units.clear();
  CuTest::TearDown();
}

CuSimulator& PtyTest::addUnit(int n) {
  units.push_back(std::make_unique<CuSimulator>());
  unitPorts.push_back(n);
  ports.devices.insert(n, units.back()->slavePath());
  return *units.back();
}

CuSimulator& PtyTest::replug(int n) {
  // The pulled one has nothing more to deliver.
  for (int& port : unitPorts)
    if (port == n) port = -1;
  linkReceived[n] = 0;
  return addUnit(n);
}

bool PtyTest::quiet() {
  const bool counted = &MSCommDRZ() == port_.get();
  for (auto& u : units) {
    if (u->pulled()) {
      // Until the program has found the line gone (what the unit's terminal swallowed never
      // comes).
      if (counted && port_->on() == u.get()) return false;
      continue;
    }
    if (u->readBytes < u->programWrote || u->owesNow()) return false;
    if (counted && port_->on() == u.get() && u->programTook < u->sentBytes) return false;
  }
  return true;
}

// One round: the program's events, the units read and answer, the program's events again.
bool PtyTest::exchange() {
  QCoreApplication::processEvents();
  for (auto& u : units) u->service(0);
  QCoreApplication::processEvents();
  return quiet();
}

void PtyTest::settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000) {
    // A second round finds nothing new: what the first one's events posted has run too.
    if (exchange() && exchange()) return;
    // Something is on its way: a poll to a unit, or an answer through the port's reader.
    std::vector<pollfd> unread;
    for (auto& u : units)
      if (!u->pulled() && u->readBytes < u->programWrote)
        unread.push_back({u->masterFd(), POLLIN, 0});
    if (!unread.empty()) {
      ::poll(unread.data(), unread.size(), 1);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  std::string state;
  for (size_t i = 0; i < units.size(); ++i) {
    const CuSimulator& u = *units[i];
    state += " port " + std::to_string(unitPorts[i]) + (u.pulled() ? " (pulled)" : "") +
             (port_->on() == &u ? " (open)" : "") + " sent " + std::to_string(u.sentBytes) +
             " taken in " + std::to_string(u.programTook) + ", written to it " +
             std::to_string(u.programWrote) + " read " + std::to_string(u.readBytes) +
             ", last written to it: " + u.received.right(60).toStdString();
  }
  ADD_FAILURE() << "the port did not settle:" << state << (MSCommDRZ().isOpen() ? "" : " (closed)");
}

void PtyTest::stall(VirtualTime& vt) {
  stalled_ = true;
  const Ticks until = stallAt + stallMs * kTicksPerMs;
  stallAt = -1;
  if (atStall) atStall();
  // Nothing of the program runs; its poll and the race clock's tick are due at once when it
  // runs again, the tick first (it finds the time up before any answer is read).
  ProgramTimer& poll = Timer1DRZ();
  ProgramTimer& clock = TimerHalfSec();
  const bool polling = poll.enabled();
  const bool ticking = clock.enabled();
  poll.setEnabled(false);
  clock.setEnabled(false);
  if (vt.now() < until) vt.advance(until - vt.now());
  stalled_ = false;
  poll.setEnabled(polling);
  clock.setEnabled(ticking);
  if (ticking) clock.fire();
  if (polling) poll.fire();
}

void PtyTest::advanceMs(int64_t ms, int stepMs) {
  stepMs_ = stepMs;
  CurrentTimeBackend().wait(ms * kTicksPerMs);
  stepMs_ = 10;
}
