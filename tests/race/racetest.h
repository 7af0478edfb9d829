#pragma once
// Fixture for race-engine tests: recording fakes in every service, a sound file per event,
// drivers on the lanes, and helpers that start and release a race as Start does.
#include <QString>

#include "core/clock.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "tests/race/fakes.h"
#include "testsupport.h"

// The engine as every fixture that runs it starts: message texts and grid layouts, and the
// engine reset before each test.
void PrepareRaceEngine();
// A lap race of `laps` laps on `lanes` lanes with drivers "Anna", "Ben", "Cleo", ... and a
// dead time of 1 s, scale 32, `trackLength` m of track, no track record; the multi-lane grid.
// Fixtures above the engine start from this one.
void SetUpLaneRace(int lanes, int laps, double trackLength = 10);
// Sound on, and the event's sound number `number` plays `file`.
void UseSound(int16_t& event, int number, const QString& file);

class RaceTest : public TalmekoTest {
 protected:
  void SetUp() override;

  // SetUpLaneRace() and a sound file per event.
  void setUpRace(int lanes, int laps = 10);
  // The lanes reset as Start resets them, the race armed, no lamps yet.
  void start();
  // The release: every lane's lap starts now, its last contact a dead time earlier.
  void release();
  // start() and release() together.
  void startAndRelease() {
    start();
    release();
  }
  // Moves virtual time on by the given seconds (exactly, in ticks), then the lane crosses.
  void crossAfter(double seconds, int lane, int contact = 0);
  // The lane crosses now.
  void cross(int lane, int contact = 0);
  // Every lane in use crosses once.
  void firstCrossings();
  // The lane completes a lap of the given seconds, counted from its lap start; laps must be
  // driven in time order.
  void lap(int laneNumber, double seconds);

  LaneRecord& lane(int i) { return gLanes[i]; }
  SettingsRecord& s() { return Live(); }
  Ticks now() const { return GetExactSeconds(); }

  fake::Services fakes;
  Ticks releasedAt = 0;
};

// Sound files that the fixture gives the events.
namespace sounds {
inline const QString kRaceEnd = QStringLiteral("ziel.wav");
inline const QString kLastLap = QStringLiteral("letzte.wav");
inline const QString kFalseStart = QStringLiteral("fruehstart.wav");
inline const QString kTrackRecord = QStringLiteral("rekord.wav");
inline const QString kBestLap = QStringLiteral("bestzeit.wav");
inline QString Lane(int lane) { return QStringLiteral("spur%1.wav").arg(lane); }
}  // namespace sounds
