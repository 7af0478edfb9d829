#pragma once
// Port numbers as the settings keep them ("COM 3") and the devices behind them. A number is
// found, in this order, in the environment variable TALMEKO_PORTS ("3=/dev/pts/4;5=/dev/ttyUSB0",
// which then is the whole map), in the settings file's section [PORTS] ("COM3=<device>"), or
// given to the next present port that has none yet; such a number is written to [PORTS] at
// once, so that replugging a device does not renumber it.
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

// One serial port as the system lists it.
struct PortInfo {
  QString device;      // "/dev/ttyUSB0"
  QString stableName;  // its /dev/serial/by-id name, empty when it has none
  QString description;
  QString manufacturer;
  QString product;
};

// Where the list of present ports comes from; tests feed their own.
class PortInfoProvider {
 public:
  virtual ~PortInfoProvider() = default;
  // False when no port list can be had at all.
  virtual bool available() { return true; }
  virtual std::vector<PortInfo> ports();
};
// nullptr puts the system's list back.
void SetPortInfoProvider(PortInfoProvider* provider);
PortInfoProvider& PortInfos();

namespace portmap {
// The section of the settings file that keeps the numbers.
inline const QString kSection = QStringLiteral("PORTS");
// The device of a port number, "" when the number has none (numbers below 1 have none).
QString Device(int number);
// Every number the map knows, with its device (present ports get their numbers first).
std::map<int, QString> All();
// The same map, only looked at: a present port's new number is not written down yet.
std::map<int, QString> Peek();
// The number of a device (its own path or its stable name), 0 when it has none.
int NumberOf(const QString& device);
}  // namespace portmap

// What a mapped device is good for. Only a character device that is a terminal after a
// no-controlling-tty open is used; everything else counts as missing and is never written
// to or configured.
// With keepOpen the checking descriptor of a usable device is handed over (the caller closes
// it once its own open is done, so the check's close is never the device's last close).
enum class DeviceState { Missing, Busy, Usable };
DeviceState CheckSerialDevice(const QString& path, int* keepOpen = nullptr);
