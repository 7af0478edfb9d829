/*
 * Translates between port numbers and device paths by building the whole map anew for each query,
 * so a replugged device or an edited settings file shows at the next call. Build merges the stored
 * numbers with the ports that PortInfos lists, and the portmap functions read its result. Except
 * through Peek, a query may therefore write new numbers to the settings file. CheckSerialDevice
 * works apart from the map and tests a path by opening it.
 */
#include "timing/portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/inifile.h"
#include "core/settings.h"

namespace {

PortInfoProvider* gProvider = nullptr;

// Numbers above this are not looked for in [PORTS].
constexpr int kMaxMappedNumber = 255;

QString Key(int number) { return QStringLiteral("COM") + QString::number(number); }

// TALMEKO_PORTS, when set: the whole map.
bool FromEnvironment(std::map<int, QString>* out) {
  const QString env = qEnvironmentVariable("TALMEKO_PORTS");
  if (env.trimmed().isEmpty()) return false;
  for (const QString& item : env.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // The first equals sign splits the item, so a device path may contain more of them.
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    bool ok = false;
    const int n = item.left(eq).trimmed().toInt(&ok);
    const QString dev = item.mid(eq + 1).trimmed();
    if (ok && n > 0 && !dev.isEmpty()) (*out)[n] = dev;
  }
  // True even when no item could be used: the map is then empty and the settings file is not
  // asked.
  return true;
}

int HighestNumber() {
  // An lMaxComPort of 10 gives 64, 100 gives 102 and 400 gives 255. The sum is taken in 64 bits,
  // where it cannot overflow.
  const int64_t wanted = static_cast<int64_t>(Live().lMaxComPort) + 2;
  return static_cast<int>(std::clamp<int64_t>(wanted, 64, kMaxMappedNumber));
}

std::map<int, QString> FromSettings() {
  std::map<int, QString> map;
  const QString file = Live().sIniFile;
  if (file.isEmpty()) return map;
  IniReadBatch batch;
  for (int n = 1; n <= HighestNumber(); ++n) {
    const QString dev = IniReadValue(portmap::kSection, Key(n), file);
    if (!dev.isEmpty()) map[n] = dev;
  }
  return map;
}

bool SameDevice(const QString& mapped, const PortInfo& p) {
  return mapped == p.device || (!p.stableName.isEmpty() && mapped == p.stableName);
}

// The map with every present port numbered; new numbers are written to the settings file
// (unless only looked at).
std::map<int, QString> Build(bool write = true) {
  std::map<int, QString> map;
  if (FromEnvironment(&map)) return map;
  map = FromSettings();
  if (!PortInfos().available()) return map;
  std::vector<PortInfo> ports = PortInfos().ports();
  // Stable order: ports with a by-id name first (by that name), then the rest by device.
  std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
    if (a.stableName.isEmpty() != b.stableName.isEmpty()) return !a.stableName.isEmpty();
    if (!a.stableName.isEmpty()) return a.stableName < b.stableName;
    return a.device < b.device;
  });
  // New ports take the lowest free numbers: with 1 and 3 stored, two new ports get 2 and 4. Stored
  // numbers stay taken while their device is away.
  int next = 1;
  for (const PortInfo& p : ports) {
    const bool known =
        std::any_of(map.begin(), map.end(), [&](const auto& e) { return SameDevice(e.second, p); });
    if (known) continue;
    while (map.count(next)) ++next;
    if (next > kMaxMappedNumber) break;
    // The by-id name is preferred because a path such as /dev/ttyUSB0 can change when the device
    // is plugged in again.
    const QString dev = p.stableName.isEmpty() ? p.device : p.stableName;
    map[next] = dev;
    if (write && !Live().sIniFile.isEmpty())
      IniWriteValue(portmap::kSection, Key(next), dev, Live().sIniFile);
  }
  return map;
}

QString StableNameOf(const QString& device) {
  const QDir byId(QStringLiteral("/dev/serial/by-id"));
  const QString target = QFileInfo(device).canonicalFilePath();
  // The entries are links to device files, which QDir lists only with the System filter.
  for (const QFileInfo& fi :
       byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    if (fi.canonicalFilePath() == target) return fi.absoluteFilePath();
  }
  return QString();
}

}  // namespace

std::vector<PortInfo> PortInfoProvider::ports() {
  std::vector<PortInfo> out;
  for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts()) {
    PortInfo p;
    p.device = i.systemLocation();
    p.stableName = StableNameOf(p.device);
    p.description = i.description();
    p.manufacturer = i.manufacturer();
    p.product = i.description();
    out.push_back(p);
  }
  return out;
}

void SetPortInfoProvider(PortInfoProvider* provider) { gProvider = provider; }

PortInfoProvider& PortInfos() {
  static PortInfoProvider system;
  return gProvider ? *gProvider : system;
}

namespace portmap {

QString Device(int number) {
  if (number < 1) return QString();
  const auto map = Build();
  const auto it = map.find(number);
  return it == map.end() ? QString() : it->second;
}

std::map<int, QString> All() { return Build(); }

std::map<int, QString> Peek() { return Build(false); }

int NumberOf(const QString& device) {
  const QString canonical = QFileInfo(device).canonicalFilePath();
  for (const auto& [n, dev] : Build()) {
    if (dev == device) return n;
    // Matches a device path with a by-id link to it. The empty check matters because the canonical
    // path of an absent device is empty, and two absent devices would otherwise count as equal.
    if (!canonical.isEmpty() && QFileInfo(dev).canonicalFilePath() == canonical) return n;
  }
  return 0;
}

}  // namespace portmap

DeviceState CheckSerialDevice(const QString& path, int* keepOpen) {
  if (keepOpen) *keepOpen = -1;
  if (path.isEmpty()) return DeviceState::Missing;
  const QByteArray p = QFile::encodeName(path);
  struct stat st {};
  // Checked before the open, so that no ordinary file or pipe is opened.
  if (::stat(p.constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return DeviceState::Missing;
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_CLOEXEC keeps the
  // descriptor from programs started later.
  const int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Held exclusively by another program, or not ours to open: there, but in use.
    return (errno == EBUSY || errno == EACCES || errno == EPERM) ? DeviceState::Busy
                                                                 : DeviceState::Missing;
  }
  const bool tty = ::isatty(fd) == 1;
  // Only a terminal's descriptor is handed over; in the other cases it is closed here and a given
  // keepOpen stays at -1.
  if (tty && keepOpen)
    *keepOpen = fd;
  else
    ::close(fd);
  return tty ? DeviceState::Usable : DeviceState::Missing;
}
