// The lap inputs' decoders: the USB box's messages, the TCP lap text, the control unit's
// frames and its number texts, the light barriers' edge timings.
#include <algorithm>

#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"
#include "core/clock.h"
#include "core/cp1252.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "fuzz/fuzztarget.h"
#include "race/model.h"
#include "race/state.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/seriallines.h"
#include "timing/usbbox.h"
#include "timing/winsock.h"

namespace {

// The engine's entries as recorders that check what the inputs hand over.
void CheckingEntries(int* laps) {
  RaceEntry().CarEvent = [laps](int16_t lane, int16_t) {
    FuzzCheck(lane >= 1 && lane <= 8, "lap event outside lanes 1 to 8", QString::number(lane));
    ++*laps;
  };
  RaceEntry().CarEventAt = [](int16_t lane, Ticks, int16_t k, bool) {
    RaceEntry().CarEvent(lane, k);
  };
  RaceEntry().CmdF_Click = [](int16_t) {};
  RaceEntry().RennenStopp = [](bool) {};
  RaceEntry().PauseStart = [] {};
  RaceEntry().PauseStopp = [] {};
}

}  // namespace

// Input: the first byte picks the mode and the test page, the rest is what the box sends.
void FuzzUsbBox(const QByteArray& data) {
  if (data.isEmpty()) return;
  int laps = 0;
  CheckingEntries(&laps);
  // A half message of a port closed before: the reset drops it, so it completes no frame here.
  TK_USBAuswerten("1A");
  ResetUsbParser();
  const auto pick = static_cast<unsigned char>(data[0]);
  gUsbBox[1].iMode = static_cast<int16_t>(pick % 5);
  gUsbBox[1].bIOTest = (pick & 0x80) != 0;
  Hooks().IOTESTTK_USB = [](int16_t n, int16_t) {
    FuzzCheck(n >= 1 && n <= 8, "usb: test frame outside lanes 1 to 8", QString::number(n));
  };
  // Split where the first byte says, as a port delivers in pieces.
  const QByteArray body = data.mid(1);
  const qsizetype cut = body.isEmpty() ? 0 : (pick * 7) % (body.size() + 1);
  TK_USBAuswerten(body.left(cut));
  TK_USBAuswerten(body.mid(cut));
  // A lap is a whole line of its own: two characters and the carriage return.
  const qsizetype lapsMax = std::min(body.size() / 3, body.count('\r'));
  FuzzCheck(laps <= lapsMax, "usb: more laps than frames");
  gUsbBox[1].bIOTest = false;
  ResetUsbParser();
  Hooks().IOTESTTK_USB = nullptr;
}

// Input: one message as the network sends it.
void FuzzTcpLap(const QByteArray& data) {
  int laps = 0;
  CheckingEntries(&laps);
  WinsockInput::Message(data.left(WinsockInput::kMaxMessageBytes), 0);
  FuzzCheck(laps <= 1, "tcp: more than one lap per message");
  FuzzCheck(MainModel().fra[0].size() <= WinsockInput::kMaxCaption, "tcp: caption too long",
            MainModel().fra[0]);
}

// Input: the characters the control unit sends.
void FuzzCuFrames(const QByteArray& data) {
  ResetRaceEngine();
  const QString text = cp1252::Decode(data);
  for (QChar c : text) DRZ_Receive(c);
}

// Input: bases on the first line ("a b"), the number text after it.
void FuzzCuNumbers(const QByteArray& data) {
  QByteArray rest;
  const QStringList f = FuzzFields(data, 1, &rest);
  const QString value = cp1252::Decode(rest.left(64));
  (void)BinToLong(value);
  const QStringList bases = f[0].split(QLatin1Char(' '));
  const int from = bases.value(0).toInt();
  const int to = bases.value(1).toInt();
  const QString converted = ConvertBase(value, from, to);
  if (converted != QStringLiteral("Error")) {
    const QString back = ConvertBase(converted, to, from);
    FuzzCheck(back != QStringLiteral("Error"), "cu: converted number does not convert back",
              value + QLatin1Char('|') + converted);
  }
  const int32_t n = static_cast<int32_t>(qHash(rest));
  FuzzCheck(BinToLong(LongToBin(n & 0xFFFF)) == (n & 0xFFFF), "cu: bits do not round-trip",
            QString::number(n & 0xFFFF));
}

// Input: the four cars' pulse counts, a byte of modes and one of timings, then pairs of (input
// line, ms until its edge). The edges go through the first port's handler on virtual time.
void FuzzLightBarrier(const QByteArray& data) {
  if (data.size() < 6) return;
  auto* time = dynamic_cast<VirtualTime*>(&CurrentTimeBackend());
  if (!time) return;
  const auto u = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
  SettingsRecord& s = Live();
  s.bStartingUp = false;
  s.iLaneCount = 4;
  s.iSensorMode = (u(4) & 0x40) ? 1 : 2;
  s.iBoxType = (u(4) & 1) ? 4 : 2;
  s.tPitStop.bPitStopHardware = (u(4) & 2) != 0;
  s.bDebug = (u(4) & 0x80) != 0;
  s.iHoleCountTimeout = static_cast<int16_t>(1 + u(5) % 200);
  s.dHoleMin31Time = (1 + u(5) % 7) / 2.0;
  s.dDeadTime = (1 + (u(5) >> 4)) / 8.0;  // the dead-time timer must be able to end noise
  for (int k = 1; k <= 4; ++k) {
    const int c = u(k - 1);
    gLightBarriers[0].aPulseCounts[k] = static_cast<int16_t>(c < 200 ? 1 + c % 40 : c * 100);
  }
  int events = 0;
  RaceEntry().CarEvent = [&events](int16_t car, int16_t barrier) {
    // A line without a lane (ring below box type 4) is passed on as lane -1, contact 0.
    if (barrier == 0) {
      FuzzCheck(car == -1, "light barrier: a lane line bypassed the decoder", QString::number(car));
      return;
    }
    FuzzCheck(car >= 0 && car <= 4, "light barrier: car outside 0 to 4", QString::number(car));
    FuzzCheck(barrier >= 1 && barrier <= 4, "light barrier: barrier outside 1 to 4",
              QString::number(barrier));
    ++events;
  };
  RaceEntry().CmdF_Click = [](int16_t) {};
  HardwareForm& form = frmComPort();
  form.bInputTestActive = false;
  form.bWizardBusy = false;
  form.InitLSZ(0);
  static constexpr int kLines[4] = {comm::kEvCD, comm::kEvDSR, comm::kEvCTS, comm::kEvRing};
  int edges = 0;
  for (qsizetype i = 6; i + 1 < data.size(); i += 2) {
    time->advanceMs(u(i + 1) % 128);
    form.MSComm1_OnComm(kLines[u(i) % 4], GetExactSeconds());
    ++edges;
  }
  // After a long silence every passage has ended and no timer is left.
  time->advanceMs(200000);
  FuzzCheck(events <= edges, "light barrier: more cars than edges");
  if (s.iSensorMode == 2) {
    for (int L = 1; L <= 4; ++L) {
      FuzzCheck(gLightBarriers[L].iEdgeCount == 0, "light barrier: a passage never ended",
                QString::number(L));
      FuzzCheck(!form.TimerLZ[L].running() && !form.TimerTotZeit[L].enabled(),
                "light barrier: a timer left running", QString::number(L));
    }
  }
  form.InitLSZ(0);
  RaceEntry().CarEvent = [](int16_t, int16_t) {};
}
