#pragma once
// The status and output lines of a serial port, which a QSerialPort does not report: the
// inputs DCD, DSR, CTS and RI as numbered events, the outputs DTR and RTS. On Linux a helper
// thread waits in the driver for an input change (TIOCMIWAIT), counts the edges with
// TIOCGICOUNT so that none is lost, stamps them with the program clock and posts them to the
// GUI thread; where the driver cannot wait it polls the lines every millisecond.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/clock.h"

// Event numbers of a serial object's OnComm.
namespace comm {
constexpr int kEvSend = 1;
constexpr int kEvReceive = 2;
constexpr int kEvCTS = 3;
constexpr int kEvDSR = 4;
constexpr int kEvCD = 5;
constexpr int kEvRing = 6;
constexpr int kEvEOF = 7;
constexpr int kEventBreak = 1001;
constexpr int kEventCTSTO = 1002;
constexpr int kEventDSRTO = 1003;
constexpr int kEventFrame = 1004;
constexpr int kEventOverrun = 1006;
constexpr int kEventCDTO = 1007;
constexpr int kEventRxOver = 1008;
constexpr int kEventRxParity = 1009;
constexpr int kEventTxFull = 1010;
constexpr int kEventDCB = 1011;
}  // namespace comm

// Edge counters of the input lines as the driver keeps them.
struct LineCounters {
  uint64_t cts = 0, dsr = 0, dcd = 0, rng = 0, overrun = 0, bufOverrun = 0;
};

// Input line bits as a poll reads them.
namespace linebit {
constexpr int kCts = 1, kDsr = 2, kDcd = 4, kRng = 8;
}

// What the watcher thread waits on: the driver, or a scripted source in tests and the bench.
class LineSource {
 public:
  enum class Wait { Changed, Interrupted, Unsupported };
  virtual ~LineSource() = default;
  // Blocks until an input line changes, or until interrupt() is called.
  virtual Wait waitForChange() = 0;
  virtual bool readCounters(LineCounters& counters) = 0;
  virtual bool readLines(int& bits) = 0;
  // From another thread: ends a waitForChange in progress.
  virtual void interrupt() = 0;
};

// A source played by a test or the bench from another thread: waitForChange blocks as the
// driver's wait does until pulse() changes the counters or the lines.
class ScriptedLineSource final : public LineSource {
 public:
  Wait waitForChange() override;
  bool readCounters(LineCounters& counters) override;
  bool readLines(int& bits) override;
  void interrupt() override;

  // Changes the counters (and wakes a blocked wait).
  void pulse(const std::function<void(LineCounters&)>& change);
  // Sets the line bits a poll reads.
  void setLines(int bits);

  bool canWait = true;   // false: the driver cannot wait (polling)
  bool canCount = true;  // false: no counters either
  bool hasLines = true;  // false: no lines at all
  // How often the watcher has read counters or lines: once it has, later changes are edges.
  int reads() const { return reads_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  LineCounters counters_;
  int bits_ = 0;
  bool changed_ = false;
  bool interrupted_ = false;
  std::atomic<int> reads_{0};
};

// The helper thread. The sink runs on the watcher's own thread with (event number, stamp).
class LineWatcher {
 public:
  using Sink = std::function<void(int event, Ticks stamp)>;
  using Stamp = std::function<Ticks()>;
  LineWatcher(std::unique_ptr<LineSource> source, Sink sink, Stamp stamp = {});
  ~LineWatcher();
  LineWatcher(const LineWatcher&) = delete;
  LineWatcher& operator=(const LineWatcher&) = delete;

  void start();
  // Interrupts the thread and joins it; no event is delivered afterwards.
  void stop();
  // The thread fell back to polling (or started there).
  bool polling() const { return polling_; }
  bool running() const { return thread_.joinable(); }

  static constexpr int kPollMs = 1;

 private:
  void run();
  void blockingLoop();
  void pollingLoop();
  void deliver(int event, uint64_t count, Ticks stamp);

  std::unique_ptr<LineSource> source_;
  Sink sink_;
  Stamp stamp_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> polling_{false};
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

// The lines of one open port. setDtr and setRts act at once; start reports input events to
// the handler on the GUI thread until stop, which returns only when no more can come.
class SerialLines {
 public:
  using Handler = std::function<void(int event, Ticks stamp)>;
  virtual ~SerialLines() = default;
  virtual void setDtr(bool on) = 0;
  virtual void setRts(bool on) = 0;
  virtual void start(Handler handler) = 0;
  virtual void stop() = 0;
};

// Makes the lines of an open port (fd, device). Tests install a factory of fakes; an empty
// one puts the real Linux lines back.
using SerialLinesFactory =
    std::function<std::unique_ptr<SerialLines>(int fd, const QString& device)>;
void SetSerialLinesFactory(SerialLinesFactory factory);
std::unique_ptr<SerialLines> MakeSerialLines(int fd, const QString& device);

// The driver's own source on an open descriptor.
std::unique_ptr<LineSource> MakeDeviceLineSource(int fd);

// Reads the received bytes of a port whose line discipline marks breaks and framing errors
// in the data (PARMRK): 0xFF 0xFF is a data byte 0xFF, 0xFF 0x00 0x00 a break, 0xFF 0x00 c a
// character received with a framing error. A sequence may be split over two reads.
class MarkParser {
 public:
  // The events of one read in order: kEventBreak, kEventFrame, and kEvReceive once for each
  // run of plain data. The plain bytes go to data.
  std::vector<int> feed(const QByteArray& bytes, QByteArray* data = nullptr);

 private:
  int state_ = 0;  // 0 plain, 1 after 0xFF, 2 after 0xFF 0x00
};
