#include "controlunit/cuserial.h"

#include <QSerialPort>
#include <QTimer>
#include <unistd.h>

#include "controlunit/cuports.h"
#include "core/errorlog.h"
#include "core/serialline.h"

QtCuPort::QtCuPort()
    : port_(std::make_unique<QSerialPort>()), meanwhile_(std::make_unique<QTimer>()) {
  meanwhile_->setInterval(10);
  QObject::connect(meanwhile_.get(), &QTimer::timeout, [this] { readAll(); });
  QObject::connect(port_.get(), &QSerialPort::readyRead, [this] { readAll(); });
  QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                   [this](QSerialPort::SerialPortError e) { failed(e); });
}

QtCuPort::~QtCuPort() {
  onReceived = nullptr;
  onError = nullptr;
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
  if (port_->open(QIODevice::ReadWrite)) {
    opened_ = true;
    return 0;
  }
  const QSerialPort::SerialPortError e = port_->error();
  port_->clearError();
  return e == QSerialPort::DeviceNotFoundError ? err::kInvalidPortNumber : err::kPortAlreadyOpen;
}

void QtCuPort::close() {
  ++opening_;
  opened_ = false;
  if (port_->isOpen()) port_->close();
}

void QtCuPort::failed(int error) {
  if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
  // The port may have closed itself already: a failure of an opening the link did not end.
  if (!opened_ || failureQueued_) return;
  // The port reports a device gone from inside its own read notification, which goes on using
  // what closing the port frees: the link hears of it once that has returned.
  failureQueued_ = true;
  const int opening = opening_;
  QMetaObject::invokeMethod(
      port_.get(),
      [this, opening] {
        failureQueued_ = false;
        // Closed meanwhile, perhaps opened anew: that failure is over.
        if (opening != opening_) return;
        if (LineAlive()) {
          // A read notification that found nothing (its bytes already taken): the line is
          // still there, but the port has stopped reading after it. Reading starts it again;
          // taking this for a pull would close the line and lose what the unit sends meanwhile.
          port_->clearError();
          readAll(true);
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

void QtCuPort::readAll(bool restart) {
  // Read whenever asked, also from inside a handler that lets events run (a box): the link
  // keeps what arrives meanwhile in order, and its watchdog sees that the unit speaks. The
  // port announces nothing while its announcement is still being handled, so a timer reads on.
  while (port_->isOpen() && (restart || port_->bytesAvailable() > 0)) {
    restart = false;
    const QByteArray data = port_->readAll();
    if (data.isEmpty()) continue;
    if (++handling_ == 1) meanwhile_->start();
    if (onReceived) onReceived(data, CurrentTimeBackend().now());
    if (--handling_ == 0) meanwhile_->stop();
  }
}
