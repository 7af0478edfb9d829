#pragma once
// Fixture of the timing tests: the hardware form on real pseudo-terminals (the test plays the
// device on the master side), fake status and output lines (a pseudo-terminal has none),
// recorders in place of the race engine's entries, and virtual time.
#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "testsupport.h"
#include "timing/seriallines.h"

// A pseudo-terminal pair; the program opens the slave by its path. A raw one passes every
// byte as sent; otherwise it has the settings a terminal starts with (a device node that has
// just come back), which it applies to what arrives before the program opens it.
class Pty {
 public:
  explicit Pty(bool raw = true);
  ~Pty();
  QString path() const { return path_; }
  int masterFd() const { return master_; }
  // The device's side: what it sends and what it has received so far.
  void send(const QByteArray& bytes);
  QByteArray received();
  // Another program has the port open (and locked, as serial programs do).
  void holdOpen();
  // Bytes on their way: written by the program and not yet read by the device, and written by
  // the device and not yet read by the program.
  int toDevice() const;
  int toProgram() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::unique_ptr<QSerialPort> other_;
};

// The lines of one open port: records DTR and RTS, injects input events as the watcher
// thread would post them.
class FakeLines final : public SerialLines {
 public:
  explicit FakeLines(QString device);
  ~FakeLines() override;
  void setDtr(bool on) override;
  void setRts(bool on) override;
  void start(Handler handler) override;
  void stop() override;

  // An input event now, stamped with the clock; nothing while not started.
  void inject(int event);

  static inline int made = 0;
  // Every port's history by device, kept after its lines are gone (the port closed).
  static inline std::map<QString, QStringList> allHistory;
  QString device;
  bool dtr = true;  // Linux raises both at the open
  bool rts = true;
  bool started = false;
  // "DTR=0", "RTS=1", "start", "stop", in order.
  QStringList history;
  // (virtual ms since the fixture began, line, on) of every DTR and RTS change.
  struct Change {
    int64_t ms;
    QString line;
    bool on;
  };
  std::vector<Change> changes;

 private:
  Handler handler_;
};

class TimingTest : public TalmekoTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Maps port numbers to devices through TALMEKO_PORTS.
  void mapPorts(const std::map<int, QString>& ports);
  // The lines of the port open on this device (the latest opened), nullptr when none.
  FakeLines* lines(const QString& device);
  // Lets queued events and port reads run until pred holds or about ms passed (generous: a
  // loaded machine may take seconds; a test that passes does not wait for it).
  template <typename Pred>
  bool waitFor(Pred pred, int ms = 10000);
  void pumpEvents(int ms);

  // Recorded calls of the race engine's entries: "CarEvent(1,0)", "CmdF_Click(0)".
  QStringList calls;
  // The crossings the stamped lap entry got, in its order (USB box, TCP), and whether each
  // was timed.
  std::vector<Ticks> stamps;
  std::vector<bool> timed;
  // The verdicts on crossings shown at once: "ok(lane,contact)" or "untimed(lane,contact)".
  QStringList verdicts;
  Ticks t0 = 0;
  int64_t msSinceStart() const;
};

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
  *os << '}';
}

// Trace lines without their time-of-day prefix.
QStringList TraceLinesWithoutTime();

// Lets a scripted box answer what the program sent and the program read the answer: returns
// once nothing is on its way between them, or once nothing moved for seconds (bytes that
// nobody reads). Virtual waits run it at every step, so an answer arrives inside the wait
// however slow the machine is.
void SettleDevices();

template <typename Pred>
bool TimingTest::waitFor(Pred pred, int ms) {
  for (int i = 0; i < ms / 5; ++i) {
    if (pred()) return true;
    pumpEvents(5);
  }
  return pred();
}
