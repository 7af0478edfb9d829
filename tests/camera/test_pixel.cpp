// The pixel-change test on frame buffers: which lanes fire, and what the window is told.
#include <gtest/gtest.h>

#include <functional>

#include "camtest.h"
#include "core/debuglines.h"

namespace {

// One row of the firing table: both global settings, the edit made to the second frame, and the
// lanes expected to fire, in order. An empty list means that no lane may fire.
struct FireCase {
  const char* name;
  double sensitivity;
  int neighbourRows;
  std::function<void(TestFrame&)> change;  // made to a grey frame after the same grey frame
  std::vector<int> laps;
};

// Changes every counted pixel of both lanes. Lane 1 covers columns 0 to 120 in rows 230 to 239,
// 121 x 10 = 1210 pixels; lane 2 covers columns 200 to 319 in the same rows, 120 x 10 = 1200.
void AllBands(TestFrame& f) {
  f.setBand(1, 1210, 250, 250, 250);
  f.setBand(2, 1200, 250, 250, 250);
}

// The rows pin two limits that behave differently. A pixel counts as changed once one channel
// differs by 40 or more, in either direction. The changed share must then lie strictly above the
// sensitivity: 484 of 1210 is exactly 40 % and stays quiet, 485 fires. That is also why 100 % can
// never fire and 0 % still needs one changed pixel.
const FireCase kFireCases[] = {
    {"DifferenceOf40Counts", 40, 0, [](TestFrame& f) { f.setBand(1, 1210, 140, 100, 100); }, {1}},
    {"DifferenceOf39DoesNot", 40, 0, [](TestFrame& f) { f.setBand(1, 1210, 139, 100, 100); }, {}},
    {"DarkerBy40Counts", 40, 0, [](TestFrame& f) { f.setBand(2, 1200, 100, 60, 100); }, {2}},
    {"OneChannelIsEnough", 40, 0, [](TestFrame& f) { f.setBand(2, 1200, 100, 100, 140); }, {2}},
    {"Lane1ExactlyAtSensitivity",
     40,
     0,
     [](TestFrame& f) { f.setBand(1, 484, 200, 200, 200); },
     {}},
    {"Lane1OneAbove", 40, 0, [](TestFrame& f) { f.setBand(1, 485, 200, 200, 200); }, {1}},
    {"Lane2ExactlyAtSensitivity",
     40,
     0,
     [](TestFrame& f) { f.setBand(2, 480, 200, 200, 200); },
     {}},
    {"Lane2OneAbove", 40, 0, [](TestFrame& f) { f.setBand(2, 481, 200, 200, 200); }, {2}},
    // 84 / 1200 * 100 is 7.000000000000001 in floating point: still exactly 7 %.
    {"SevenPercentExactly", 7, 0, [](TestFrame& f) { f.setBand(2, 84, 200, 200, 200); }, {}},
    {"SevenPercentOneAbove", 7, 0, [](TestFrame& f) { f.setBand(2, 85, 200, 200, 200); }, {2}},
    {"ZeroPercentOnePixel", 0, 0, [](TestFrame& f) { f.setBand(2, 1, 200, 200, 200); }, {2}},
    {"ZeroPercentNoChange", 0, 0, [](TestFrame&) {}, {}},
    {"HundredPercentNever", 100, 0, AllBands, {}},
    {"MiddleColumnsAndRowsOutside",
     0,
     0,
     [](TestFrame& f) {
       // Paints all that lies outside the two bands: the gap between the lanes and every row below
       // 230. At sensitivity 0 a single pixel wrongly counted would fire.
       for (int x = 0; x < 320; ++x)
         for (int y = 0; y < 240; ++y)
           if ((x >= 121 && x <= 199) || y < 230) f.set(x, y, 250, 0, 250);
     },
     {}},
    {"Column120IsLane1", 0, 0, [](TestFrame& f) { f.set(120, 235, 250, 250, 250); }, {1}},
    {"Column200IsLane2", 0, 0, [](TestFrame& f) { f.set(200, 235, 250, 250, 250); }, {2}},
    {"Column319IsLane2", 0, 0, [](TestFrame& f) { f.set(319, 239, 250, 250, 250); }, {2}},
    {"Row230IsInside", 0, 0, [](TestFrame& f) { f.set(0, 230, 250, 250, 250); }, {1}},
    {"BothLanesLane1First", 40, 0, AllBands, {1, 2}},
    // Per column rows 230, 231, 232, 235, 238 and 239 are looked at, 232 and 235 count: 1/3.
    {"NeighbourhoodOne", 33, 1, AllBands, {1, 2}},
    {"NeighbourhoodOneIsAThird", 34, 1, AllBands, {}},
    {"NeighbourhoodFourNeverFires", 0, 4, AllBands, {}},
    {"NeighbourhoodAboveFour", 0, 9, AllBands, {}},
};

class PixelFires : public CameraTest, public ::testing::WithParamInterface<FireCase> {};

// The grey frame only sets the reference. It may fire against black itself, but evaluate() returns
// the laps of its own call, so only the second frame is judged.
TEST_P(PixelFires, AgainstThePreviousFrame) {
  const FireCase& c = GetParam();
  gCamThresholdPercent = c.sensitivity;
  // Only entry 1 is set, yet the neighbourhood rows of the table expect both lanes to follow it.
  gCamera[1].iNeighbourRows = static_cast<int16_t>(c.neighbourRows);
  TestFrame grey(100);
  evaluate(grey);
  TestFrame next(100);
  c.change(next);
  EXPECT_EQ(evaluate(next), c.laps);
}

// GoogleTest builds the test names from these strings, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PixelFires, ::testing::ValuesIn(kFireCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, FirstEvaluationComparesAgainstBlack) {
  EXPECT_EQ(evaluate(TestFrame(39)), std::vector<int>{});
  // Puts the reference back to black. Without it 40 would be compared with the 39 just evaluated,
  // a difference of 1, and nothing would fire.
  InitCameraTables();
  EXPECT_EQ(evaluate(TestFrame(40)), (std::vector<int>{1, 2}));
  // From then on the previous frame is the reference.
  EXPECT_EQ(evaluate(TestFrame(40)), std::vector<int>{});
}

