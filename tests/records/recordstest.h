#pragma once
// Fixture for the records tests: a data folder, the settings defaults start-up sets, the race
// engine with recording fakes in every service but the records, which are the real ones, and
// helpers that drive a race through the real Start, lap events and stop.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "records/service.h"
#include "tests/race/racetest.h"

class RecordsTest : public RaceTest {
 protected:
  void SetUp() override;

  // A race on `lanes` lanes with drivers "Anna", "Ben", "Cleo", ..., a dead time of 1 s,
  // scale 32 and 5.8 m of track.
  void setUpRace(int lanes, int laps = 2);
  // Start pressed, the lamps and the release; the race's start time is then kRaceStart.
  void startRace();

  // The bytes of a file of the data folder ("" when missing).
  QByteArray fileBytes(const QString& name) const;
  QString dataFile(const QString& name) const;
  // The lines of the error log.
  QStringList errorLog() const;

  static inline const QDateTime kRaceStart{QDate(2026, 12, 13), QTime(7, 20, 5)};
  static inline const QString kRaceDate = QStringLiteral("13.12.2026 07:20:05");

  RecordsService records;
};
