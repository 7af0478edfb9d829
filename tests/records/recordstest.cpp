#include "tests/records/recordstest.h"

#include <QDir>
#include <QFile>

#include "core/cp1252.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/screenlayout.h"
#include "core/settingsfile.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/state.h"
#include "records/ranking.h"

namespace {
const bool kRegistered = (RegisterTestReset(&ResetRaceEngine), RegisterTestReset(&ResetRecords), true);
}  // namespace

void RecordsTest::SetUp() {
  (void)kRegistered;
  TalmekoTest::SetUp();
  InitMessageTexts();
  InitGridLayouts();
  InitSettingsDefaults();
  fakes.plug();
  SetRecords(&records);
}

void RecordsTest::setUpRace(int lanes, int laps) {
  SettingsRecord& st = s();
  st.iLaneCount = static_cast<int16_t>(lanes);
  st.iRaceLaps = static_cast<int16_t>(laps);
  st.iRaceType = 0;
  st.iDisplayType = 1;
  st.dDeadTime = 1.0;
  st.iScale = 32;
  st.dTrackLength = 5.8;
  st.dTrackRecord = kNoRecord;
  st.dNoRecord = kNoRecord;
  st.sTimeFormat = QStringLiteral("###0.000");
  st.sDecimalSeparator = QStringLiteral(",");
  st.lStartDelayMax = 2;
  static const char* const kNames[9] = {"", "Anna", "Ben", "Cleo", "Dirk", "Eva", "Finn", "Gabi", "Hugo"};
  for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].sDriverName = QString::fromUtf8(kNames[i]);
}

void RecordsTest::startRace() {
  ScriptRandom({0.0});
  CmdF_Click(0);
  time->advanceMs(5 * 999 + 1000);
  ASSERT_TRUE(s().bRaceReleased);
  s().dtRaceStart = kRaceStart;
}

void RecordsTest::lap(int laneNumber, double seconds) {
  const Ticks due = lane(laneNumber).dLapStart + SecondsToTicks(seconds);
  ASSERT_GE(due, GetExactSeconds()) << "laps must be driven in time order";
  time->advance(due - GetExactSeconds());
  cross(laneNumber);
}

void RecordsTest::cross(int laneNumber) { CarEvent(static_cast<int16_t>(laneNumber), 0); }

QString RecordsTest::dataFile(const QString& name) const { return QDir(dataFolder()).filePath(name); }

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
