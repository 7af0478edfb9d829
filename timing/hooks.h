#pragma once
// What the lap inputs call outside this folder: the race engine's entries (called directly;
// tests put recorders in their place), the wizard's test displays, and the control unit's
// port, which shares the first port's device.
#include <QString>
#include <cstdint>
#include <functional>

#include "core/clock.h"

// The race engine's entries as the lap inputs call them.
struct RaceEntries {
  std::function<void(int16_t iIndex, int16_t iPROX_Kontakt)> CarEvent;
  // A crossing stamped where its bytes arrived (USB box, TCP): the work the program did
  // meanwhile counts to no lap. A lap the source cannot time (bTimed false) counts, but never
  // becomes a best lap or a record.
  std::function<void(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bTimed)>
      CarEventAt;
  // A crossing whose contact's verdict comes later (the USB box): its lap counts and shows at
  // once, and LapVerdict follows with whether it stands or counts untimed.
  std::function<void(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bTimed)>
      CarEventAwaitingVerdict;
  std::function<void(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bStands)>
      LapVerdict;
  std::function<void(int16_t Index)> CmdF_Click;
  std::function<void(bool NoQuestion)> RennenStopp;
  std::function<void()> PauseStart;
  std::function<void()> PauseStopp;
};
RaceEntries& RaceEntry();

// The wizard's input test page (set while the window exists; empty: nothing shown).
struct TimingHooks {
  std::function<void(int16_t iPuls, int16_t iKontakt)> Comport1TestAnzeige;
  std::function<void(int16_t iPuls)> Comport2TestAnzeige;
  // The USB box's input/output test page: a lap frame, and the status label's text and colour.
  std::function<void(int16_t iInputNr, int16_t iKontakt)> IOTESTTK_USB;
  std::function<void(const QString& sText, int32_t vColor)> SetlblTKUSBStatus;
  // Sets up the light-barrier page when the form loads.
  std::function<void()> ProXEinstellung;
};
TimingHooks& Hooks();

// The control unit's serial object, as far as the timing interfaces touch it.
class ControlUnitPort {
 public:
  virtual ~ControlUnitPort() = default;
  virtual bool PortOpen() { return false; }
  virtual void ClosePort() {}
  // Looks for a unit on the port (about a second); the port it answered on, 0 when none.
  // bProbe: the search only looks; the unit starts and counts nothing, and its port is closed
  // again (it is connected once chosen). Otherwise it is taken up as the lap source.
  virtual int16_t DRZAutoDetect(int16_t iComport, bool bProbe) {
    (void)iComport;
    (void)bProbe;
    return 0;
  }
  // A port search takes the line from the unit that is the lap source (it is taken up again
  // afterwards): what the unit shows meanwhile is no start missed while it was away.
  virtual void SearchBegins() {}
  // Stops the link's watchdog (Timer_OUT1DRZ).
  virtual void StopWatchdog() {}
  // Stops the polls and the watchdog (a unit found by a search that was not chosen).
  virtual void StopPolling() {}
};
// nullptr: no control unit (the default).
void SetControlUnitPort(ControlUnitPort* port);
ControlUnitPort& CuPort();

// Everything above back to its default.
void ResetTimingHooks();
