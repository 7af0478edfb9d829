#pragma once
// The link's serial port (MSCommDRZ): a port number, open and close, writing text, and every
// received character handed on in order. The program uses a QSerialPort; tests of the program
// commands use a fake that records what was written.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "core/clock.h"
#include "timing/bytereader.h"
#include "timing/handoverqueue.h"

class QSerialPort;
class QTimer;

class CuPort {
 public:
  virtual ~CuPort() = default;
  virtual void setPortNumber(int16_t n) = 0;
  virtual int16_t portNumber() const = 0;
  // Opens with the link's line settings: 0, or 8002 (no such device) or 8005 (busy).
  virtual long open() = 0;
  // What was read before the close is handed on (onReceived) before it returns: what the unit
  // wrote just before a pull is no less its own.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // What the unit writes from now on is read as it comes: a line that goes takes along what
  // nobody read, so the link polls only a port that listens.
  virtual bool listening() const { return isOpen(); }
  // False when the text could not be written.
  virtual bool write(const QByteArray& data) = 0;
  // Hands on what has arrived and was not yet handed on (a read notification may be held
  // back while an earlier one is still being handled).
  virtual void readPending() {}

  // Set by the link: the characters that arrived, in order, with the moment they were read; a
  // read error.
  std::function<void(const QByteArray&, Ticks)> onReceived;
  std::function<void()> onError;
};

// 19200 baud, no parity, 8 data bits, 1 stop bit, no flow control: the unit's frames are
// printable, and a stray XOFF byte of line noise must not stop the polls. The device is read by
// a helper thread as the USB box's is: what the unit wrote is taken from the line at once and
// stamped, however busy the GUI thread is, so nothing it sent is lost when the plug goes.
class QtCuPort final : public CuPort {
 public:
  QtCuPort();
  ~QtCuPort() override;
  void setPortNumber(int16_t n) override { number_ = n; }
  int16_t portNumber() const override { return number_; }
  long open() override;
  void close() override;
  bool isOpen() const override;
  bool listening() const override { return isOpen() && reader_.listening(); }
  bool write(const QByteArray& data) override;
  void readPending() override { drain(); }

  QSerialPort& serial() { return *port_; }
  // What the reader has taken off the line since the port opened.
  int64_t bytesTaken() const { return reader_.taken(); }

 private:
  // What the reader took off the line, in order, and the line's end after it.
  struct Piece {
    QByteArray bytes;
    Ticks readAt = 0;
    bool gone = false;
    int opening = 0;
  };
  void take(Piece piece);
  // The whole-program tests count what the unit delivered against what the link got.
  static void Stamp(const char* what, const Piece& p);
  // Hands on what the reader took, one piece after the other; also from inside a handler that
  // lets events run (a box), whose nested loop may not deliver the reader's notice.
  void drain();
  void failed(int error);  // a QSerialPort::SerialPortError
  bool LineAlive() const;
  std::unique_ptr<QSerialPort> port_;  // written to only
  bool opened_ = false;  // opened here and not closed here since
  int16_t number_ = 0;
  bool failureQueued_ = false;
  std::atomic<int> opening_{0};  // counts opens and closes: what is queued belongs to one
  HandOverQueue<Piece> in_;
  // While a handler of received pieces runs, this drains on.
  std::unique_ptr<QTimer> meanwhile_;
  int handling_ = 0;
  ByteReader reader_;  // last: it stops before the port goes
};
