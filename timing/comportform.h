#pragma once
// The hardware form without its widgets: the three serial objects, the timers of the
// light-barrier decoder and the track-power stutter, and the flags the set-up wizard sets.
// It stays loaded for the whole run and is the race engine's TimingOutputs. The wizard's
// window (a later folder step) shows it.
#include <QString>
#include <array>
#include <cstdint>

#include "core/clock.h"
#include "core/lanelimit.h"
#include "race/services.h"
#include "timing/commport.h"

class HardwareForm final : public TimingOutputs {
 public:
  HardwareForm();
  ~HardwareForm() override;
  HardwareForm(const HardwareForm&) = delete;
  HardwareForm& operator=(const HardwareForm&) = delete;

  // The decoder's timers get their intervals, the light-barrier page is set up and every
  // lane's decoder reset.
  void Form_Load();

  CommPort MSComm1{CommPort::Kind::Lines};  // the timing box's status lines
  CommPort MSComm2{CommPort::Kind::Lines};  // four more inputs, or track power of lanes 1 and 2
  CommPort MSComm3{CommPort::Kind::Data};   // the USB timing box

  // Lanes 1..8; element 0 is not used.
  std::array<ProgramTimer, kMaxLanes + 1> TimerLZ;              // hole-count window
  std::array<ProgramTimer, kMaxLanes + 1> TimerTotZeit;         // the decoder's dead time
  std::array<ProgramTimer, kMaxLanes + 1> TimerBahnStrom;       // power phase of the stutter
  std::array<ProgramTimer, kMaxLanes + 1> TimerBahnStromPause;  // pause phase of the stutter

  bool bWizardBusy = false;       // a wizard page waits for the user: first-port events dropped
  bool bInputTestActive = false;  // the input test page is open: events go to its displays
  int16_t iRingCount = 0;         // ring events during a detection probe
  bool bVisible = false;          // the set-up window is shown
  bool chkPro_X = false;          // the hardware-kind page's light-barrier box is ticked

  // Writes the hardware settings, then the options window's.
  void OptionenSpeichern();

  // The lap source in force when the set-up window was shown. A choice that cannot be set up
  // puts it back in the settings record and writes nothing: the file and the record keep
  // what the program still runs on.
  void NoteSourceInForce();
  void PutBackSourceInForce();

  // The serial objects' events.
  void MSComm1_OnComm(int event, Ticks stamp);
  void MSComm2_OnComm(int event);

  // Opens the first port on iComPort; "" when the number was accepted, else "nicht vorhanden".
  QString TalmekoBoxComportFestlegen(int16_t iComport);
  // Opens the second port in a mode; false when it did not open.
  bool InitComport(int16_t iPort, int16_t iModus);

  // TimingOutputs: track power through the second port's lines, the stutter, RTS of the
  // first port, the decoder's resets.
  void BahnStromSpur1(bool bAUS) override;
  void BahnStromSpur2(bool bAUS) override;
  void InitTimerBahnStrom(int16_t iNr, bool bOn, int32_t iTimeMSEC) override;
  void SetRtsEnable(bool bOn) override;
  void SetUsbOutput(int16_t iOutput, bool bActive) override;
  void UsbAllLanesOff() override;
  void UsbAllLanesOn() override;
  void ResetUsbStartLamps() override;
  void SetUsbGoLamp(bool bOn) override;
  void SetUsbPauseLamp(bool bOn) override;
  void InitLSZ(int16_t iSpurNummer) override;
  void InitLSZQuick(int16_t iSpurNummer) override;
  // What the USB box's reader has stamped goes to the parser now.
  void TakeInArrived() override;
  // And the USB box's crossings that wait for their contact's verdict.
  void TakeInHeldLaps() override;
  bool HoldsLapsBefore(Ticks tEnd) override;

  void TimerBahnStrom_Timer(int16_t Index);
  void TimerBahnStromPause_Timer(int16_t Index);

  // The light-barrier decoder: the step of a barrier (lanes 1..4) once its edge is stored,
  // the hole-count evaluation, the report of a passage and the two timers' events.
  void LSZSpur(int16_t L);
  void LZAuswertung(int16_t iiIndex);
  void LS_EVENTNOW(int16_t intSpur, int16_t iKontakt);
  void TimerLZ_Timer(int16_t Index);
  void TimerTotZeit_Timer(int16_t Index);

 private:
  // The lane lines of the second port in track-power mode: lane 1 DTR, lane 2 RTS.
  void PowerLine(int16_t lane, bool cut);

  struct SourceInForce {
    int16_t iSimulation = 0;
    int16_t iComPort = 0;
    int16_t iBoxType = 0;
    int16_t iSensorMode = 0;
    bool bControlUnit = false;
    bool bUsbConnected = false;
  };
  SourceInForce inForce_;
};

// The form, loaded (Form_Load) on first use.
HardwareForm& frmComPort();
bool ComPortFormLoaded();
// Closes its ports and drops it (the program's end; tests between cases).
void UnloadComPortForm();
