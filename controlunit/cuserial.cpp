#include "controlunit/cuserial.h"

#include <QSerialPort>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "controlunit/cuports.h"
#include "core/errorlog.h"
#include "core/serialline.h"

QtCuPort::QtCuPort() : port_(std::make_unique<QSerialPort>()) {
  QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                   [this](QSerialPort::SerialPortError e) { failed(e); });
}

QtCuPort::~QtCuPort() {
  onReceived = nullptr;
  onError = nullptr;
  reader_.stop();
  if (port_->isOpen()) port_->close();
}

long QtCuPort::open() {
  if (port_->isOpen()) return err::kPortAlreadyOpen;
  ++opening_;
  const QString device = CuPorts().PortDevice(number_);
  int check = -1;
  if (!IsSerialDevice(device, &check)) return err::kInvalidPortNumber;
  struct CloseCheck {
    int fd;
    ~CloseCheck() {
      if (fd >= 0) ::close(fd);
    }
  } closeCheck{check};
  port_->setPortName(device);
  port_->setBaudRate(QSerialPort::Baud19200);
  port_->setParity(QSerialPort::NoParity);
  port_->setDataBits(QSerialPort::Data8);
  port_->setStopBits(QSerialPort::OneStop);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  port_->clearError();
  // The serial port only writes; the helper thread reads on a descriptor of its own, which
  // shares the line settings.
  if (!port_->open(QIODevice::WriteOnly)) {
    const QSerialPort::SerialPortError e = port_->error();
    port_->clearError();
    return e == QSerialPort::DeviceNotFoundError ? err::kInvalidPortNumber : err::kPortAlreadyOpen;
  }
  const int fd = static_cast<int>(port_->handle());
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    t.c_cflag |= CREAD;  // opened for writing, the port leaves the receiver off
    ::tcsetattr(fd, TCSANOW, &t);
  }
  int readFd = std::exchange(closeCheck.fd, -1);
  if (readFd < 0) {
    readFd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  if (readFd < 0) {
    port_->close();
    return err::kPortAlreadyOpen;
  }
  opened_ = true;
  const int opening = opening_;
  QSerialPort* port = port_.get();
  reader_.start(
      readFd,
      [this, port, opening](const QByteArray& bytes, Ticks readAt) {
        QMetaObject::invokeMethod(
            port, [this, opening, bytes, readAt] { delivered(opening, bytes, readAt); },
            Qt::QueuedConnection);
      },
      [this, port, opening] {
        // The line is gone (the plug pulled): after what was read before it.
        QMetaObject::invokeMethod(
            port,
            [this, opening] {
              if (opening != opening_ || !opened_ || failureQueued_) return;
              if (onError) onError();
            },
            Qt::QueuedConnection);
      });
  return 0;
}

void QtCuPort::close() {
  ++opening_;
  opened_ = false;
  reader_.stop();
  if (port_->isOpen()) port_->close();
}

void QtCuPort::delivered(int opening, const QByteArray& data, Ticks readAt) {
  // What a closed (or since reopened) port read is dropped, as the device's buffer is.
  if (opening != opening_ || !opened_ || data.isEmpty()) return;
  if (onReceived) onReceived(data, readAt);
}

void QtCuPort::failed(int error) {
  if (error != QSerialPort::WriteError && error != QSerialPort::ResourceError) return;
  // The port may have closed itself already: a failure of an opening the link did not end.
  if (!opened_ || failureQueued_) return;
  // Reported from inside the port's own notification, which goes on using what closing the
  // port frees: the link hears of it once that has returned.
  failureQueued_ = true;
  const int opening = opening_;
  QMetaObject::invokeMethod(
      port_.get(),
      [this, opening] {
        failureQueued_ = false;
        // Closed meanwhile, perhaps opened anew: that failure is over.
        if (opening != opening_) return;
        if (LineAlive()) {
          // A full line, not a gone one.
          port_->clearError();
          return;
        }
        if (onError) onError();
      },
      Qt::QueuedConnection);
}

bool QtCuPort::isOpen() const { return port_->isOpen(); }

bool QtCuPort::LineAlive() const {
  return port_->isOpen() && SerialLineAlive(static_cast<int>(port_->handle()));
}
bool QtCuPort::write(const QByteArray& data) {
  if (!port_->isOpen()) return false;
  port_->clearError();
  if (port_->write(data) != data.size()) return false;
  // Out at once, so a poll and a command leave in the order they were written.
  port_->flush();
  const QSerialPort::SerialPortError e = port_->error();
  if (e == QSerialPort::WriteError) return false;
  // A full line ("resource temporarily unavailable") keeps the rest for later; only a line
  // that is gone has failed.
  return e != QSerialPort::ResourceError || LineAlive();
}
