/*
 * Prepares a race whose lap reports are collected in laps, and builds the text frames that tests
 * feed to the receiver one character at a time. The frame builders all finish through checked(),
 * so their check characters match the receiver's own calculation.
 */
#include "tests/controlunit/cutest.h"

#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"

namespace {
const bool kRegistered = (RegisterTestReset(&ResetControlUnitLink), true);
}  // namespace

void CuTest::SetUp() {
  (void)kRegistered;
  RaceTest::SetUp();
  SetUpLaneRace(8, 50);
  SettingsRecord& st = s();
  UseSound(st.iSoundStartLamp, 1, cusound::kStartLamp);
  UseSound(st.iSoundFalseStart, 2, cusound::kFalseStart);
  UseSound(st.iSoundRefuel, 3, cusound::kRefuel);
  UseSound(st.iSoundStart, 4, cusound::kStart);
  for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].dTankPercent = 100;
  SetCuLapListener([this](int16_t car) { laps.push_back(car); });
}

void CuTest::TearDown() {
  // The listener captures this fixture, so it must not outlive it.
  SetCuLapListener(nullptr);
  TalmekoTest::TearDown();
}

void CuTest::feed(const QString& chars) {
  for (QChar c : chars) DRZ_Receive(c);
}

QString CuTest::checked(const QString& text) {
  // The check is computed with a space standing in the check character's place.
  return text + CuCheckCharacter(text + QLatin1Char(' '));
}

QString CuTest::status(const QString& fuel, QChar light, QChar mode, int serial) {
  return checked(QStringLiteral("?:") + fuel.leftJustified(6, QLatin1Char('?')) +
                 QStringLiteral("00") + light + mode +
                 QString::number(serial % 1000).rightJustified(3, QLatin1Char('0')));
}

QString CuTest::lap(QChar car, const QString& timer, QChar crossed) {
  return checked(QStringLiteral("?") + car + timer + crossed);
}

QString CuTest::stamp(int64_t ms) {
  QString text;
  // Highest byte first, but the low half of each byte before its high half: 1000 ms is 0x3E8 and
  // gives "0000308>".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<int>((ms >> shift) & 0xFF);
    text += QChar(static_cast<char16_t>('0' + (byte & 0xF)));
    text += QChar(static_cast<char16_t>('0' + (byte >> 4)));
  }
  return text;
}