TEST_F(CameraTest, NoFrameEvaluatesNothingAndKeepsTheReference) {
  TestFrame bright(200);
  evaluate(bright);
  // The bright frame fired against black and wrote the caption. Both are cleared so that the
  // checks below see only what the refused frames leave behind.
  events.laps.clear();
  panel.sCamCaption.clear();
  EXPECT_FALSE(Pixel(nullptr, panel, events));
  // One byte short of a full frame and all zero: a buffer of the wrong size has to be refused just
  // like a null pointer.
  FrameBuffer shortFrame(kFrameBufferBytes - 1, 0);
  EXPECT_FALSE(Pixel(&shortFrame, panel, events));
  EXPECT_TRUE(events.laps.empty());
  EXPECT_TRUE(panel.sCamCaption.isEmpty());
  // A black frame in between would have made this picture fire once more.
  EXPECT_EQ(evaluate(bright), std::vector<int>{});
}

// The lap and the camera time do not depend on the window being visible; the lamp, its caption and
// the sound do.
TEST_F(CameraTest, HiddenWindowRaisesTheLapOnly) {
  panel.bVisible = false;
  evaluate(TestFrame(200));
  EXPECT_EQ(events.laps, (std::vector<int>{1, 2}));
  EXPECT_TRUE(events.sounds.empty());
  EXPECT_FALSE(panel.aLamps[1].bLit);
  EXPECT_TRUE(panel.aLamps[1].sCaption.isEmpty());
  EXPECT_TRUE(panel.sCamCaption.startsWith(QStringLiteral("Kamera-Zeit: ")));
}

TEST_F(CameraTest, VisibleWindowLightsTheLampAndPlaysTheSound) {
  panel.bVisible = true;
  evaluate(TestFrame(100));
  // The first grey frame is compared with black and raises its own sounds; they are dropped so
  // that only those of the next frame are counted.
  events.sounds.clear();
  TestFrame f(100);
  f.setBand(1, 1210, 200, 200, 200);
  f.setBand(2, 120, 200, 200, 200);  // 10 %: below the sensitivity
  EXPECT_EQ(evaluate(f), std::vector<int>{1});
  EXPECT_EQ(events.sounds, std::vector<int>{1});
  EXPECT_TRUE(panel.aLamps[1].bLit);
  EXPECT_TRUE(panel.aLamps[1].bEnabled);
  EXPECT_EQ(panel.aLamps[1].sCaption, QStringLiteral("SPUR : 1"));
  EXPECT_FALSE(panel.aLamps[2].bLit);
  EXPECT_EQ(panel.aLamps[2].sCaption, QStringLiteral("SPUR : 2 Wert:10"));
  // The first sub-threshold value stays until the lamp is reset.
  TestFrame g(f);
  g.setBand(2, 240, 100, 100, 100);
  evaluate(g);
  EXPECT_EQ(panel.aLamps[2].sCaption, QStringLiteral("SPUR : 2 Wert:10"));
  ResetLamp(panel, 1);
  EXPECT_FALSE(panel.aLamps[1].bLit);
  EXPECT_FALSE(panel.aLamps[1].bEnabled);
  EXPECT_TRUE(panel.aLamps[1].sCaption.isEmpty());
}

