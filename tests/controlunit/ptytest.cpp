#include "tests/controlunit/ptytest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

PtyTest::PtyTest() = default;
PtyTest::~PtyTest() = default;

void PtyTest::SetUp() {
  CuTest::SetUp();
  SetCuTimingPorts(&ports);
  pumping_ = std::make_unique<PumpingTime>(*time, *this, &PtyTest::settle);
  CuPort& port = MSCommDRZ();
  auto forward = port.onReceived;
  port.onReceived = [this, forward](const QByteArray& data, Ticks readAt) {
    linkReceived[MSCommDRZ().portNumber()] += data.size();
    forward(data, readAt);
  };
}

void PtyTest::TearDown() {
  ResetControlUnitLink();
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

void PtyTest::settle() {
  QElapsedTimer clock;
  clock.start();
  int quiet = 0;
  while (clock.elapsed() < 3000) {
    QCoreApplication::processEvents();
    bool any = false;
    for (auto& u : units) any = u->service(1) || any;
    QCoreApplication::processEvents();
    // Settled once what the unit on the open port sent has reached the program.
    bool arrived = true;
    for (size_t i = 0; i < units.size(); ++i) {
      const int n = unitPorts[i];
      if (MSCommDRZ().isOpen() && MSCommDRZ().portNumber() == n)
        arrived = arrived && linkReceived.value(n) >= units[i]->sentBytes;
    }
    if (!any && arrived) {
      if (++quiet >= 2) return;
    } else {
      quiet = 0;
    }
  }
  std::string state;
  for (size_t i = 0; i < units.size(); ++i)
    state += " port " + std::to_string(unitPorts[i]) + " sent " +
             std::to_string(units[i]->sentBytes) + " taken in " +
             std::to_string(linkReceived.value(unitPorts[i])) +
             ", last written to it: " + units[i]->received.right(60).toStdString();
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
