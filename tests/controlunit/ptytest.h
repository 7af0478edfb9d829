#pragma once
// Fixture for tests through a real QSerialPort on pseudo-terminals: port numbers map to the
// simulators' slave paths, and virtual time lets the port's events run as it moves on.
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "controlunit/cuports.h"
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
  // Lets the port and the simulators exchange what is waiting.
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
  int stepMs_ = 10;
  bool stalled_ = false;
  void stall(class VirtualTime& vt);
};
