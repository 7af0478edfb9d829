// Laps driven on an empty tank or burst tyres, crossing by crossing through the lap event and
// the pit contacts: the lap taken is always the one driven so, never one driven with fuel and
// whole tyres, and no such lap is a best lap, the race's best lap or the track record, while
// the race runs, at its end, at an abort or at a stop.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/basic.h"
#include "core/hardware.h"
#include "race/carevent.h"
#include "race/laplog.h"
#include "race/stop.h"
#include "tests/race/pittest.h"

namespace {

struct Case {
  const char* name;
  bool pitEndBeforeLine;  // for light barriers on a pit lane: "barriers" in the name
  bool tyres;  // the tyre model instead of the fuel model
  // Lane 1's steps: a number is a lap of that many seconds; "pit" a pass of its pit-end sensor
  // 0.3 s later, "stand" one after standing 6 s (served to a full tank); "empty" and "burst"
  // set the tank empty or the tyres burst now; "end" lets lane 2 finish the race, "abort"
  // aborts it (Yes to the question), "stop" stops it without a question. With light barriers
  // on a pit lane "in" is its entry 0.3 s later, "out" its exit 6 s after that.
  std::vector<const char*> steps;
  // Lane 1's laps as logged: "lap number:seconds", with the reason of a lap that does not count.
  QStringList laps;
  double record;  // the track record after it all (10 by "Alt" stands unless Anna beat it)
};

// A tank lasts two laps at the reference pace of 10 s: a lap of 9 s or less empties a half
// tank, one of 10 s or more leaves some. Each crossing charges the lap before it.
const Case kCases[] = {
    {"emptied within a lap: the lap that empties it is taken",
     true, false, {"10", "9", "8", "11"},
     {"1:10", "2:9", "3:8 Tank leer", "3:11 Tank leer"}, 9},
    {"empty before a lap: each lap driven on it is taken, the fastest too",
     true, false, {"10", "empty", "12", "7.5", "11"},
     {"1:10", "2:12 Tank leer", "2:7.5 Tank leer", "2:11 Tank leer"}, 10},
    {"refilled by a stop: the lap with the stop and the laps after it count",
     true, false, {"10", "9", "8", "pit", "15", "9.5", "8.5"},
     {"1:10", "2:9", "3:8 Tank leer", "3:15", "4:9.5", "5:8.5"}, 8.5},
    {"a stop that ends before its first drop of fuel refills nothing",
     true, false, {"10", "empty", "pit", "2.5", "8"},
     {"1:10", "2:2.5 Tank leer", "2:8 Tank leer"}, 10},
    {"burst tyres that a stop leaves burst",
     true, true, {"10", "burst", "pit", "2.5", "3", "pit", "20", "9"},
     {"1:10", "2:2.5 Reifen geplatzt", "2:3 Reifen geplatzt", "2:20", "3:9"}, 9},
    {"tyres burst before a lap: that lap is taken",
     true, true, {"10", "10", "burst", "7", "12"},
     {"1:10", "2:10", "3:7 Reifen geplatzt", "3:12 Reifen geplatzt"}, 10},
    {"the race ends right after a lap driven empty",
     true, false, {"10", "empty", "7", "end"},
     {"1:10", "2:7 Tank leer"}, 10},
    {"the race is aborted right after a lap driven empty",
     true, false, {"10", "empty", "7", "abort"},
     {"1:10", "2:7 Tank leer"}, 10},
    {"the race is stopped without a question right after a lap driven empty",
     true, true, {"10", "burst", "7", "stop"},
     {"1:10", "2:7 Reifen geplatzt"}, 10},
    // Pit-end sensors after the line: the pass just after a crossing charges the lap that
    // crossing ended, and an empty tank strikes the lap the car is on.
    {"sensors after the line: the lap after the pass that empties the tank is taken",
     false, false, {"10", "pit", "9", "pit", "8", "pit", "11"},
     {"1:10", "2:9", "3:8 Tank leer", "3:11 Tank leer"}, 9},
    {"sensors after the line: the race ends before the struck lap ends",
     false, false, {"10", "pit", "8", "pit", "end"},
     {"1:10", "2:8"}, 8},
    {"sensors after the line: a stop refills, the lap after it counts",
     false, false, {"10", "pit", "9", "pit", "8", "stand", "12"},
     {"1:10", "2:9", "3:8 Tank leer", "3:12"}, 9},
    // Light barriers on the line and the pit lane: every line crossing charges the lap before it.
    {"barriers: the lap that empties the tank is taken, the fast one after it too",
     true, false, {"10", "9", "8", "7.5"},
     {"1:10", "2:9", "3:8 Tank leer", "3:7.5 Tank leer"}, 9},
    {"barriers: a stop in the pit lane refills, the laps after it count",
     true, false, {"10", "9", "8", "in", "out", "15", "9.5"},
     {"1:10", "2:9", "3:8 Tank leer", "3:15", "4:9.5"}, 9},
};

class DrivenEmptyTest : public PitTest {
 protected:
  void setUpCase(const Case& c, int lanes, int display) {
    setUpPits(lanes, display, 20);
    SettingsRecord& st = s();
    st.iBoxType = kBox2X2;
    st.iSensorMode = kSensorContacts;
    st.dTrackRecord = 10;
    st.sTrackRecordHolder = "Alt";
    st.bEndAtFirstFinish = true;
    PitStopSettingsRecord& p = st.tPitStop;
    barriers_ = QString::fromLatin1(c.name).startsWith("barriers");
    st.bPitLaneSensors = barriers_;
    p.bPitEndBeforeLine = c.pitEndBeforeLine;
    p.bRefuel = !c.tyres;
    p.bTyreChange = c.tyres;
    p.lPitStopCount = 10;  // two laps a tank, two laps a set of tyres
    ASSERT_EQ(EventKind(), barriers_ ? PitEventKind::PitLaneBarriers : PitEventKind::OwnInputs);
    ClearLapLog();
    startPits();
    release();
    firstCrossings();
  }
  // Lane 1's pit-end sensor: the input after the lanes' own.
  int pitInput() const { return LaneCount() + 1; }

