#pragma once
// Fixture for tests through a real QSerialPort on pseudo-terminals: port numbers map to the
// simulators' slave paths, and virtual time lets the port's events run as it moves on.
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "controlunit/cuports.h"
#include "controlunit/cuserial.h"
#include "tests/controlunit/cusim.h"
#include "tests/controlunit/cutest.h"

// Port numbers to devices, the system's list and the free ports as a test sets them.
class FakePorts : public CuTimingPorts {
 public:
  QString PortDevice(int16_t iPort) override { return devices.value(iPort); }
  int16_t PortNumber(const QString& device) override {
    return static_cast<int16_t>(devices.key(device, 0));
  }
  QStringList SystemPorts() override { return system; }
  bool IsWmiAvailable() override { return wmi; }
  QStringList ListFreeComPorts() override { return free; }
  void CloseFirstPortOn(int16_t iPort) override { closedFirstPort << iPort; }

  QHash<int, QString> devices;
  QStringList system;
  QStringList free{QString()};
  bool wmi = true;
  QList<int> closedFirstPort;
};

// The program's own port behind the link, counting for each unit what the program wrote to its
// line and what it took in of it, so the fixture knows when nothing is on its way.
class CountedPort final : public CuPort {
 public:
  // unitOn: the unit behind the device of a port number (nullptr: none).
  CountedPort(CuPort& inner, std::function<CuSimulator*(int16_t)> unitOn);
  ~CountedPort() override;
  CuPort& inner() { return inner_; }
  // The unit the port is open on (nullptr: closed).
  CuSimulator* on() const { return inner_.isOpen() ? on_ : nullptr; }

  void setPortNumber(int16_t n) override { inner_.setPortNumber(n); }
  int16_t portNumber() const override { return inner_.portNumber(); }
  long open() override;
  void close() override;
  bool isOpen() const override { return inner_.isOpen(); }
  bool listening() const override { return inner_.listening(); }
  bool write(const QByteArray& data) override;
  void readPending() override { inner_.readPending(); }

 private:
  CuPort& inner_;
  std::function<CuSimulator*(int16_t)> unitOn_;
  CuSimulator* on_ = nullptr;
};

class PtyTest : public CuTest {
 protected:
  PtyTest();
  ~PtyTest() override;
  void SetUp() override;
  void TearDown() override;

  // A simulator on port number n.
  CuSimulator& addUnit(int n);
  // A unit plugged back on port number n: a new terminal behind the same number (the one
  // there before must have been pulled out).
  CuSimulator& replug(int n);
  // Lets the port and the simulators exchange what is waiting: returns once everything the
  // program wrote has reached its unit and been read, everything the unit on the open port
  // sent has reached the program, and no unit owes an answer now.
  void settle();
  // Virtual time moves on in steps (10 ms unless set), the port's events running in between.
  void advanceMs(int64_t ms, int stepMs = 10);
  // The step of the waits that the code under test makes itself, until the next advanceMs.
  void waitStepMs(int ms) { stepMs_ = ms; }

  // The machine stalls from stallAt for stallMs: the program neither runs nor reads (its poll
  // timer and the race clock's come due once, as it runs again), and the units answer nothing
  // meanwhile. atStall
  // runs as it begins.
  Ticks stallAt = -1;
  int stallMs = 0;
  std::function<void()> atStall;

  FakePorts ports;
  std::vector<std::unique_ptr<CuSimulator>> units;
  std::vector<int> unitPorts;
  QHash<int, qint64> linkReceived;  // bytes the link took in, by the port they came on

 private:
  friend class PumpingTime;
  std::unique_ptr<class PumpingTime> pumping_;
  std::unique_ptr<CountedPort> port_;
  // Nothing on its way between the program and the units (see settle).
  bool quiet();
  bool exchange();
  int stepMs_ = 10;
  bool stalled_ = false;
  void stall(class VirtualTime& vt);
};
