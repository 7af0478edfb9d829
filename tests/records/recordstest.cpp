/*
 * Completes the records fixture: settings defaults and the real record service first, then a
 * configured race, then a start driven to its release by advancing the test clock, plus readers
 * for files below the data folder.
 */
#include "tests/records/recordstest.h"

#include <QDir>
#include <QFile>

#include "core/cp1252.h"
#include "core/random.h"
#include "core/settingsfile.h"
#include "race/buttons.h"
#include "records/ranking.h"

namespace {
const bool kRegistered = (RegisterTestReset(&ResetRecords), true);
}  // namespace

void RecordsTest::SetUp() {
  (void)kRegistered;
  RaceTest::SetUp();
  InitSettingsDefaults();
  SetRecords(&records);
}

void RecordsTest::setUpRace(int lanes, int laps) {
  SetUpLaneRace(lanes, laps, 5.8);
  SettingsRecord& st = s();
  st.dNoRecord = kNoRecord;
  st.sTimeFormat = QStringLiteral("###0.000");
  st.sDecimalSeparator = QStringLiteral(",");
  st.lStartDelayMax = 2;
}

void RecordsTest::startRace() {
  ScriptRandom({0.0});
  CmdF_Click(0);
  time->advanceMs(5 * 999 + 1000);
  // A failed ASSERT returns from this helper only, so the calling test would carry on with a race
  // that has no fixed start time.
  ASSERT_TRUE(s().bRaceReleased);
  s().dtRaceStart = kRaceStart;
}

QString RecordsTest::dataFile(const QString& name) const {
  return QDir(dataFolder()).filePath(name);
}

QByteArray RecordsTest::fileBytes(const QString& name) const {
  QFile f(dataFile(name));
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

QStringList RecordsTest::errorLog() const {
  QStringList lines;
  cp1252::ReadLines(dataFile(QStringLiteral("talmeko-error.txt")), &lines);
  return lines;
}
