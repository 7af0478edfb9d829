// Laps whose crossing is judged later (the USB box's contact rule): the lap counts and shows at
// once; the lane's best lap, the track record and its message, and the race's decision wait for
// the verdict, and a lap whose crossing turns out a stuck contact's counts untimed.
#include <gtest/gtest.h>

#include "race/carevent.h"
#include "race/laplog.h"
#include "race/lapverdict.h"
#include "race/model.h"
#include "tests/race/racetest.h"

namespace {

class LapVerdictTest : public RaceTest {
 protected:
  // Lane 1 crosses `seconds` after its lap start, provisional; returns the crossing.
  Ticks awaiting(double seconds) {
    const Ticks at = lane(1).dLapStart + SecondsToTicks(seconds);
    time->advance(at - now());
    CarEventAwaitingVerdict(1, at, 0, true);
    return at;
  }
  const LapLogEntry& lastLogged() { return LapLog().back(); }
};

TEST_F(LapVerdictTest, ALapShowsAtOnceAndItsRecordsWaitForTheVerdict) {
  struct Case {
    const char* what;
    bool stands;
    double best;         // the lane's best lap after the verdict
    double trackRecord;  // after it
    QString message;     // the message label after it
    bool timed;          // the lap as the log keeps it
  };
  const Case cases[] = {
      {"it stands: a best lap and a track record", true, 9.0, 9.0,
       QStringLiteral("STRECKENREKORD von Anna"), true},
      {"a stuck contact's: untimed, no record", false, 1e33, 10.0, QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUpRace(2);
    s().dTrackRecord = 10.0;
    startAndRelease();
    cross(1);
    MainModel().lbl0.sCaption.clear();
    sound->played.clear();
    const size_t drawn = fakes.screen.inGrid.size();
    const Ticks at = awaiting(9.0);
    // On the grid at once, with its time.
    EXPECT_EQ(lane(1).iLaps, 1);
    ASSERT_EQ(fakes.screen.inGrid.size(), drawn + 1);
    EXPECT_DOUBLE_EQ(fakes.screen.inGrid.back().lap, 9.0);
    // Nothing a stuck contact could falsify yet.
    EXPECT_EQ(lane(1).dBestLap, 1e33);
    EXPECT_DOUBLE_EQ(s().dTrackRecord, 10.0);
    EXPECT_EQ(MainModel().lbl0.sCaption, QString());
    EXPECT_EQ(sound->played, QStringList{});

    LapVerdict(1, at, 0, c.stands);
    EXPECT_EQ(lane(1).dBestLap, c.best);
    EXPECT_DOUBLE_EQ(s().dTrackRecord, c.trackRecord);
    EXPECT_EQ(MainModel().lbl0.sCaption, c.message);
    EXPECT_EQ(sound->played, QStringList{c.stands ? sounds::kTrackRecord : sounds::Lane(1)});
    EXPECT_EQ(lastLogged().bTimed, c.timed);
    EXPECT_EQ(lane(1).iLaps, 1);  // a lap either way
  }
}

// The lap that reaches a lap race's laps finishes its lane only with its verdict, and the lane
// counts nothing more meanwhile.
TEST_F(LapVerdictTest, TheLastLapFinishesItsLaneWithItsVerdict) {
  setUpRace(2, 2);
  startAndRelease();
  cross(1);
  cross(2);
  lap(1, 5.0);
  const Ticks last = awaiting(5.0);
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_FALSE(lane(1).bFinished);
  const Ticks after = last + SecondsToTicks(4.0);
  time->advance(after - now());
  CarEventAwaitingVerdict(1, after, 0, true);
  EXPECT_EQ(lane(1).iLaps, 2);
  LapVerdict(1, last, 0, true);
  EXPECT_TRUE(lane(1).bFinished);
  EXPECT_EQ(lane(1).iPlace, 1);
}

}  // namespace