TEST_F(CameraTest, DisplayOnOrTeachingRaisesNothing) {
  // Each pass leaves just one reason for silence: pass 0 has the display on without teach-in, pass
  // 1 has teach-in with the display off. The tables are reset each time so that 250 is again
  // compared with black and would otherwise fire both lanes.
  for (int teach = 0; teach < 2; ++teach) {
    SCOPED_TRACE(teach ? "teach-in" : "display on");
    InitCameraTables();
    panel.bNoDisplay = teach;
    panel.bVisible = true;
    gCamera[1].bTeach = teach;
    EXPECT_EQ(evaluate(TestFrame(250)), std::vector<int>{});
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_FALSE(panel.aLamps[1].bLit);
  }
}

TEST_F(CameraTest, DebugTracesOfAFiringLane) {
  Live().bDebug = true;
  evaluate(TestFrame(100));
  TestFrame f(100);
  f.setBand(1, 485, 200, 200, 200);
  evaluate(f);
  EXPECT_EQ(DebugLines().value(0), QStringLiteral("1"));
  EXPECT_EQ(panel.sOptCaption, QStringLiteral(" | Pixelnderung von Bild 1"));
  // 485 of 1210 pixels are 40.0826 %, shown as 40,08. Noon is 12 x 3600 = 43200 seconds into the
  // day.
  EXPECT_EQ(panel.lst.value(0), QStringLiteral("12:00:00:43200,25 |40,08| EVENT BILD : 1"));
}

TEST_F(CameraTest, DisplayStepListsTheLanesAndTheColourCheck) {
  Live().bDebug = true;
  panel.bNoDisplay = false;
  panel.bRgbCheck = true;
  TestFrame f(0);
  f.setBand(1, 1210, 100, 50, 20);
  f.setBand(2, 1200, 10, 10, 10);
  evaluate(f);
  // Each colour line gives the sum over the lane and its mean: 1210 pixels x 100 = 121000, mean
  // 100. The nine lines of lane 1 take entries 0 to 8, so lane 2 starts at 9, with its colour
  // verdict at 9 + 4 and its changed share at 9 + 8.
  EXPECT_EQ(panel.lst.mid(0, 9),
            (QStringList{"Bereich :1", "R = 121000mx r = 100", "G = 60500mx g = 50",
                         "B = 24200mx b = 20", "RGB NICHT OK", "R DIFF: 100", "G DIFF: 50",
                         "B DIFF: 20", "Pixel Änderungen : 100"}));
  EXPECT_EQ(panel.lst.value(9), QStringLiteral("Bereich :2"));
  // Lane 2 is dark (below 40 on every channel) and within the tolerance of a zero reference.
  EXPECT_EQ(panel.lst.value(13), QStringLiteral("RGB OK "));
  // Lane 2 went from 0 to 10, short of the 40 counts a pixel needs, so none of its pixels counts
  // as changed.
  EXPECT_EQ(panel.lst.value(17), QStringLiteral("Pixel Änderungen : 0"));
  EXPECT_EQ(panel.sOptCaption, QStringLiteral(" | Pixeländerung von Bild 1 | Änderung von Bild 1"));
}

TEST_F(CameraTest, TestDisplayDrawsTheBandsTheRightWayUp) {
  panel.bNoDisplay = false;
  TestFrame f(0);
  f.set(5, 239, 255, 0, 0);  // the picture's top line
  f.set(6, 230, 0, 0, 255);
  f.set(250, 235, 0, 255, 0);
  evaluate(f);
  // The buffer runs bottom-up and the display top-down, so y = 239 - row: row 239 lands on 0, row
  // 230 on 9 and row 235 on 4. Columns stay as they are.
  EXPECT_EQ(panel.display.pixel(5, 0), qRgb(255, 0, 0));
  EXPECT_EQ(panel.display.pixel(6, 9), qRgb(0, 0, 255));
  EXPECT_EQ(panel.display.pixel(250, 4), qRgb(0, 255, 0));
  EXPECT_EQ(qAlpha(panel.display.pixel(150, 0)), 0);  // the middle is not drawn
}

