/*
 * Turns events of three serial ports into lap, start-button and decoder calls for the race engine.
 * The constructor wires port and timer callbacks to the one form, which frmComPort creates on
 * first use and then loads. First-port events are classified against the live settings, then go to
 * the light-barrier decoder, the input test display or the race. Second-port events become lanes 5
 * to 8, while the USB port's bytes go to a text parser that lives outside the form. Losing a
 * device and getting it back are reported per port, and the destructor unhooks those reports
 * before it closes the ports.
 */
#include "timing/comportform.h"

#include <memory>

#include "core/basic.h"
#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/model.h"
#include "race/trace.h"
#include "timing/hooks.h"
#include "timing/portloss.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"

namespace {

// Owns the single form; null means not loaded, and the next frmComPort call then builds a new one.
std::unique_ptr<HardwareForm> gForm;
// The USB box's link loads the form for its port where nothing has yet.
const bool kUsbPortLoader = (SetUsbBoxPortLoader([] { frmComPort(); }), true);

// Seconds to whole milliseconds: 0.25 gives 250. A value that CLng can't convert gives 0.
int DeadTimeMs() { return basic::CLng(Live().dDeadTime * 1000.0).value_or(0); }

// How the first port's handler reads an event (its classification table).
struct FirstPortEvent {
  // -1 stays for an event that names neither the start button nor a lane.
  int16_t lane = -1;  // 0 the start button
  QString line;
  QString message;
  int16_t mark = 0;  // the lane whose edge this is
};

// Depends on the live box type, so the same line can mean different things: CTS is lane 3 from
// kBox2X2 upwards and the start button below it, where a ring event yields nothing. It changes no
// state; counting and answering happen in the caller.
FirstPortEvent Classify(int event) {
  const SettingsRecord& s = Live();
  FirstPortEvent e;
  const bool box4 = s.iBoxType >= kBox2X2;
  switch (event) {
    case comm::kEvCD: e = {1, QStringLiteral("Eingang DCD:  SPUR1"), {}, 1}; break;
    case comm::kEvDSR: e = {2, QStringLiteral("Eingang DSR:  SPUR2"), {}, 2}; break;
    case comm::kEvCTS:
      if (box4)
        e = {3, QStringLiteral("SPUR 3 "), {}, 3};
      else
        e = {0, QStringLiteral("Eingang CTS:  TASTER"), {}, 0};
      break;
    case comm::kEvRing:
      if (box4) e = {4, QStringLiteral("SPUR 4 "), {}, 4};
      break;
    case comm::kEventBreak:
      // During a detection a break is the box's answer and must not act as a button. Otherwise it
      // is the start button, but just for a kBox2X2 box while iRtsState is 0.
      if (gBoxDetecting)
        e.line = QStringLiteral("Eingang ErrBreak:  BOX 1001");
      else if (s.iBoxType == kBox2X2 && s.iRtsState == 0)
        e.lane = 0;
      break;
    case comm::kEventFrame:
      if (gBoxDetecting) e.line = QStringLiteral("Eingang ErrBreak:  BOX 1001");
      break;
    case comm::kEvReceive: e.line = QStringLiteral("Empfang "); break;
    case comm::kEvSend: e.line = QStringLiteral("Senden"); break;
    case comm::kEvEOF: break;
    case comm::kEventCDTO: e.message = QStringLiteral("Carrier Detect Timeout"); break;
    case comm::kEventCTSTO: e.message = QStringLiteral("CTS Timeout"); break;
    case comm::kEventDCB: e.message = QStringLiteral("Error retrieving DCB"); break;
    case comm::kEventDSRTO: e.message = QStringLiteral("DSR Timeout"); break;
    case comm::kEventOverrun: e.message = QStringLiteral("Overrun Error"); break;
    case comm::kEventRxOver: e.message = QStringLiteral("Receive Buffer Overflow"); break;
    case comm::kEventRxParity: e.message = QStringLiteral("Parity Error"); break;
    case comm::kEventTxFull: e.message = QStringLiteral("Transmit Buffer Full"); break;
    default: e.message = QStringLiteral("Unknown error or event") + QString::number(event); break;
  }
  return e;
}

}  // namespace

