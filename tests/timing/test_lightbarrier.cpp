// The guide-keel decoder on virtual time, fed through the first port's real handler and fake
// lines in hole counting: windows, the ID table, the keel end, noise, the dead time, the
// guards, the reset and the trace lines.
#include <QRegularExpression>

#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"

namespace {

// Holds the decoder setup that the tests vary: hole counting on port 1, a shortest window of 125
// ms, a minimum of 2.5 ms for the span from the first to the third edge, and a dead time of one
// second. Edges go in through `first` on virtual time, and results come back in `calls`, the
// barrier records and the two timers.
class DecoderTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    SettingsRecord& s = Live();
    s.iSensorMode = 2;
    s.iBoxType = 2;
    s.iHoleCountTimeout = 125;
    s.dHoleMin31Time = 2.5;
    s.dDeadTime = 1.0;
    s.iLaneCount = 4;
    setCounts({4, 6, 8, 10});
    mapPorts({{1, pty.path()}});
    s.iComPort = 1;
    ASSERT_EQ(frmComPort().TalmekoBoxComportFestlegen(1), QString());
    first = lines(pty.path());
  }
  // Writes the counts into record 0, the template, and InitLSZ(0) carries them to the barriers of
  // the lanes in use. That call also clears running edge counts and takes up the dead time, so the
  // lane count and the dead time must be set before it.
  void setCounts(std::array<int16_t, 4> counts) {
    for (int k = 1; k <= 4; ++k) gLightBarriers[0].aPulseCounts[k] = counts[k - 1];
    frmComPort().InitLSZ(0);
  }
  // Edges of barrier 1 at these ms after now, then `silenceMs` more.
  void passage(const std::vector<int>& ms, int silenceMs = 2000) {
    // Each edge is placed from one fixed start, so offsets are absolute and do not add up.
    const Ticks start = GetExactSeconds();
    for (int at : ms) {
      time->advanceTo(start + at * kTicksPerMs);
      first->inject(comm::kEvCD);
    }
    // The default of 2000 ms outlasts both the count window and the one-second dead time; with 0 a
    // test sees the window still running.
    time->advanceMs(silenceMs);
  }
  Pty pty;
  FakeLines* first = nullptr;
};

