#include "controlunit/cuserial.h"

#include <QSerialPort>
#include <QTimer>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "controlunit/cuports.h"
#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/serialline.h"

QtCuPort::QtCuPort()
    : port_(std::make_unique<QSerialPort>()), meanwhile_(std::make_unique<QTimer>()) {
  meanwhile_->setInterval(10);
  QObject::connect(meanwhile_.get(), &QTimer::timeout, [this] { drain(); });
  QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                   [this](QSerialPort::SerialPortError e) { failed(e); });
}

QtCuPort::~QtCuPort() {
  onReceived = nullptr;
  onError = nullptr;
  reader_.stop();
  in_.TakeAll();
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
  reader_.start(
      readFd,
      [this, opening](const QByteArray& bytes, Ticks readAt) {
        take({bytes, readAt, false, opening});
      },
      // The line is gone (the plug pulled): after what was read before it.
      [this, opening] { take({QByteArray(), 0, true, opening}); }, false);
  // The first poll follows at once, and its answer must find the reader waiting. A reader that
  // a starved machine holds back longer is waited for by the link's polls instead.
  constexpr int kListenWaitMs = 50;
  reader_.waitListening(kListenWaitMs);
  StampLine(QStringLiteral("cu open"), GetExactSeconds());
  return 0;
}

void QtCuPort::close() {
  // What the reader took off the line (the last frames before a pull among it) is the unit's:
  // the reader hands on all it holds, and the link gets it here, in order, before it goes on
  // with the close. Pieces of this opening still queued go first.
  reader_.stop(true);
  std::deque<Piece> rest = in_.TakeAll();
  const bool handOver = opened_;
  const int opening = opening_;
  ++opening_;
  opened_ = false;
  if (port_->isOpen()) port_->close();
  for (Piece& p : rest) {
    if (!handOver || p.gone || p.opening != opening || p.bytes.isEmpty()) {
      if (!p.bytes.isEmpty()) Stamp("cu dropped ", p);
      continue;
    }
    Stamp("cu ", p);
    if (onReceived) onReceived(p.bytes, p.readAt);
  }
  if (handOver) {
    StampLine(QStringLiteral("cu closed ") + QString::number(reader_.taken()), GetExactSeconds());
  }
}

void QtCuPort::Stamp(const char* what, const Piece& p) {
  StampLine(QString::fromLatin1(what) + QString::fromLatin1(p.bytes).simplified(), p.readAt);
}

void QtCuPort::take(Piece piece) {
  if (!in_.Push(std::move(piece))) return;
  QMetaObject::invokeMethod(
      port_.get(),
      [this] {
        in_.WokenUp();
        drain();
      },
      Qt::QueuedConnection);
}

void QtCuPort::drain() {
  while (std::optional<Piece> next = in_.Pop()) {
    Piece& p = *next;
    // What a closed (or since reopened) port read is dropped, as the device's buffer is.
    if (p.opening != opening_ || !opened_) {
      if (!p.bytes.isEmpty()) Stamp("cu dropped ", p);
      continue;
    }
    if (p.gone) {
      if (!failureQueued_ && onError) onError();
      continue;
    }
    if (p.bytes.isEmpty()) continue;
    if (++handling_ == 1) meanwhile_->start();
    Stamp("cu ", p);
    if (onReceived) onReceived(p.bytes, p.readAt);
    if (--handling_ == 0) meanwhile_->stop();
  }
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
