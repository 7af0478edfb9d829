#include "timing/commport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "core/errorlog.h"
#include "core/serialline.h"
#include "timing/portmap.h"

namespace {

Ticks Now() {
  try {
    return GetExactSeconds();
  } catch (...) {
    return 0;
  }
}

long OpenError(QSerialPort::SerialPortError e) {
  switch (e) {
    case QSerialPort::DeviceNotFoundError: return err::kInvalidPortNumber;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError: return err::kPortAlreadyOpen;
    default: return err::kDeviceUnavailable;
  }
}

}  // namespace

CommPort::CommPort(Kind kind) : kind_(kind) {
  QObject::connect(&serial_, &QSerialPort::readyRead, this, [this] { readAvailable(); });
  QObject::connect(&serial_, &QSerialPort::errorOccurred, this,
                   [this](QSerialPort::SerialPortError e) { failed(e); });
  retry_.setEnabled(false);
  retry_.setInterval(kRetryMs);
  retry_.setOnTimer([this] { retry(); });
}

CommPort::~CommPort() { close(); }

long CommPort::open(int16_t number) {
  if (isOpen()) return err::kPortAlreadyOpen;
  endLoss();
  lastMissing_.reset();
  number_ = number;
  return openDevice();
}

long CommPort::openDevice() {
  device_ = portmap::Device(number_);
  int checkFd = -1;
  switch (CheckSerialDevice(device_, &checkFd)) {
    case DeviceState::Missing: return err::kInvalidPortNumber;
    case DeviceState::Busy: return err::kPortAlreadyOpen;
    case DeviceState::Usable: break;
  }
  // A device that is just back has a terminal's first settings, which echo what it sends and
  // turn its carriage returns into line feeds: raw at once, before it sends more.
  if (kind_ == Kind::Data) {
    termios t{};
    if (::tcgetattr(checkFd, &t) == 0) {
      ::cfmakeraw(&t);
      t.c_cflag |= CREAD | CLOCAL;
      ::cfsetispeed(&t, B9600);
      ::cfsetospeed(&t, B9600);
      ::tcsetattr(checkFd, TCSANOW, &t);
    }
  }
  serial_.setPortName(device_);
  serial_.setBaudRate(QSerialPort::Baud9600);
  serial_.setDataBits(QSerialPort::Data8);
  serial_.setParity(QSerialPort::NoParity);
  serial_.setStopBits(QSerialPort::OneStop);
  serial_.setFlowControl(QSerialPort::NoFlowControl);
  // A data port is read by the helper thread on the descriptor of the check, never by the
  // serial port on the GUI thread, whose reads would wait for the screen work.
  const bool opened =
      serial_.open(kind_ == Kind::Data ? QIODevice::WriteOnly : QIODevice::ReadWrite);
  const long error = opened ? 0 : OpenError(serial_.error());
  if (opened) {
    ++opening_;
    const int fd = static_cast<int>(serial_.handle());
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
      // Lines stay as set when the port closes; the first port and the second port see
      // breaks and framing errors marked in the data.
      t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      t.c_cflag |= CREAD;  // the serial port opened for writing leaves the receiver off
      if (kind_ == Kind::Lines) {
        t.c_iflag |= PARMRK | INPCK;
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP);
      }
      ::tcsetattr(fd, TCSANOW, &t);
    }
    // The open raised DTR and RTS; put them as set before anything else happens.
    lines_ = MakeSerialLines(fd, device_);
    lines_->setDtr(dtr_);
    lines_->setRts(rts_);
    if (kind_ == Kind::Lines) lines_->start([this](int e, Ticks s) { lineEvent(e, s); });
    if (kind_ == Kind::Data && checkFd >= 0) {
      const uint64_t opening = opening_;
      // What the device sent before this opening: handed on as such.
      int waiting = 0;
      waitingLeft_ = ::ioctl(checkFd, FIONREAD, &waiting) == 0 ? waiting : 0;
      reader_.start(
          std::exchange(checkFd, -1),
          ByteReader::BoundSink([this, opening](const QByteArray& bytes, Ticks from, Ticks stamp) {
            take({bytes, from, stamp, opening, false});
          }),
          [this, opening] {
            take({QByteArray(), 0, 0, opening, true});
          });
    }
  }
  if (checkFd >= 0) ::close(checkFd);
  return error;
}

void CommPort::close() {
  endLoss();
  closeDevice();
}

void CommPort::endLoss() {
  retry_.setEnabled(false);
  if (!lost_) return;
  lost_ = false;
  if (onBack_) onBack_(false);
}

void CommPort::closeDevice() {
  reader_.stop();
  if (lines_) lines_->stop();
  if (serial_.isOpen()) serial_.close();
  lines_.reset();
  marks_ = MarkParser{};
  waitingLeft_ = 0;
}

void CommPort::setDTREnable(bool on) {
  dtr_ = on;
  if (lines_ && isOpen()) lines_->setDtr(on);
}