HardwareForm::HardwareForm() {
  for (int i = 0; i <= 8; ++i) {
    const auto lane = static_cast<int16_t>(i);
    for (auto* timers : {&TimerLZ, &TimerTotZeit, &TimerBahnStrom, &TimerBahnStromPause}) {
      (*timers)[i].setEnabled(false);
    }
    // Element 0 is switched off like the others but gets no handler, as lanes count from 1.
    if (i == 0) continue;
    TimerLZ[i].setOnTimer([this, lane] { TimerLZ_Timer(lane); });
    TimerTotZeit[i].setOnTimer([this, lane] { TimerTotZeit_Timer(lane); });
    TimerBahnStrom[i].setOnTimer([this, lane] { TimerBahnStrom_Timer(lane); });
    TimerBahnStromPause[i].setOnTimer([this, lane] { TimerBahnStromPause_Timer(lane); });
  }
  MSComm1.setOnComm([this](int event, Ticks stamp) { MSComm1_OnComm(event, stamp); });
  MSComm2.setOnComm([this](int event, Ticks) { MSComm2_OnComm(event); });
  MSComm3.setOnData([](const QByteArray& bytes, Ticks from, Ticks stamp, bool waited) {
    TK_USBAuswerten(bytes, stamp, waited, from);
  });
  // Lets the box code ask whether a lane is in the pause phase of its power stutter. The range is
  // checked before the index, so a lane outside 1..kMaxLanes answers false.
  AttachUsbBoxPort(&MSComm3, [this](int lane) {
    return lane >= 1 && lane <= kMaxLanes && TimerBahnStromPause[static_cast<size_t>(lane)].enabled();
  });

  // A device that went away: the user is told once, the port is looked for again.
  MSComm1.setOnLost([this] { PortLost(LostPort::First, MSComm1.portNumber()); });
  MSComm2.setOnLost([this] { PortLost(LostPort::Second, MSComm2.portNumber()); });
  MSComm3.setOnLost([this] {
    UsbBoxWentAway();  // drops half a message too: it must not run into the first one after
    PortLost(LostPort::UsbBox, MSComm3.portNumber());
  });
  MSComm1.setOnBack([this](bool) { PortBack(LostPort::First, MSComm1.portNumber()); });
  MSComm2.setOnBack([this](bool) { PortBack(LostPort::Second, MSComm2.portNumber()); });
  // With false the port was closed or opened anew on purpose: nothing is sent, but the loss is
  // still ended for the user.
  MSComm3.setOnBack([this](bool reopened) {
    if (reopened) {
      // As at start-up: initialise, then the handshake; its answer sends the box's mode again.
      SendUsbInit();
      RequestUsbHandshake();
    }
    PortBack(LostPort::UsbBox, MSComm3.portNumber());
  });
}

HardwareForm::~HardwareForm() {
  // Detached first, because the box code was given a pointer to MSComm3 and a callback that
  // captures this form.
  AttachUsbBoxPort(nullptr, {});
  for (CommPort* port : {&MSComm1, &MSComm2, &MSComm3}) {
    // Closing a lost port calls its back handler, so the handlers are emptied before the closes
    // below; otherwise they would report from a half-destroyed form.
    port->setOnLost({});
    port->setOnBack({});
  }
  MSComm1.close();
  MSComm2.close();
  MSComm3.close();
  ResetLostPorts();
}

void HardwareForm::Form_Load() {
  FillPortList();
  for (int i = 1; i <= 8; ++i) {
    TimerTotZeit[i].setEnabled(false);
    TimerTotZeit[i].setInterval(DeadTimeMs());
  }
  if (Hooks().ProXEinstellung) Hooks().ProXEinstellung();
  InitLSZ(0);
}

