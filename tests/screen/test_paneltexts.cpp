#include <gtest/gtest.h>

#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/messages.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/places.h"
#include "race/start.h"
#include "screen/paneltexts.h"
#include "tests/screen/printers.h"
#include "testsupport.h"
#include "timing/winsock.h"

using namespace paneltexts;

namespace {

const QString kFmt = QStringLiteral("###0.000");

class PanelTextsTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitMessageTexts();
    Live().sTimeFormat = kFmt;
  }
  LaneRecord lane(const QString& name, int16_t place, double gapTime, double gapLaps) {
    LaneRecord l;
    l.sDriverName = name;
    l.iPlace = place;
    l.dGapTime = gapTime;
    l.dGapLaps = gapLaps;
    l.iLaps = 12;
    return l;
  }
};

TEST_F(PanelTextsTest, GapTextsOfTheGrid) {
  const QString pic = QStringLiteral("/bilder/anna.jpg");
  struct Case {
    const char* name;
    LaneRecord l;
    int16_t choice;
    const char* text;
    GapCell::Picture picture;
  };
  LaneRecord withDriver = lane("Anna", 2, -1.5, 0);
  withDriver.sDriverPicture = pic;
  LaneRecord leaderWithDriver = lane("Anna", 1, 0, 0);
  leaderWithDriver.sDriverPicture = pic;
  // A group race's second run: 2 laps in this run after 2 in the first.
  LaneRecord groupLeader = lane("Cleo", 1, 0, 0);
  groupLeader.iLaps = 2;
  groupLeader.iEarlierLaps = 2;
  LaneRecord groupLeaderPictured = groupLeader;
  groupLeaderPictured.sDriverPicture = pic;
  LaneRecord carOnly = lane("Ben", 3, 0, 2);
  carOnly.sCarPicture = pic;
  const Case cases[] = {
      {"two laps down", lane("Ben", 3, 0, 2), kNoPicture, "Ben\r\nGAP: 2 Runde(n)",
       GapCell::Picture::Keep},
      {"seconds behind", lane("Ben", 2, -1.5, 0), kNoPicture, "Ben\r\nGAP: 1,500 sec.",
       GapCell::Picture::Keep},
      {"no files clear the picture", lane("Ben", 2, -1.5, 0), kDriverPicture,
       "Ben\r\nGAP: 1,500 sec.", GapCell::Picture::Clear},
      {"leader", lane("Cleo", 1, 0, 0), kDriverPicture, "Cleo\r\n12 Runde(n) gefahren",
       GapCell::Picture::Clear},
      {"group race's leader: every run's laps", groupLeader, kNoPicture,
       "Cleo\r\n4 Runde(n) gefahren", GapCell::Picture::Keep},
      {"group race's leader under the picture", groupLeaderPictured, kDriverPicture,
       "\r\n\r\n\r\n4. Runde", GapCell::Picture::Driver},
      {"driver picture: text under it", withDriver, kDriverPicture, "\r\n\r\n\r\n\r\n- 1,500 sec.",
       GapCell::Picture::Driver},
      {"car picture: no line breaks", withDriver, kCarPicture, "Anna\r\nGAP: 1,500 sec.",
       GapCell::Picture::Car},
      {"leader under the picture", leaderWithDriver, kDriverPicture, "\r\n\r\n\r\n12. Runde",
       GapCell::Picture::Driver},
      {"leader, car shown, driver file", leaderWithDriver, kCarPicture, "\r\n\r\n\r\n12. Runde",
       GapCell::Picture::Car},
      {"only a car file, driver chosen", carOnly, kDriverPicture, "Ben\r\nGAP: 2 Runde(n)",
       GapCell::Picture::Driver},
      {"laps down under a picture",
       [&] {
         LaneRecord l = withDriver;
         l.dGapLaps = 3;
         return l;
       }(),
       kDriverPicture, "\r\n\r\n\r\n\r\nGAP: 3 Runde(n)", GapCell::Picture::Driver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GapCell g = GapCellFor(c.l, c.choice, kFmt);
    EXPECT_EQ(g.text, c.text);
    EXPECT_EQ(g.picture, c.picture);
  }
  LaneRecord coloured = lane("Eva", 1, 0, 0);
  coloured.lForeColor = 0;  // black is not applied
  coloured.lBackColor = 0xFF;
  const GapCell g = GapCellFor(coloured, kNoPicture, kFmt);
  EXPECT_EQ(g.placeFore, 0x00FFFF);
  EXPECT_EQ(g.placeBack, 0xFF);
}

TEST_F(PanelTextsTest, TwoLaneBlocks) {
  TwoLaneGap g;
  gLanes[1] = lane("Anna", 1, 0, 0);
  gLanes[2] = lane("Ben", 2, -1.5, 0);
  TwoLaneGapTexts(g, 2, false, kFmt);
  EXPECT_EQ(g.fraPosition[1], " 1. Position");
  EXPECT_EQ(g.lblName[1], "Anna");
  EXPECT_EQ(g.lblPOSGAP[1], "12. Runde(n)");
  EXPECT_EQ(g.lblGAP[1], "12. Runde(n)");
  EXPECT_EQ(g.fraPosition[2], " 2. Position");
  EXPECT_EQ(g.lblName[2], "Ben");
  EXPECT_EQ(g.lblPOSGAP[2], "GAP: 0:1,500 min:sec.");
  EXPECT_EQ(g.lblGAP[2], "Rückstand (GAP): 1,500 sec.");

  // A group race's leader: the laps of every run so far.
  gLanes[1].iEarlierLaps = 4;
  TwoLaneGapTexts(g, 2, false, kFmt);
  EXPECT_EQ(g.lblPOSGAP[1], "16. Runde(n)");
  gLanes[1].iEarlierLaps = 0;

  // A lane without a lap (place 0) and a lap behind: the second block.
  gLanes[2] = lane("Ben", 0, 0, 3);
  TwoLaneGapTexts(g, 2, false, kFmt);
  EXPECT_EQ(g.lblPOSGAP[2], "GAP: 3 Runde(n)");
  EXPECT_EQ(g.lblGAP[2], " Rückstand (GAP): 3 Runde(n)");

  // Penalty laps given in a pause before anyone's first lap: the other lane, on the
  // leader's lap count without a time, has no time gap to show (the engine hands it the
  // no-total value).
  TwoLaneGap early;
  gLanes[1] = lane("Anna", 0, 1E+20, 0);
  gLanes[1].iLaps = 0;
  gLanes[1].dTotalTime = 0;
  gLanes[2] = lane("Ben", 0, 0, 1);
  gLanes[2].iLaps = -1;
  gLanes[2].dTotalTime = 0;
  TwoLaneGapTexts(early, 2, false, kFmt);
  EXPECT_EQ(early.lblGAP[1], "");
  EXPECT_EQ(early.lblName[2], "Ben");
  EXPECT_EQ(early.lblGAP[2], " Rückstand (GAP): 1 Runde(n)");

  // Both without a gap: both take the first block, the second lane wins; the second block,
  // which named Ben a lap behind, names nobody now.
  gLanes[2] = lane("Ben", 1, 0, 0);
  TwoLaneGapTexts(g, 2, false, kFmt);
  EXPECT_EQ(g.lblName[1], "Ben");
  EXPECT_EQ(g.lblName[2], "----------");
  EXPECT_EQ(g.lblPOSGAP[2], "GAP");

  // Less than half a millisecond behind is still behind: the second block.
  TwoLaneGap tiny;
  gLanes[1] = lane("Anna", 2, -0.0001, 0);
  gLanes[2] = lane("Ben", 1, 0, 0);
  TwoLaneGapTexts(tiny, 2, false, kFmt);
  EXPECT_EQ(tiny.lblGAP[1], "Rückstand (GAP): 0,000 sec.");
  EXPECT_EQ(tiny.lblName[1], "Ben");
  EXPECT_EQ(tiny.lblName[2], "Anna");

  // The ranking cuts the leader's total to whole milliseconds, so its own gap is just below
  // 0 and the follower's is a fraction too large; the leader trails nobody.
  TwoLaneGap cut;
  Live().iLaneCount = 2;
  gLanes[1] = lane("Anna", 1, -0.0006, 0);
  gLanes[1].dTotalTime = 60.1236;
  gLanes[2] = lane("Ben", 2, 60.123 - 61.6236, 0);
  gLanes[2].dTotalTime = 61.6236;
  TwoLaneGapTexts(cut, 2, false, kFmt);
  EXPECT_EQ(cut.lblName[1], "Anna");
  EXPECT_EQ(cut.lblGAP[1], "12. Runde(n)");
  EXPECT_EQ(cut.lblGAP[2], "Rückstand (GAP): 1,500 sec.");
  EXPECT_EQ(GapCellFor(gLanes[2], kNoPicture, kFmt).text, "Ben\r\nGAP: 1,500 sec.");

  // Places by best lap: the leader's best lap joins its block.
  TwoLaneGap best;
  gLanes[1] = lane("Anna", 1, 0, 0);
  gLanes[1].dBestLap = 7.1234;
  gLanes[2] = lane("Ben", 2, -1.5, 0);
  TwoLaneGapTexts(best, 2, true, kFmt);
  EXPECT_EQ(best.lblPOSGAP[1], "12. Runde(n) Bestzeit: 7,123 sec.");
  EXPECT_EQ(best.lblPOSGAP[2], "GAP: 0:1,500 min:sec.");
}

// A race ranked by best lap places and gaps by best lap on both screens, whatever the totals.
TEST_F(PanelTextsTest, BestLapRankingShowsPlacesAndGapsByBestLap) {
  Live().iLaneCount = 2;
  Live().bBestLapRanking = true;
  gLanes[1] = lane("Fahrer 1", 0, 0, 0);
  gLanes[1].iLaps = 4;
  gLanes[1].dTotalTime = 5.5;
  gLanes[1].dBestLap = 1.345;
  gLanes[1].bStarted = true;
  gLanes[2] = gLanes[1];
  gLanes[2].sDriverName = "Fahrer 2";
  gLanes[2].dTotalTime = 5.58;
  gLanes[2].dBestLap = 1.341;
  GAPCalc();
  EXPECT_EQ(gLanes[2].iPlace, 1);
  EXPECT_EQ(gLanes[1].iPlace, 2);
  TwoLaneGap g;
  TwoLaneGapTexts(g, 2, true, kFmt);
  EXPECT_EQ(g.lblName[1], "Fahrer 2");
  EXPECT_EQ(g.lblPOSGAP[1], "4. Runde(n) Bestzeit: 1,341 sec.");
  EXPECT_EQ(g.lblName[2], "Fahrer 1");
  EXPECT_EQ(g.lblPOSGAP[2], "GAP: 0:0,004 min:sec.");
  EXPECT_EQ(g.lblGAP[1], "Rückstand (GAP): 0,004 sec.");
  EXPECT_EQ(GapCellFor(gLanes[1], kNoPicture, kFmt).text, "Fahrer 1\r\nGAP: 0,004 sec.");
  EXPECT_EQ(GapCellFor(gLanes[2], kNoPicture, kFmt).text, "Fahrer 2\r\n4 Runde(n) gefahren");

  // A lane without a timed lap has no place and no gap to show.
  gLanes[1].dBestLap = kNoLaneBestLap;
  GAPCalc();
  EXPECT_EQ(gLanes[1].iPlace, 0);
  TwoLaneGap h;
  TwoLaneGapTexts(h, 2, true, kFmt);
  EXPECT_EQ(h.lblName[1], "Fahrer 2");
  EXPECT_EQ(h.lblName[2], "----------");
  EXPECT_EQ(h.lblGAP[1], "");
}

TEST_F(PanelTextsTest, StatusBarBranches) {
  SettingsRecord& s = Live();
  UsbBoxRecord& usb = gUsbBox[1];
  ControlUnitRecord& cu = gControlUnit[1];
  usb.aModeNames = {"kein Modus", "Digital IR-Modus", "PRO-X Lochposition", "PRO-X Lochzählung",
                    "Kontakt Modus"};
  cu.aDeviceNames[0] = "CU Carrera";
  cu.aTankModeTexts = {"Tank:AUS", "Tank:Normal", "Tank:Real"};
  gBoxName = "TALMEKO USB";
  s.iComPort = 3;

  StatusTexts t = StatusBarTexts();
  EXPECT_EQ(t.box, "Talmeko Box vorhanden");
  EXPECT_EQ(t.comport, "Comport : 3");
  s.iBoxType = 4;
  EXPECT_EQ(StatusBarTexts().box, "Talmeko2X2 Box vorhanden");
  s.iSimulation = 1;
  t = StatusBarTexts();
  EXPECT_EQ(t.box, "Simulationsmodus");
  EXPECT_EQ(t.comport, "");
  s.iSimulation = 0;
  s.iComPort = -1;
  t = StatusBarTexts();
  EXPECT_EQ(t.comport, "Kameraerfassung");
  EXPECT_EQ(t.box, "") << "no box beside the camera";
  s.iComPort = -2000;
  t = StatusBarTexts();
  EXPECT_EQ(t.comport, "Comport : -2000");
  EXPECT_EQ(t.box, "") << "no box beside the network input";
  // A TCP port the 16-bit setting cannot hold is named as it stands in the settings file.
  InitIniNameTables();
  s.sIniFile = tempPath(QStringLiteral("talmeko.ini"));
  ASSERT_TRUE(WriteIni(ini::kSet, ini::kComPort, QStringLiteral("-45000")));
  ASSERT_TRUE(TakeWideNetworkPort());
  EXPECT_EQ(StatusBarTexts().comport, "Comport : -45000");
  s.iComPort = 5;
  usb.bConnected = true;
  usb.sVersion = "6+6 V2.1";
  usb.iMode = 3;
  t = StatusBarTexts();
  EXPECT_EQ(t.box, "TALMEKO USB 6+6 V2.1");
  EXPECT_EQ(t.comport, "Comport : 5 - PRO-X Lochzählung");
  usb.iMode = 5;  // outside the name list: the texts end after the box panel
  t = StatusBarTexts();
  EXPECT_TRUE(t.failed);
  EXPECT_TRUE(t.box);
  EXPECT_FALSE(t.comport);
  EXPECT_FALSE(t.modus);
  usb.bConnected = false;
  s.iSensorMode = 2;
  s.iLastHoleCount = 6;
  s.iLastCarId = 3;
  EXPECT_EQ(StatusBarTexts().comport, "Comport : 5 | PRO-X | LZ:6=>3");
  s.iSensorMode = 5;
  EXPECT_EQ(StatusBarTexts().comport, "Lichtschranke: 6=>3");
  s.iSensorMode = 0;
  s.bControlUnit = true;
  cu.lTankMode = 1;
  t = StatusBarTexts();
  EXPECT_EQ(t.comport, "CU Carrera Comport:5 Tank:Normal");
  EXPECT_EQ(t.box, "") << "only the unit attached";
  cu.lTankMode = 3;
  EXPECT_TRUE(StatusBarTexts().failed);
  cu.lTankMode = 0;
  usb.bConnected = true;
  usb.iMode = 1;
  t = StatusBarTexts();
  EXPECT_EQ(t.box, "TALMEKO USB 6+6 V2.1") << "USB box and control unit together";
  EXPECT_EQ(t.comport, "CU Carrera Comport:5 Tank:AUS");
  // The link declared the unit lost: the status bar says so until it speaks again.
  s.bControlUnit = false;
  cu.bLinkDown = true;
  usb.bConnected = false;
  t = StatusBarTexts();
  EXPECT_EQ(t.comport, "CU Carrera Comport:5 Verbindung unterbrochen");
  EXPECT_EQ(t.box, "");
  usb.bConnected = true;
  cu.bLinkDown = false;

  s.dTrackRecord = 7.1234;
  EXPECT_EQ(StatusBarTexts().record, "");
  s.sTrackRecordHolder = "Anna";
  EXPECT_EQ(StatusBarTexts().record, "Rekord: 7,123 von Anna");

  s.iRaceType = 0;
  s.iRaceLaps = 20;
  s.dRaceElapsed = 75.5;
  t = StatusBarTexts();
  EXPECT_EQ(t.modus, "Rundenrennen (20 Runden)");
  EXPECT_EQ(t.clock, "1:15,500");
  s.bEndAtFirstFinish = true;
  s.bBestLapRanking = true;
  EXPECT_EQ(StatusBarTexts().modus,
            "Rundenrennen (20 Runden), bis erster im Ziel. mit Rundenbestzeit");
  s.iRaceType = 1;
  s.dRaceDuration = 300;
  s.bEndWhenAllFinished = true;
  s.bBestLapRanking = false;
  t = StatusBarTexts();
  EXPECT_EQ(t.modus, "Zeitrennen (300), bis alle im Ziel.");
  EXPECT_EQ(t.clock, "3:44,500") << "the time left";
  gRaceTakenUpByItself = true;
  EXPECT_EQ(StatusBarTexts().modus, "Zeitrennen (300), bis alle im Ziel. - ohne Startampel")
      << "a race nobody saw start says so for as long as it runs";
  gRaceTakenUpByItself = false;
  s.iRaceType = 2;
  t = StatusBarTexts();
  EXPECT_EQ(t.modus, "");
  EXPECT_EQ(t.clock, "0:0,000");
  s.bPauseActive = true;
  EXPECT_FALSE(StatusBarTexts().clock);
  s.sModeText = "Training";
  EXPECT_EQ(StatusBarTexts().modus8, "Training");
  for (int mode : {0, 1, 2, 3, 10}) {
    s.iComPort2Mode = static_cast<int16_t>(mode);
    EXPECT_EQ(*StatusBarTexts().powerSwitch, mode >= 3) << mode;
  }
}

TEST_F(PanelTextsTest, TwoLaneLabelsAndLists) {
  SettingsRecord& s = Live();
  s.iScale = 32;
  s.dTrackLength = 10;
  s.iRaceType = 0;
  s.iRaceLaps = 10;
  s.aLastLapCaption[1] = "Letzte Runde :     ";
  s.aBestLapCaption[1] = "Beste Runde :      ";
  s.aTotalTimeCaption[1] = "Gesamt Zeit: ";
  s.aAvgSpeedCaption[1] = "Ø km/h : ";
  gLanes[1].dLapSpeed = 90.4;
  gLanes[1].dBestLap = 11.52;
  gLanes[1].iLaps = 2;
  gLanes[1].dTotalTime = 23.04;
  const TwoLaneLabels t = TwoLaneLabelsFor(1, 2, 12.74, 11.52, 23.04);
  EXPECT_EQ(t.lblRound, "8");
  EXPECT_EQ(t.lblLRunde, "Letzte Runde :     0:12,740min:sec. | 90 km/h");
  EXPECT_EQ(t.lblSRunde, "Beste Runde :      0:11,520min:sec. | 100 km/h");
  EXPECT_EQ(t.lblGesZeit, "Gesamt Zeit: 0:23,040min:sec.");
  EXPECT_EQ(t.lblDurchSpeed, "Ø km/h : 100 km/h");

  // Penalty laps given in a pause to a lane that has driven no lap yet: its best lap is the
  // no-lap value, which shows as the caption alone.
  gLanes[2].dLapSpeed = 0;
  gLanes[2].dBestLap = kNoLaneBestLap;
  gLanes[2].iLaps = 1;
  gLanes[2].dTotalTime = 0;
  s.aBestLapCaption[2] = "Beste Runde :      ";
  gLanes[2].dLastLapTime = -1;
  s.aLastLapCaption[2] = "Letzte Runde :     ";
  s.aTotalTimeCaption[2] = "Gesamt Zeit: ";
  s.aAvgSpeedCaption[2] = "Ø km/h : ";
  for (const double best : {kNoLaneBestLap, 0.0}) {  // 0: a run's start
    const TwoLaneLabels none = TwoLaneLabelsFor(2, 1, 0, best, 0);
    EXPECT_EQ(none.lblSRunde, "Beste Runde :      ");
    EXPECT_EQ(none.lblLRunde, "Letzte Runde :     ");
    EXPECT_EQ(none.lblGesZeit, "Gesamt Zeit: ");
    EXPECT_EQ(none.lblDurchSpeed, "Ø km/h : ");
  }
  // A redraw after penalty laps of a lane with laps: its last lap, not 0:0,000.
  gLanes[1].dLastLapTime = 12.74;
  const TwoLaneLabels redraw = TwoLaneLabelsFor(1, 1, 0, 11.52, 23.04);
  EXPECT_EQ(redraw.lblLRunde, "Letzte Runde :     0:12,740min:sec. | 90 km/h");

  EXPECT_EQ(LapListLine(3, 7.12345, 98.6, kFmt), "3\t7,123\t99");
  EXPECT_EQ(LapListLine(3, 7.12345, 0, kFmt), "3\t7,123\t");
  EXPECT_EQ(FreshLapsText(0, 10), "10");
  EXPECT_EQ(FreshLapsText(1, 10), "0");
  EXPECT_FALSE(FreshLapsText(2, 10));

  // Equal values mark lane 2.
  gLanes[2] = gLanes[1];
  Comparison c = CompareLanes();
  EXPECT_FALSE(c.lapSpeedLane1);
  EXPECT_FALSE(c.bestLapLane1);
  EXPECT_FALSE(c.averageLane1);
  gLanes[2].dLapSpeed = 80;
  gLanes[2].dBestLap = 12;
  gLanes[2].dTotalTime = 30;
  c = CompareLanes();
  EXPECT_TRUE(c.lapSpeedLane1);
  EXPECT_TRUE(c.bestLapLane1);
  EXPECT_TRUE(c.averageLane1);

  // A group race's later run: the best lap is the best of all runs, shown and compared.
  gLanes[1].dEarlierBestLap = 9.6;
  gLanes[2].dBestLap = 10;
  EXPECT_EQ(TwoLaneLabelsFor(1, 2, 12.74, 11.52, 23.04).lblSRunde,
            "Beste Runde :      0:9,600min:sec. | 120 km/h");
  EXPECT_TRUE(CompareLanes().bestLapLane1);
}

}  // namespace
