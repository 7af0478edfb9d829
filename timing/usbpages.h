#pragma once
// The rules of the wizard's USB box pages over the records: what each page preselects, shows
// and ticks when it opens, what its "&weiter" stores and what it sends. The window only wires
// its widgets to these.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The microcontroller box (iHardwareKind 2) offers only the contact mode, fewer lanes and no
// button option.
bool IsMicroBox();

// Mode page: the option selected when it opens (k stands for mode k + 1; -1 none) and the
// options shown.
int UsbModeOption();
std::array<bool, 4> UsbModeOptionsShown();
// "&weiter" with option k selected (-1 none): a different mode is stored and sent.
void UsbModeWeiter(int option);

// Configuration page.
QStringList UsbLaneChoices();
struct UsbConfigTicks {
  bool boxStopp = false;
  bool ampel = false;
  bool bahnStrom = false;
  bool pitLane = false;
  bool rcLong = false;
};
// Which boxes the page ticks when it opens (it never unticks one).
UsbConfigTicks UsbConfigTicksFromSettings();
// The lane box's text after the pit-stop box was ticked: the microcontroller box has at most
// four lanes with the pit-stop extension.
QString UsbLanesWithPitStop(const QString& lanes);
struct UsbConfigChoice {
  QString lanes;
  bool boxStopp = false;
  bool ampel = false;
  bool bahnStrom = false;
  bool rcLong = false;
};
// "&weiter": lanes, start lamps, track power through the box, the button's long press and the
// pit-stop extension. A lane count that is no number from 1 to 8 leaves the lanes as they were.
void UsbConfigWeiter(const UsbConfigChoice& c);
// The sensor page follows only with the pit-stop extension or the pit lane ticked.
bool UsbSensorPageNeeded(bool boxStopp, bool pitLane);

// Sensor arrangement page as it opens.
struct UsbSensorLayout {
  std::array<bool, 4> shown{};
  int selected = -1;  // optPL index, -1: the selection is left as it is
  int picture = -1;   // PicSensor index shown, -1 none
  bool tickBoxStopp = false;
};
// Also sets bPitLaneSensors as the page does when it opens.
UsbSensorLayout UsbSensorPageOpen(bool pitLaneTicked, bool boxStoppTicked);
// "&weiter" with optPL(selected).
void UsbSensorWeiter(int selected);

// Test page: the input button a lap frame lights (0..7, -1 none) and its caption.
struct UsbInputLamp {
  int index = -1;
  QString caption;
};
UsbInputLamp UsbInputForFrame(int16_t iInputNr, int16_t iKontakt);
// The captions of the all-outputs box.
QString UsbOutputsCaption(bool on);

// Texts of the test page.
inline const QString kUsbStatusStart =
    QStringLiteral("keine Komunnikation möglich,bitte Talmeko schliessen und Neustarten.");
inline const QString kUsbStatusWaking =
    QStringLiteral("wenn kein Funktion möglich ist, bitte Talmeko schliessen und Neustarten.");
inline const QString kUsbReinitRunning = QStringLiteral("DOD4e4 ...");
inline const QString kUsbReinitFailed = QStringLiteral(
    "Fehler: TalmekoDOD4e4 trennen und wieder verbinden! Dann auf <DOD4e4> drücken >>");

// The re-initialise button: opens the box's port, asks for its version and waits up to two
// seconds (events running) for a version reply or its handshake. On success "=" goes out once
// more; on failure the port is closed. True when the box answered.
bool ReinitialiseUsbBox();