TEST_F(CameraTest, ThreeFrameTeachInAndTheColourCheck) {
  panel.bNoDisplay = false;
  panel.bRgbCheck = true;
  gCamera[1].bTeach = true;
  // The extremes are spread over the frames: red and blue peak in the second, green in the third.
  // A result taken from one frame alone would not match.
  const int colours[3][3] = {{100, 50, 20}, {110, 40, 30}, {90, 60, 25}};
  for (const auto& c : colours) {
    TestFrame f(0);
    f.setBand(1, 1210, c[0], c[1], c[2]);
    f.setBand(2, 1200, 10, 20, 30);
    evaluate(f);
  }
  EXPECT_TRUE(events.laps.empty());
  EXPECT_EQ(panel.sTeachCaption, QStringLiteral("Teachin 3 von 3"));
  // The list holds the latest evaluation, so the sums are those of the third frame, 1210 x 90 =
  // 108900, while the min/max lines span all three.
  EXPECT_EQ(
      panel.lst.mid(0, 8),
      (QStringList{"TEACH In :1", "R = 108900mx r = 90", "G = 72600mx g = 60", "B = 30250mx b = 25",
                   "TEACH In MIN/MAX Werte :1", "R = 90/110", "G = 40/60", "B = 20/30"}));
  EXPECT_EQ(panel.lst.value(8), QStringLiteral("TEACH In :2"));
  EXPECT_EQ(panel.lst.value(13), QStringLiteral("R = 10/10"));
  const CameraTeachRecord& r = gCamTeachResult[1];
  // The reference equals the maximum of each channel, not a mean: red would average 100, but 110
  // is expected.
  EXPECT_EQ(r.dRefRed, 110);
  EXPECT_EQ(r.dRefGreen, 60);
  EXPECT_EQ(r.dRefBlue, 30);

  // A fourth frame counts but is not stored: the result stays that of the three.
  TestFrame fourth(0);
  // If it were stored, this frame would lift the red maximum from 110 to 250.
  fourth.setBand(1, 1210, 250, 250, 250);
  evaluate(fourth);
  EXPECT_EQ(panel.sTeachCaption, QStringLiteral("Teachin 4 von 3"));
  EXPECT_EQ(gCamTeachResult[1].dMaxRed, 110);

  // The colour check against the taught reference (110, 60, 30), tolerance 30.
  gCamera[1].bTeach = false;
  Live().bDebug = true;
  TestFrame near(0);
  near.setBand(1, 1210, 90, 40, 10);  // every difference 20
  near.setBand(2, 1200, 10, 20, 30);
  evaluate(near);
  EXPECT_EQ(panel.lst.value(4), QStringLiteral("RGB OK "));
  TestFrame far(0);
  // 110 - 80 = 30 meets the tolerance and already fails, so a channel passes only below 30. Green
  // and blue are 20 off; one channel is enough to fail the lane.
  far.setBand(1, 1210, 80, 40, 10);  // red 30 off
  far.setBand(2, 1200, 10, 20, 30);
  evaluate(far);
  EXPECT_EQ(panel.lst.value(4), QStringLiteral("RGB NICHT OK"));
  EXPECT_TRUE(panel.sOptCaption.contains(QStringLiteral(" | Änderung von Bild 1")));

  // With the display off the check only marks the caption.
  panel.bNoDisplay = true;
  panel.lst.clear();
  // The same picture again, so no pixel has changed and that part of the caption is absent. The
  // colour mark still appears because this check compares with the taught reference, not with the
  // previous frame.
  evaluate(far);
  EXPECT_EQ(panel.sOptCaption, QStringLiteral(" | Änderung von Bild 1"));
  EXPECT_TRUE(panel.lst.isEmpty());
}

// Unlike the test above, this one switches on neither the display nor the colour check. The frames
// are still counted, but the result stays zero.
TEST_F(CameraTest, TeachInWithoutColourSumsYieldsZeros) {
  gCamera[1].bTeach = true;
  for (int i = 0; i < 3; ++i) evaluate(TestFrame(150 + i));
  EXPECT_EQ(gCamTeachResult[1].dRefRed, 0);
  EXPECT_EQ(gCamTeachResult[2].dMaxBlue, 0);
  EXPECT_EQ(gCamera[1].iTeachCount, 3);
}

TEST_F(CameraTest, PercentTextRoundsHalfToEven) {
  EXPECT_EQ(PercentText(40.0826446), QStringLiteral("40,08"));
  // 12.125 is exact in binary and so a true tie: it goes to the even digit, 12,12, where rounding
  // half up would give 12,13.
  EXPECT_EQ(PercentText(12.125), QStringLiteral("12,12"));
  EXPECT_EQ(PercentText(100), QStringLiteral("100"));
}

}  // namespace
