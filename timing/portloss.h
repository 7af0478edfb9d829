#pragma once
// What the user learns when a serial device goes away during the run (the USB box pulled
// out, a status-line box or the second port's cable unplugged): one log line, the device's
// message in a box that does not stop the race and closes itself when the device is back
// (one box per device, however often a loose cable comes and goes), and a red note in the
// main window's status bar for as long as the port is being looked for again. The race goes
// on with the other lap sources meanwhile.
#include <QString>
#include <cstdint>

enum class LostPort { First, Second, UsbBox };

// The hardware form's ports call these (through CommPort's lost and back handlers).
void PortLost(LostPort which, int16_t number);
void PortBack(LostPort which, int16_t number);

// The status bar's note: "Comport 3 getrennt", several joined by ", "; empty when every
// device is there.
QString LostPortsText();

// Nothing lost, no box left (tests, the form's unloading).
void ResetLostPorts();
