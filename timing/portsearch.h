#pragma once
// Finding out what is connected to a serial port (the USB box by its name in the system's
// port list, a control unit, the microcontroller box, the passive box by its answer to a
// probe), the search over every port, the wizard's port list, and the small port helpers.
#include <QString>
#include <QStringList>
#include <cstdint>

// A probe of the first port runs (the detection sets it); a box answered it (its handlers set
// it: a break or framing error on the first port, the USB box's version reply).
extern bool gBoxDetecting;
extern bool gBoxAnswered;

// The device on one port: gBoxName, "nicht vorhanden", the control unit's name, "VEROZEZ",
// "verwendet", "Talmeko Box" or "vorhanden". Waits up to about 9 s while events run.
QString TalmekoBoxDetect(int16_t iComport);

// The port number of the USB box whose description, manufacturer or product holds sName
// (upper-cased); 0 when none, -1 when no port list can be had.
int16_t FindUsbBoxPort(const QString& sName);
// The numbers of the ports 1..lMaxComPort that can be opened now, highest first, and one
// empty element at the end.
QStringList ListFreeComPorts();
// The mapped device exists and is a terminal (free or in use), or the port list names it.
bool ComPortExists(int16_t iComport);
// The system's port list names a device with this number.
bool ComPortInDeviceMap(int16_t iPort);
// A port list can be had.
bool IsWmiAvailable();

// The wizard's port list (lstComPort) and progress bar (ProBar), as its window shows them.
struct PortListModel {
  QStringList items;    // "COM 1", or "COM 1 vorhanden" after a search
  QStringList devices;  // the device behind each entry's number, "" when none is mapped
  int selected = -1;  // the one selected entry, -1 none
  int progress = 0;
  int progressMax = 0;
};
PortListModel& PortList();
// An entry as the window shows it: its text and, on a line of its own, its device
// ("COM 3 vorhanden\n  /dev/ttyUSB0").
QString PortListText(int index);
// Fills the list as the form's loading does: "COM 1" .. "COM lMaxComPort+2", iComPort selected.
void FillPortList();
// A click on an entry: it alone is selected.
void lstComPort_Click(int index);
// The search over ports 1..lMaxComPort (the "Suchen" button); refused while one runs.
void SuchenButton_Click();
// A search or a detection runs: Suchen, OK and the camera button are disabled meanwhile.
bool DetectionRunning();
// The window learns here that the list, the progress or the running state changed.
void SetPortListListener(void (*listener)());
void ResetPortSearch();
