/*
 * Translates port numbers into device files and back, and finds the ports that can be opened.
 * CuPorts gives the map in use, the default one until another is set. The reverse lookup and the
 * free-port list go through the virtual PortDevice, so they follow a map that overrides it.
 */
#include "controlunit/cuports.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/inifile.h"
#include "core/settings.h"

namespace {

CuTimingPorts gDefaultPorts;
CuTimingPorts* gPorts = &gDefaultPorts;

QStringList SortedSystemPorts() {
  QStringList ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports << info.systemLocation();
  std::sort(ports.begin(), ports.end());
  return ports;
}

// The first entry with the number wins; an entry without "=" or without a number before it is
// skipped. Both sides are trimmed, so "5 = /dev/ttyUSB0" works too.
QString FromEnvironment(int16_t iPort) {
  const QString map = qEnvironmentVariable("TALMEKO_PORTS");
  for (const QString& entry : map.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    bool ok = false;
    const int n = entry.left(eq).trimmed().toInt(&ok);
    if (ok && n == iPort) return entry.mid(eq + 1).trimmed();
  }
  return QString();
}

}  // namespace

// The map is not owned: it must stay alive until another call replaces it.
void SetCuTimingPorts(CuTimingPorts* p) { gPorts = p ? p : &gDefaultPorts; }
CuTimingPorts& CuPorts() { return *gPorts; }

QString DefaultPortDevice(int16_t iPort) {
  if (iPort < 1) return QString();
  QString device = FromEnvironment(iPort);
  if (!device.isEmpty()) return device;
  const QString ini = Live().sIniFile;
  if (!ini.isEmpty()) {
    device = IniReadValue(QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(iPort), ini);
    if (!device.isEmpty()) return device;
  }
  // These numbers are positions in the sorted list, so they can shift when a device appears or
  // goes.
  const QStringList system = SortedSystemPorts();
  return iPort <= system.size() ? system.at(iPort - 1) : QString();
}

bool IsSerialDevice(const QString& device, int* keepOpen) {
  if (keepOpen) *keepOpen = -1;
  if (device.isEmpty()) return false;
  const QByteArray path = device.toLocal8Bit();
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY from making the port the
  // controlling terminal.
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // busy or locked: a serial device all the same; the open says why
  const bool tty = ::isatty(fd) == 1;
  if (tty && keepOpen) {
    *keepOpen = fd;
  } else {
    ::close(fd);
  }
  return tty;
}

QString CuTimingPorts::PortDevice(int16_t iPort) { return DefaultPortDevice(iPort); }

int16_t CuTimingPorts::PortNumber(const QString& device) {
  // A maximum of 4 gives 6, raised to 16 numbers to try.
  const int16_t limit = static_cast<int16_t>(std::clamp<int32_t>(Live().lMaxComPort + 2, 16, 255));
  for (int16_t n = 1; n <= limit; ++n) {
    if (PortDevice(n) == device) return n;
  }
  return 0;
}

QStringList CuTimingPorts::SystemPorts() { return SortedSystemPorts(); }

QStringList CuTimingPorts::ListFreeComPorts() {
  QStringList free;
  const int32_t highest = std::clamp<int32_t>(Live().lMaxComPort, 0, 255);
  for (int32_t n = highest; n >= 1; --n) {
    const QString device = PortDevice(static_cast<int16_t>(n));
    if (!IsSerialDevice(device)) continue;
    // IsSerialDevice accepts busy ports too, so this second open decides whether the port is free.
    const int fd =
        ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    ::close(fd);
    free << QString::number(n);
  }
  free << QString();
  return free;
}
