/*
 * Prepares a two-lane race, a settings file path in the temporary folder and a recording host for
 * the options tests. The tests take a snapshot from defaults(), change single boxes, apply it and
 * compare the live settings or the file's bytes.
 */
#include "tests/options/optionstest.h"

#include "core/basic.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/state.h"

void OptionsTest::SetUp() {
  RaceTest::SetUp();
  setUpRace(2);
  InitIniNameTables();
  SettingsRecord& st = s();
  st.sIniFile = tempPath(QStringLiteral("talmeko.ini"));
  st.dNoRecord = kNoRecord;
  st.dTrackLength = 5.8;
  st.dTrackRecord = 4.2;
  st.sTrackRecordHolder = QStringLiteral("Anna");
  gReporterOn = false;
  gReporterCharacterFile = QStringLiteral("merlin.acs");
  SetOptionsHost(&host);
}

void OptionsTest::TearDown() {
  // The host is a member of the fixture, so the global pointer must be cleared before the fixture
  // is destroyed.
  SetOptionsHost(nullptr);
  RaceTest::TearDown();
}

QByteArray OptionsTest::iniBytes() const {
  QFile f(Live().sIniFile);
  // A missing file reads as empty, so isEmpty() also means that nothing was saved.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

void OptionsTest::writeIni(const QByteArray& bytes) const {
  QFile f(Live().sIniFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

OptionsSnapshot OptionsTest::defaults() const {
  const SettingsRecord& st = Live();
  const auto& tp = st.tTrackPower;
  const auto& pit = st.tPitStop;
  using basic::NumToText;
  OptionsSnapshot o;
  o.txt[0] = QString::number(st.iScale);
  o.txt[1] = QString::number(st.iRaceLaps);
  o.txt[2] = NumToText(st.dTrackLength);
  // A fixed text, not the live race time: applied as it is, it sets 600 seconds.
  o.txt[5] = QStringLiteral("10");
  o.txt[7] = NumToText(st.dDeadTime);
  o.txt[8] = QStringLiteral("2");
  o.txt[9] = o.txt[10] = o.txt[11] = o.txt[12] = o.txt[16] = QStringLiteral("10");
  o.txt[13] = o.txt[14] = QStringLiteral("5");
  o.txt[15] = QStringLiteral("2");
  o.txt[17] = QStringLiteral("1");
  o.txt[18] = QStringLiteral("300");
  o.txt[19] = QStringLiteral("380");
  o.txt[20] = QStringLiteral("1");
  (void)tp;
  (void)pit;
  o.sAgentText = gReporterCharacterFile;
  return o;
}
