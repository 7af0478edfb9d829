/*
 * Checks that a settings record behaves as a plain value: the elements of gSettings start empty,
 * and assigning one to another copies its strings, arrays and nested records. Element 1 is the
 * live record; element 0 takes its copy when training starts and gives it back when training ends.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "testsupport.h"

class SettingsRecordTest : public TalmekoTest {};

TEST_F(SettingsRecordTest, EveryElementStartsEmpty) {
  for (const auto& s : gSettings) {
    EXPECT_EQ(s.iComPort, 0);
    EXPECT_TRUE(s.sIniFile.isEmpty());
    EXPECT_FALSE(s.bStartingUp);
    EXPECT_EQ(s.dNoRecord, 0);
    EXPECT_EQ(s.iDisplayType, 0);
    EXPECT_FALSE(s.tTrackPower.aLanePowerCut[8]);
    EXPECT_TRUE(s.aSounds[20].sFile.isEmpty());
    EXPECT_EQ(s.aPreviousPlace[10], 0);
  }
}

TEST_F(SettingsRecordTest, CopyIsDeepAndIndependent) {
  SettingsRecord& live = gSettings[1];
  live.sTrackRecordHolder = "Anna";
  live.dTrackRecord = 4.321;
  live.aSounds[5].sFile = "/a/ende.wav";
  live.aIniKeys[360] = "Letzter";
  live.tPitStop.dRefuelRate = 25;
  live.tTrackPower.aLanePowerCut[3] = true;
  live.dtRaceStart = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
  gSettings[0] = live;  // training on

  live.sTrackRecordHolder = "Bernd";
  live.dTrackRecord = 3.9;
  live.aSounds[5].sFile = "/b/other.wav";
  live.aIniKeys[360] = "x";
  live.tPitStop.dRefuelRate = 10;
  live.tTrackPower.aLanePowerCut[3] = false;
  EXPECT_EQ(gSettings[0].sTrackRecordHolder, "Anna");
  EXPECT_EQ(gSettings[0].aSounds[5].sFile, "/a/ende.wav");
  EXPECT_EQ(gSettings[0].aIniKeys[360], "Letzter");
  EXPECT_EQ(gSettings[0].tPitStop.dRefuelRate, 25);
  EXPECT_TRUE(gSettings[0].tTrackPower.aLanePowerCut[3]);

  // live is a reference to gSettings[1], so it shows the restored values without being bound
  // again.
  gSettings[1] = gSettings[0];  // training off: the record set meanwhile is gone
  EXPECT_EQ(live.sTrackRecordHolder, "Anna");
  EXPECT_EQ(live.dTrackRecord, 4.321);
  EXPECT_EQ(live.dtRaceStart, gSettings[0].dtRaceStart);
  // Changing the live record once more shows that the copy back is independent too, not only the
  // first one.
  live.aSounds[5].sFile = "/c.wav";
  EXPECT_EQ(gSettings[0].aSounds[5].sFile, "/a/ende.wav");
}