void CommPort::setRTSEnable(bool on) {
  rts_ = on;
  if (lines_ && isOpen()) lines_->setRts(on);
}

bool CommPort::write(const QByteArray& bytes) {
  if (!isOpen()) return false;
  if (serial_.write(bytes) != bytes.size()) return false;
  serial_.flush();
  return true;
}

void CommPort::takeInArrived() {
  if (kind_ != Kind::Data) return;
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    // Unread first: a read that empties the buffer marks the reader busy before it reads.
    const bool settled = !reader_.running() || (reader_.unread() == 0 && !reader_.handing());
    drain();  // what was handed on, the stray handshake among it
    if (settled || waited.elapsed() >= 100) return;
    ::usleep(1000);
  }
}

void CommPort::takeInStamped() {
  if (kind_ != Kind::Data) return;
  QElapsedTimer waited;
  waited.start();
  // A piece being read is stamped already or about to be: it is waited for, briefly.
  while (reader_.running() && reader_.handing() && waited.elapsed() < 50) ::usleep(500);
  drain();
}

void CommPort::take(Piece piece) {
  if (!in_.Push(std::move(piece))) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        in_.WokenUp();
        drain();
      },
      Qt::QueuedConnection);
}

void CommPort::drain() {
  while (std::optional<Piece> next = in_.Pop()) {
    Piece& p = *next;
    if (p.gone) {
      ++readCount_;
      if (!isOpen() || p.opening != opening_ || lossQueuedFor_ == opening_) continue;
      lossQueuedFor_ = opening_;
      goneAway(p.opening);
      continue;
    }
    deliverData(p.opening, p.bytes, p.from, p.stamp);
  }
}

void CommPort::handOnHeld(uint64_t opening) {
  while (std::optional<Piece> next = in_.Pop()) {
    const Piece& p = *next;
    if (!p.gone) deliverData(opening == p.opening ? p.opening : 0, p.bytes, p.from, p.stamp);
  }
}

void CommPort::readAvailable() {
  ++readCount_;
  const QByteArray bytes = serial_.readAll();
  if (bytes.isEmpty()) return;
  const Ticks stamp = Now();
  for (const int event : marks_.feed(bytes)) lineEvent(event, stamp);
}

void CommPort::failed(QSerialPort::SerialPortError error) {
  // A device that went away reads as end of file or fails every read and write; the port
  // would report it again at once for as long as it stays open.
  if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
      error != QSerialPort::WriteError)
    return;
  ++readCount_;
  if (!isOpen() || lossQueuedFor_ == opening_) return;
  // Closed outside the serial port's own notification, which is still running here.
  lossQueuedFor_ = opening_;
  const uint64_t opening = opening_;
  QMetaObject::invokeMethod(
      this,
      [this, opening] {
        if (isOpen() && opening == opening_ &&
            SerialLineAlive(static_cast<int>(serial_.handle()))) {
          // A read that found nothing, or a full line: the device is still there. The port
          // stops reading after such a read; reading starts it again.
          lossQueuedFor_ = 0;
          serial_.clearError();
          if (kind_ != Kind::Data) readAvailable();
          return;
        }
        goneAway(opening);
      },
      Qt::QueuedConnection);
}

void CommPort::goneAway(uint64_t opening) {
  // Closed on purpose meanwhile, and perhaps opened again (on another port, too).
  if (!isOpen() || opening != opening_) return;
  if (kind_ == Kind::Data) {
    // What the reader took off the line before the loss (the last frames before a pull among
    // it) is the device's: handed on now, in order, before the loss is told.
    reader_.stop(true);
    handOnHeld(opening);
    if (!isOpen() || opening != opening_) return;
  }
  closeDevice();
  if (probing_) return;
  lastMissing_ = Now();
  lost_ = true;
  retry_.setEnabled(true);
  if (onLost_) onLost_();
}

void CommPort::retry() {
  if (!lost_ || isOpen()) return;
  if (openDevice() != 0) {
    if (isOpen()) closeDevice();
    lastMissing_ = Now();
    return;
  }
  lost_ = false;
  retry_.setEnabled(false);
  if (onBack_) onBack_(true);
}

void CommPort::deliverData(uint64_t opening, const QByteArray& bytes, Ticks from, Ticks stamp) {
  // What a closed (or since reopened) port read is dropped, as the device's buffer is.
  if (!isOpen() || opening != opening_) return;
  ++readCount_;
  if (!onData_) return;
  const qsizetype waited = std::min(waitingLeft_, bytes.size());
  waitingLeft_ -= waited;
  if (waited > 0) onData_(bytes.left(waited), from, stamp, true);
  if (waited < bytes.size()) onData_(bytes.mid(waited), from, stamp, false);
}

void CommPort::lineEvent(int event, Ticks stamp) {
  if (onComm_) onComm_(event, stamp);
}
