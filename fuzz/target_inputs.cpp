// The lap inputs' decoders: the USB box's messages, the TCP lap text, the control unit's
// frames and its number texts.
#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"
#include "core/cp1252.h"
#include "core/hardware.h"
#include "fuzz/fuzztarget.h"
#include "race/model.h"
#include "race/state.h"
#include "timing/hooks.h"
#include "timing/usbbox.h"
#include "timing/winsock.h"

namespace {

// The engine's entries as recorders that check what the inputs hand over.
void CheckingEntries(int* laps) {
  RaceEntry().CarEvent = [laps](int16_t lane, int16_t) {
    FuzzCheck(lane >= 1 && lane <= 8, "lap event outside lanes 1 to 8", QString::number(lane));
    ++*laps;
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
  const qsizetype lapsMax = body.size() / 2;  // a lap frame has at least two characters
  FuzzCheck(laps <= lapsMax, "usb: more laps than frames");
  gUsbBox[1].bIOTest = false;
  ResetUsbParser();
  Hooks().IOTESTTK_USB = nullptr;
}

// Input: one message as the network sends it.
void FuzzTcpLap(const QByteArray& data) {
  int laps = 0;
  CheckingEntries(&laps);
  WinsockInput::Message(data.left(WinsockInput::kMaxMessageBytes));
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