// ---- first port ----------------------------------------------------------------------------

void HardwareForm::MSComm1_OnComm(int event, Ticks stamp) {
  if (bWizardBusy) return;
  SettingsRecord& s = Live();
  const FirstPortEvent e = Classify(event);
  // Counting and the answer flag come before the detection return further down, so a probe sees
  // its events although none reaches the race.
  if (event == comm::kEvRing && gBoxDetecting) ++iRingCount;
  if ((event == comm::kEventBreak || event == comm::kEventFrame) && gBoxDetecting)
    gBoxAnswered = true;

  if (s.bTestMode) {
    MainModel().fra[0] = QStringLiteral("Spur: ") + QString::number(e.lane);
    ModelChanged(ModelPart::Frames, 0);
  }
  if (s.bDebug) {
    DebugLine(TimeOfDayText() + QLatin1Char(':') + QString::number(event) + QLatin1Char(' ') +
              e.message + e.line + QStringLiteral("  "));
  }
  if (gBoxDetecting || s.bStartingUp) return;

  if (e.lane != 0) {
    // Both bounds are exclusive: only sensor modes strictly between the two constants use the
    // decoder. Other modes report the lane directly.
    if (s.iSensorMode > kSensorContacts && s.iSensorMode < kSensorNoCarIds && e.lane >= 1) {
      const int16_t k = e.mark;
      if (k < 1 || k > 4) return;
      if (k >= 3 && !s.tPitStop.bPitStopHardware) return;  // no pit barriers: nothing at all
      LightBarrierRecord& b = gLightBarriers[k];
      // The count stops at INT16_MAX instead of overflowing. It is raised first, so the first edge
      // is stored at index 1; edges beyond kMaxEdgeTimes are counted but their stamps are not
      // kept. The stamp must be in place before LSZSpur runs.
      if (b.iEdgeCount < INT16_MAX) ++b.iEdgeCount;
      if (b.iEdgeCount <= kMaxEdgeTimes) b.aEdgeTimes[b.iEdgeCount] = stamp;
      LSZSpur(k);
      return;
    }
    if (bInputTestActive) {
      if (Hooks().Comport1TestAnzeige) Hooks().Comport1TestAnzeige(e.lane, 0);
    } else {
      RaceEntry().CarEvent(e.lane, 0);
    }
    return;
  }
  // Lane 0, the start button, counts only while the race is neither released nor over.
  if (!s.bRaceReleased && !s.bRaceOver) RaceEntry().CmdF_Click(0);
}

// ---- second port ---------------------------------------------------------------------------

void HardwareForm::MSComm2_OnComm(int event) {
  // In this mode the port's lines switch track power, so its input events are not laps.
  if (Live().iComPort2Mode == kPort2PowerLines) return;
  int16_t lane = -1;
  switch (event) {
    case comm::kEvCD: lane = 5; break;
    case comm::kEvDSR: lane = 6; break;
    case comm::kEvCTS: lane = 7; break;
    case comm::kEvRing: lane = 8; break;
    default: break;
  }
  if (bInputTestActive) {
    if (Hooks().Comport2TestAnzeige) Hooks().Comport2TestAnzeige(lane);
  } else {
    RaceEntry().CarEvent(lane, 0);
  }
}

// ---- opening the ports ---------------------------------------------------------------------

