#pragma once
// What the control-unit link needs of the serial-port discovery that the timing interfaces
// own: the device behind a port number, the port numbers of the system's serial ports, the
// ports that can be opened, and the wizard's first port. The default is a small map of our
// own; app/ plugs in the timing interfaces' port map, so both use the same numbers.
#include <QString>
#include <QStringList>
#include <cstdint>

class CuTimingPorts {
 public:
  virtual ~CuTimingPorts() = default;
  // The device file of port number iPort; "" when the number names none.
  virtual QString PortDevice(int16_t iPort);
  // The number of a device file, 0 when it has none.
  virtual int16_t PortNumber(const QString& device);
  // The system's serial ports as device files (the "WMI" list).
  virtual QStringList SystemPorts();
  // False when no list of the system's ports can be had.
  virtual bool IsWmiAvailable() { return true; }
  // The numbers of the ports 1..lMaxComPort that can be opened, highest first, ending with an
  // empty element.
  virtual QStringList ListFreeComPorts();
  // Closes the wizard's first serial port when it is open on iPort.
  virtual void CloseFirstPortOn(int16_t iPort) { (void)iPort; }
};

// nullptr puts the default back.
void SetCuTimingPorts(CuTimingPorts* p);
CuTimingPorts& CuPorts();

// The default map: TALMEKO_PORTS ("3=/dev/pts/4;5=/dev/ttyUSB0") first, then the settings
// file's [PORTS] section ("COM3=/dev/ttyUSB0"), then the system's ports numbered 1, 2, ... in
// the order of their names.
QString DefaultPortDevice(int16_t iPort);

// A device is used only when it is a character device that is a terminal; anything else
// (a plain file, a folder, a missing path) counts as missing. With keepOpen the checking
// descriptor stays open for the caller to close after its own open, so the check's close is
// never the device's last (which would drop its modem lines).
bool IsSerialDevice(const QString& device, int* keepOpen = nullptr);