TEST_F(DecoderTest, PassagesBecomeCars) {
  struct Row {
    const char* what;
    std::array<int16_t, 4> counts;
    std::vector<int> edges;
    QStringList calls;
  };
  // The window is armed by the third edge, so one or two edges raise no event at all, while an
  // unmatched count still raises one for car 0. In the second row the window would last until 10 +
  // 125 = 135 ms, so the edge at 120 falls inside it and the long gap is what ends the keel.
  const std::vector<Row> rows = {
      {"7 edges 1 ms apart: the raised window ends it",
       {4, 6, 8, 10},
       {0, 1, 2, 3, 4, 5, 6},
       {"CarEvent(3,1)"}},
      {"a late edge ends the keel at once",
       {4, 6, 8, 10},
       {0, 5, 10, 15, 20, 25, 120},
       {"CarEvent(3,1)"}},
      {"the tenth edge ends it inside the window",
       {4, 6, 8, 10},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {"CarEvent(4,1)"}},
      {"exactly three edges", {4, 6, 8, 10}, {0, 1, 2}, {"CarEvent(1,1)"}},
      {"one edge of noise", {4, 6, 8, 10}, {0}, {}},
      {"two edges", {4, 6, 8, 10}, {0, 3}, {}},
      {"a count between two cars is car 0", {2, 6, 8, 10}, {0, 1, 2, 3}, {"CarEvent(0,1)"}},
      {"more than 20 edges end by the window",
       {4, 6, 8, 30},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       {"CarEvent(3,1)"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    setCounts(r.counts);
    calls.clear();
    passage(r.edges);
    EXPECT_EQ(calls, r.calls);
    // Each row must leave the barrier idle, or its leftovers would count into the next one.
    EXPECT_EQ(gLightBarriers[1].iEdgeCount, 0);
    EXPECT_FALSE(frmComPort().TimerLZ[1].running());
    EXPECT_FALSE(frmComPort().TimerTotZeit[1].enabled());
  }
  EXPECT_EQ(Live().iLastCarId, 3);
}

TEST_F(DecoderTest, TheIdTableWithDefaultAndChangedCounts) {
  struct Row {
    std::array<int16_t, 4> counts;
    int edges;
    int16_t car;
  };
  // These rows accept a car's own count or one below it, and for the fourth car one above as well:
  // with P4 at 20, 19 and 21 give car 4 but 22 gives 0. A count between the third and fourth car
  // falls to car 3 (11 edges), whereas one between the first and second gives 0 (3 edges with
  // counts 2 and 6).
  const std::vector<Row> rows = {
      {{4, 6, 8, 10}, 3, 1},  {{4, 6, 8, 10}, 4, 1},  {{4, 6, 8, 10}, 5, 2},
      {{4, 6, 8, 10}, 6, 2},  {{4, 6, 8, 10}, 7, 3},  {{4, 6, 8, 10}, 8, 3},
      {{4, 6, 8, 10}, 9, 4},  {{4, 6, 8, 10}, 10, 4}, {{4, 6, 8, 20}, 11, 3},
      {{4, 6, 8, 20}, 19, 4}, {{4, 6, 8, 20}, 21, 4}, {{4, 6, 8, 20}, 22, 0},
      {{4, 6, 8, 10}, 12, 0}, {{2, 6, 8, 10}, 3, 0},  {{2, 6, 8, 10}, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.edges) + " edges, P4 " + std::to_string(r.counts[3]));
    setCounts(r.counts);
    // Sets the count directly and evaluates it, bypassing edges and windows; that is how two edges
    // can yield car 1 here.
    gLightBarriers[1].iEdgeCount = static_cast<int16_t>(r.edges);
    calls.clear();
    frmComPort().LZAuswertung(1);
    EXPECT_EQ(gLightBarriers[1].iCarId, r.car);
    EXPECT_EQ(calls, QStringList{QStringLiteral("CarEvent(%1,1)").arg(r.car)});
  }
}

TEST_F(DecoderTest, TheCountWindowFollowsTheFirstThreeEdges) {
  struct Row {
    const char* what;
    std::vector<int> edges;
    int window;
  };
  // The window depends on the time from edge 1 to edge 3. For 2 ms, the minimum of 2.5 ms takes
  // part: 2.5 / 2 x 125 = 156.25, so 156.
  const std::vector<Row> rows = {
      {"20 ms", {0, 10, 20}, 240},
      {"8 ms, raised to the shortest window", {0, 4, 8}, 125},
      {"2 ms, the reference raised to its minimum", {0, 1, 2}, 156},
      {"6 s", {0, 3000, 6000}, 500},
  };
  // With the usual one second, the dead time would drop the 6 s passage before its second edge at
  // 3000 ms. The reset makes the new value count.
  Live().dDeadTime = 10;
  frmComPort().InitLSZ(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    passage(r.edges, 0);
    EXPECT_EQ(frmComPort().TimerLZ[1].interval(), r.window);
    EXPECT_TRUE(frmComPort().TimerLZ[1].running());
    // Lets the window and the ten-second dead time run out before the next row.
    time->advanceMs(20000);
  }
}

TEST_F(DecoderTest, AWindowTooLongForTheTimerIsNotArmedAndTheDeadTimeDropsThePassage) {
  Live().dHoleMin31Time = 2000;  // 2000 / 2 x 125 ms is more than a window timer takes
  passage({0, 1, 2}, 0);
  EXPECT_FALSE(frmComPort().TimerLZ[1].running());
  time->advanceMs(997);  // the dead time runs from the first edge
  // The last edge came at 2 ms, so this is 999 ms after the first, one short of the dead time.
  EXPECT_EQ(gLightBarriers[1].iEdgeCount, 3);
  time->advanceMs(1);
  EXPECT_EQ(gLightBarriers[1].iEdgeCount, 0);
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DecoderTest, TheTestPageLightsInsteadOfALap) {
  QStringList shown;
  // The lambda holds a reference to the local list, so it must not be called after the test body
  // returns.
  Hooks().Comport1TestAnzeige = [&](int16_t p, int16_t k) {
    shown << QStringLiteral("%1,%2").arg(p).arg(k);
  };
  frmComPort().bInputTestActive = true;
  passage({0, 1, 2, 3, 4});
  // Five edges are car 2, on barrier 1.
  EXPECT_EQ(shown, QStringList{"2,1"});
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DecoderTest, PitBarriersReportTheirNumberAsTheContact) {
  Live().tPitStop.bPitStopHardware = true;
  Live().iBoxType = 4;
  const Ticks start = GetExactSeconds();
  // passage() injects only the CD event, so the ring edges are sent by hand.
  for (int at : {0, 1, 2}) {
    time->advanceTo(start + at * kTicksPerMs);
    first->inject(comm::kEvRing);  // barrier 4
  }
  time->advanceMs(1000);
  EXPECT_EQ(calls, QStringList{"CarEvent(1,4)"});
}

TEST_F(DecoderTest, AFullResetCoversTheLanesInUse) {
  // Set before setCounts(), whose reset then reaches barriers 1 and 2 only; 3 keeps its edges and
  // its old fourth count of 10.
  Live().iLaneCount = 2;
  for (int L = 1; L <= 4; ++L) gLightBarriers[L].iEdgeCount = 5;
  setCounts({3, 5, 7, 9});
  EXPECT_EQ(gLightBarriers[1].iEdgeCount, 0);
  EXPECT_EQ(gLightBarriers[2].iEdgeCount, 0);
  EXPECT_EQ(gLightBarriers[3].iEdgeCount, 5);
  EXPECT_EQ(gLightBarriers[2].aPulseCounts[4], 9);
  // The limit is the fourth count plus two: 9 + 2.
  EXPECT_EQ(gLightBarriers[2].iMaxEdgeCount, 11);
  EXPECT_EQ(gLightBarriers[3].aPulseCounts[4], 10);
  // The reset stamps slot 0, which serves as the predecessor of the first edge.
  EXPECT_EQ(gLightBarriers[1].aEdgeTimes[0], GetExactSeconds());
  EXPECT_EQ(frmComPort().TimerTotZeit[1].interval(), 1000);
  // A reset by number clears that barrier even beyond the lane count.
  frmComPort().InitLSZ(3);
  EXPECT_EQ(gLightBarriers[3].iEdgeCount, 0);
}

// The decoder's own lines: the port's lines (inserted at the top) are left out.
QStringList DecoderLines() {
  // Port lines are told apart by their text alone: a number followed by ":5 ". The remaining lines
  // keep their order.
  static const QRegularExpression kPortLine(QStringLiteral("^[0-9,E+-]+:5 "));
  QStringList out;
  for (const QString& l : DebugLines()) {
    if (!kPortLine.match(l).hasMatch()) out << l;
  }
  return out;
}

TEST_F(DecoderTest, TraceLinesInDebugMode) {
  Live().bDebug = true;
  // This wait shows up as the first edge's difference to slot 0, the 100 in "1-0DiffTime".
  time->advanceMs(100);  // 100 ms after the reset
  ClearDebugLines();
  // The window ends at 2 + 156 = 158 ms, so 200 ms of silence brings the evaluation into the
  // trace.
  passage({0, 1, 2}, 200);
  EXPECT_EQ(DecoderLines(),
            (QStringList{"Spur:1 Count:1 Time: 1000,1", "1-0DiffTime: 100   dDiffTIME:0,1",
                         "Spur:1 Count:2 Time: 1000,101", "2-1DiffTime: 1   dDiffTIME:0,001",
                         "Spur:1 Count:3 Time: 1000,102", "3-2DiffTime: 1   dDiffTIME:0,001",
                         "Timeout : 156", "DiffMerker 3-1 :2,5", "Timer : 0",
                         "-->CAR ID : 1  SPUR:1      Runde: -1"}));

  ClearDebugLines();
  // Starts at 1000.302 s, 202 ms after the first passage did, which puts the seventh edge at
  // 1000.422. Its gap of 95 ms exceeds the end time of 14.29 (10 x 1.42857), while the 5 ms gaps
  // before it stay below.
  passage({0, 5, 10, 15, 20, 25, 120}, 0);
  const QStringList lines = DecoderLines();
  // Fewer than eight lines would make the start index below negative.
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines.mid(lines.size() - 8),
            (QStringList{"Spur:1 Count:7 Time: 1000,422", "7-6DiffTime: 95   dDiffTIME:0,095",
                         "0,095", "Faktor: 1,42857142857143", "ENDEZEIT : 14,2857142857143",
                         "COUNT : 7 ENDE LEITKIEL erkannt", "Timer : 125",
                         "-->CAR ID : 3  SPUR:1      Runde: -1"}));
  EXPECT_TRUE(lines.contains(QStringLiteral("0,005")));  // a keel that goes on

  ClearDebugLines();
  // A lone edge arms no window, so the dead time ends it at exactly 1000 ms, without an
  // evaluation.
  passage({0}, 1000);
  EXPECT_EQ(DecoderLines().mid(DecoderLines().size() - 2),
            (QStringList{"TOTZEITTIMER : 1000", "id : Keine Auswertung "}));
}

}  // namespace