QString HardwareForm::TalmekoBoxComportFestlegen(int16_t iComport) {
  // Both possible users of the port are closed first, since open refuses a port that is already
  // open. A missing port clears the number and the control-unit flag in the record and returns
  // before the settings file is written. Other failures, such as 8005 for a busy port, are logged
  // and shown but still return an empty string, because the number itself was accepted.
  SettingsRecord& s = Live();
  if (CuPort().PortOpen()) CuPort().ClosePort();
  if (MSComm1.isOpen()) MSComm1.close();
  const long error = MSComm1.open(iComport);
  // The setting outlives a failed open: the port object keeps it and applies it at the next
  // successful one.
  if (bVisible) MSComm1.setDTREnable(true);
  const QString failed =
      QString::number(iComport) + QStringLiteral(" : ") + Msg(MSG_PORT_INIT_FAILED);
  if (error == err::kInvalidPortNumber) {
    MsgBox(failed, vb::OKOnly);
    s.iComPort = 0;
    s.bControlUnit = false;
    return QStringLiteral("nicht vorhanden");
  }
  WriteIni(ini::kSet, ini::kComPort, QString::number(s.iComPort));
  if (error != 0) {
    // The number stays (the port exists), but the user learns that it gives no laps now.
    WriteLogFile(QStringLiteral("TalmekoBoxComportFestlegen"), error, false);
    MsgBox(failed, vb::OKOnly);
  }
  return QString();
}

// The lines are set while the port is closed, so they take effect as part of the open. Modes 1 and
// 2 raise DTR and drop RTS, mode 3 drops both, and another mode leaves the earlier settings in
// force.
bool HardwareForm::InitComport(int16_t iPort, int16_t iModus) {
  if (MSComm2.isOpen()) MSComm2.close();
  if (iModus == 1 || iModus == 2) {
    MSComm2.setDTREnable(true);
    MSComm2.setRTSEnable(false);
  } else if (iModus == 3) {
    MSComm2.setDTREnable(false);
    MSComm2.setRTSEnable(false);
  }
  return MSComm2.open(iPort) == 0;
}

void HardwareForm::SetRtsEnable(bool bOn) { MSComm1.setRTSEnable(bOn); }

// Takes what already has a stamp, waiting up to about 50 ms for a piece in the reader's hands;
// bytes still unread on the line are left there.
void HardwareForm::TakeInArrived() { MSComm3.takeInStamped(); }

bool HardwareForm::HoldsLapsBefore(Ticks tEnd) { return UsbHoldsCrossingsBefore(tEnd); }

// The order matters: parsing the stamped bytes can add crossings to those held, and the second
// call then hands these on too. Held crossings are handed on even when the port is closed.
void HardwareForm::TakeInHeldLaps() {
  if (MSComm3.isOpen()) MSComm3.takeInStamped();
  HandOnHeldUsbCrossings();
}

// The leading :: picks the free function of the USB box; without it these methods would call
// themselves without end.
void HardwareForm::SetUsbOutput(int16_t iOutput, bool bActive) { ::SetUsbOutput(iOutput, bActive); }
void HardwareForm::UsbAllLanesOff() { ::UsbAllLanesOff(); }
void HardwareForm::UsbAllLanesOn() { ::UsbAllLanesOn(); }
void HardwareForm::ResetUsbStartLamps() { ::ResetUsbStartLamps(); }
void HardwareForm::SetUsbGoLamp(bool bOn) { ::SetUsbGoLamp(bOn); }
void HardwareForm::SetUsbPauseLamp(bool bOn) { ::SetUsbPauseLamp(bOn); }

// ---- the form ------------------------------------------------------------------------------

HardwareForm& frmComPort() {
  // The pointer is set before Form_Load runs, so a hook that calls frmComPort during loading gets
  // this form instead of building a second one.
  if (!gForm) {
    gForm = std::make_unique<HardwareForm>();
    gForm->Form_Load();
  }
  return *gForm;
}

bool ComPortFormLoaded() { return gForm != nullptr; }

void UnloadComPortForm() {
  // The form goes first: its destructor closes the ports, so no further bytes from them reach the
  // parser once it is reset. The detection flags live outside the form and would otherwise carry
  // over to the next one.
  gForm.reset();
  ResetUsbParser();
  AwaitLateUsbHandshake(false);
  gBoxDetecting = false;
  gBoxAnswered = false;
}