  void step(const QString& what) {
    bool isLap = false;
    const double seconds = what.toDouble(&isLap);
    const QStringList soundsBefore = sound->played;
    const size_t logBefore = LapLog().size();
    fakes.log.clear();
    if (isLap && barriers_) {
      // The finish-line barrier.
      time->advance(lane(1).dLapStart + SecondsToTicks(seconds) - now());
      cross(1, 1);
    } else if (isLap) {
      lap(1, seconds);
    } else if (what == "in") {
      crossAfter(0.3, 1, 3);
    } else if (what == "out") {
      crossAfter(6.0, 1, 4);
    } else if (what == "pit") {
      crossAfter(0.3, pitInput());
    } else if (what == "stand") {
      crossAfter(6.0, pitInput());
    } else if (what == "empty") {
      lane(1).dTankPercent = 0;
      widgets(1).BSProBar = 0;
    } else if (what == "burst") {
      lane(1).dTyrePercent = 0;
      lane(1).dTyreWear = 300;
    } else if (what == "end") {
      // Lane 2's last lap, long past lane 1's.
      lane(2).iLaps = static_cast<int16_t>(s().iRaceLaps - 1);
      lap(2, TicksToSeconds(now() - lane(2).dLapStart) + 0.5);
      ASSERT_FALSE(s().bRaceReleased) << "the race is over";
    } else if (what == "abort") {
      prompts->answer(vb::Yes);
      RennenStopp();
      ASSERT_FALSE(s().bRaceReleased);
    } else if (what == "stop") {
      RennenStopp(true);
    }
    // A lap that does not count is announced as nothing, and the pit display says why (with
    // the sensors after the line the crossing shows the pit entry's question instead).
    for (size_t i = logBefore; i < LapLog().size(); ++i) {
      if (Counts(LapLog()[i])) continue;
      const bool tank = LapLog()[i].kind == LapKind::TankEmpty;
      if (s().iDisplayType == 1) {
        EXPECT_EQ((tank ? tankCell(1) : tyreCell(1)).sText, "0") << what.toStdString();
      } else if (s().tPitStop.bPitEndBeforeLine) {
        EXPECT_TRUE((tank ? widgets(1).fraBOXSTOP : widgets(1).fraReifen)
                        .sCaption.startsWith("STRAFRUNDE"))
            << what.toStdString();
      }
      const QStringList played = sound->played.mid(soundsBefore.size());
      EXPECT_FALSE(played.contains(sounds::kTrackRecord) || played.contains(sounds::kBestLap))
          << what.toStdString();
      for (const QString& said : spoken())
        EXPECT_FALSE(said.contains("Streckenrekord") || said.contains("Rundenbestzeit"))
            << said.toStdString();
    }
  }

  bool barriers_ = false;

  QStringList lane1Laps() {
    QStringList out;
    for (const LapLogEntry& e : LapsOf(1)) {
      QString t = QString::number(e.iLap) + ":" + basic::NumToText(TicksToSeconds(e.lapTime), '.');
      if (e.kind != LapKind::Counted) t += " " + NotCountedText(e.kind);
      out << t;
    }
    return out;
  }
};

TEST_F(DrivenEmptyTest, OnlyTheLapsDrivenEmptyAreTakenAndNoneIsABestLapOrRecord) {
  struct Screen {
    const char* name;
    int lanes, display;
  };
  for (const Screen& screen : {Screen{"two-lane screen", 2, 0}, Screen{"grid", 3, 1}}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(screen.name) + ": " + c.name);
      setUpCase(c, screen.lanes, screen.display);
      for (const char* st : c.steps) step(QString::fromLatin1(st));
      EXPECT_EQ(lane1Laps().join(" | ").toStdString(), c.laps.join(" | ").toStdString());

      int counted = 0;
      double best = kNoLaneBestLap;
      int bestNumber = 0;
      for (const LapLogEntry& e : LapsOf(1)) {
        if (!Counts(e)) continue;
        ++counted;
        if (TicksToSeconds(e.lapTime) < best) {
          best = TicksToSeconds(e.lapTime);
          bestNumber = e.iLap;
        }
      }
      EXPECT_EQ(lane(1).iLaps, counted);
      EXPECT_DOUBLE_EQ(lane(1).dBestLap, best);
      EXPECT_EQ(lane(1).lBestLapNumber, bestNumber);
      EXPECT_DOUBLE_EQ(s().dTrackRecord, c.record);
      EXPECT_EQ(s().sTrackRecordHolder, c.record < 10 ? "Anna" : "Alt");
      EXPECT_DOUBLE_EQ(s().dRaceBestLap, best);
      EXPECT_EQ(s().sRaceBestLapDriver, "Anna");
    }
  }
}

}  // namespace
