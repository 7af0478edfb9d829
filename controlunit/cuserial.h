#pragma once
// The link's serial port (MSCommDRZ): a port number, open and close, writing text, and every
// received character handed on in order. The program uses a QSerialPort; tests of the program
// commands use a fake that records what was written.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/clock.h"

class QSerialPort;
class QTimer;

class CuPort {
 public:
  virtual ~CuPort() = default;
  virtual void setPortNumber(int16_t n) = 0;
  virtual int16_t portNumber() const = 0;
  // Opens with the link's line settings: 0, or 8002 (no such device) or 8005 (busy).
  virtual long open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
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
// printable, and a stray XOFF byte of line noise must not stop the polls.
class QtCuPort final : public CuPort {
 public:
  QtCuPort();
  ~QtCuPort() override;
  void setPortNumber(int16_t n) override { number_ = n; }
  int16_t portNumber() const override { return number_; }
  long open() override;
  void close() override;
  bool isOpen() const override;
  bool write(const QByteArray& data) override;
  void readPending() override { readAll(); }

  QSerialPort& serial() { return *port_; }

 private:
  // restart: read once even with nothing buffered, which has the port watch the line again.
  void readAll(bool restart = false);
  void failed(int error);  // a QSerialPort::SerialPortError
  bool LineAlive() const;
  std::unique_ptr<QSerialPort> port_;
  // While a handler of received characters runs, the port notifies nothing more: this reads on.
  std::unique_ptr<QTimer> meanwhile_;
  int handling_ = 0;
  bool opened_ = false;  // opened here and not closed here since
  int16_t number_ = 0;
  bool failureQueued_ = false;
  int opening_ = 0;  // counts opens and closes: a queued failure belongs to one opening
};
