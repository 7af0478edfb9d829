/*
 * Checks how start-up turns talmeko.ini into settings: which default replaces a missing or
 * unusable value, how numbers and flags are converted and limited, and which keys are written
 * back. A typical test puts a file into its data folder, calls startUp(), which clears the global
 * records and runs the readers in order, and then looks at those globals or at the bytes of the
 * file. The results live in globals, so each startUp() replaces what the one before it read.
 * Further tests cover access by section and key number, and a file too large to read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/sounds.h"
#include "testsupport.h"

namespace {

// The lambda runs while globals are initialised, before any test starts, so both resets are
// registered in time. Nothing reads the variable itself, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = [] {
  RegisterTestReset(&ResetHardwareRecords);
  RegisterTestReset(&ResetSettingsFileValues);
  return true;
}();

class SettingsFileTest : public TalmekoTest {
 protected:
  QString iniPath() const { return JoinPath(dataFolder(), "talmeko.ini"); }

  // Stores each character as one Latin-1 byte, so "ß" becomes DF; a character above 255 becomes
  // "?". Truncate drops the previous file completely. A failed open ends only this helper, not the
  // test that called it.
  void putIni(const QString& text) {
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bytes;
    for (QChar c : text) bytes += static_cast<char>(c.unicode() < 256 ? c.unicode() : '?');
    f.write(bytes);
  }

  // The marker text lets a comparison tell a file that is absent from one that is empty.
  QByteArray iniBytes() const {
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Start-up's reading in its order, as the start-up procedure runs it.
  int32_t startUp() {
    // Clearing the records first lets one test start up many times without values from the
    // previous file showing through.
    ResetSettings();
    ResetHardwareRecords();
    ResetSettingsFileValues();
    // Must follow the reset and precede the readers, since the path of the settings file is built
    // from this folder.
    Live().sDataFolder = dataFolder();
    InitSettingsDefaults();
    ReadSettingsFile();
    ReadSettingsFileAfterScreenSetup();
    ReadSettingsAfterHardwareStart();
    ReadRaceLapsAndDuration();
    // The interval is handed back rather than looked up in a record, so tests of it use this
    // return value.
    return ReadStartupTimerInterval();
  }
};

// The table of conversions below calls S() and X() inside its lambdas, so each lookup happens
// after the start-up it is meant to check.
SettingsRecord& S() { return Live(); }
const SettingsFileValues& X() { return gSettingsFileValues; }

}  // namespace

TEST_F(SettingsFileTest, WithoutAFileEveryFieldTakesItsDefault) {
  const int32_t timer = startUp();
  const SettingsRecord& s = S();
  EXPECT_EQ(s.sIniFile, dataFolder() + "/talmeko.ini");
  EXPECT_EQ(s.iLaneCount, 2);
  EXPECT_EQ(s.iMaxLanes, 8);
  EXPECT_EQ(s.iRaceLaps, 10);
  EXPECT_EQ(s.iScale, 32);
  EXPECT_DOUBLE_EQ(s.dTrackLength, 5.8);
  EXPECT_DOUBLE_EQ(s.dDeadTime, 1.0);
  EXPECT_DOUBLE_EQ(s.dRaceDuration, 300);
  EXPECT_TRUE(s.bSoundOn);
  EXPECT_TRUE(s.bLapChart);
  EXPECT_EQ(s.sTimeFormat, "###0.000");
  EXPECT_EQ(s.sDecimalSeparator, ",");
  EXPECT_EQ(s.sLcdFontName, "LCDfont");
  EXPECT_EQ(s.lMaxComPort, 15);
  EXPECT_EQ(s.lStartDelayMax, 2);
  // The default is a huge number, so an ordinary lap time lies below it and can become the first
  // record.
  EXPECT_EQ(s.dTrackRecord, 1E+18);
  EXPECT_EQ(s.sTrackRecordHolder, "");
  EXPECT_EQ(s.iComPort, 0);
  EXPECT_EQ(s.iComPort2, 0);
  EXPECT_EQ(s.iComPort2Mode, 0);
  EXPECT_EQ(s.iDisplayType, 1);
  EXPECT_EQ(s.iSimulation, 0);
  EXPECT_EQ(s.iSensorMode, 0);
  EXPECT_FALSE(s.bDebug);
  EXPECT_FALSE(s.bControlUnit);
  EXPECT_FALSE(s.bPausePanel);
  EXPECT_FALSE(s.bPauseStartLight);
  EXPECT_EQ(s.lPauseTimeAddMs, 0);
  EXPECT_EQ(s.iPauseDelay, 1);
  EXPECT_EQ(s.lMainDesignHeight, 8595);
  EXPECT_EQ(s.lMainDesignWidth, 12000);
  EXPECT_EQ(s.sStartLightLogo, "");
  EXPECT_EQ(s.sPrintTemplate, "");
  EXPECT_FALSE(s.bPrintAtRaceEnd);
  EXPECT_EQ(s.sRaceLogFolder, dataFolder());
  EXPECT_EQ(s.sRaceLogFile, "talmeko.lst");
  // Index 2 keeps the plain file name, while 1 and 7 get their index and an underscore in front.
  EXPECT_EQ(s.aRaceLogFiles[1], "1_talmeko.lst");
  EXPECT_EQ(s.aRaceLogFiles[2], "talmeko.lst");
  EXPECT_EQ(s.aRaceLogFiles[7], "7_talmeko.lst");
  EXPECT_EQ(s.aLaneSounds[5], 17);
  EXPECT_EQ(s.iSoundTrackRecord, 16);

  const TrackPowerSettingsRecord& p = s.tTrackPower;
  EXPECT_EQ(p.dTankLimit, 5);
  EXPECT_EQ(p.dTyreLimit, 5);
  EXPECT_EQ(p.iStutterTime, 300);
  EXPECT_EQ(p.dStutterFactor, 1.0);
  EXPECT_EQ(p.iFalseStartPowerOffTime, 2);
  EXPECT_EQ(p.lFinishPowerOffTime, 2);
  // Joining the flags with "or" checks that all of them are off in one expectation; a failure does
  // not tell which one was on.
  EXPECT_FALSE(p.bStutterAtLimits || p.bFalseStartPowerCut || p.bPowerOffInPause ||
               p.bPowerOffAtFinish);

  const PitStopSettingsRecord& b = s.tPitStop;
  EXPECT_EQ(b.lPitStopCount, 1);
  EXPECT_EQ(b.dPitStandTime, 2.0);
  EXPECT_EQ(b.dRefLapPreset, 0);
  EXPECT_EQ(b.dRefuelRate, 25.0);
  EXPECT_EQ(b.dTyreChangeRate, 25.0);
  EXPECT_EQ(b.dPitDebounce, 0.09);
  EXPECT_EQ(b.dTopSpeedDistance, 350.0);
  EXPECT_FALSE(b.bRefuel || b.bTyreChange || b.bPitStopHardware || b.bPitDebug ||
               b.bPitEndBeforeLine || b.bTopSpeed || b.bPitStopsActive);

  // Element 0 stays 0. The values sit at 1 to 4, matching the digit at the end of their keys, such
  // as iLochThresHold2 for element 2.
  EXPECT_EQ(gLightBarriers[0].aPositionThresholds, (std::array<int16_t, 5>{0, 32, 50, 67, 100}));
  EXPECT_EQ(gLightBarriers[0].aPulseCounts, (std::array<int16_t, 5>{0, 4, 6, 8, 10}));
  EXPECT_EQ(s.iHoleCountTimeout, 125);
  EXPECT_EQ(s.dHoleMin31Time, 2.5);
  EXPECT_FALSE(s.bPitLaneSensors);
  EXPECT_FALSE(gUsbBox[1].bConnected);
  // 0 is a kind that a file can name, so -1 marks that none was given.
  EXPECT_EQ(gUsbBox[1].iHardwareKind, -1);
  EXPECT_FALSE(gControlUnit[1].bSetTank || gControlUnit[1].bCuDialog ||
               gControlUnit[1].bTankReset || gControlUnit[1].bPositionTower);

  const SettingsFileValues& x = X();
  // Driver names are filled for eight lanes even though only two are in use by default.
  for (int lane = 1; lane <= 8; ++lane)
    EXPECT_EQ(x.aDriverNames[lane], "Fahrer " + QString::number(lane));
  EXPECT_EQ(x.aCarNames[1], QString(""));
  EXPECT_EQ(x.aCarNames[2], QString(""));
  // Car names and activity stop at the lane count. Lane 3 therefore has no value at all, which
  // differs from the empty name of lanes 1 and 2.
  EXPECT_FALSE(x.aCarNames[3].has_value());
  EXPECT_EQ(x.aInactiveBeforeToggle[1], true);  // mnuAktiv_Click makes it active
  EXPECT_EQ(x.aInactiveBeforeToggle[2], true);
  EXPECT_FALSE(x.aInactiveBeforeToggle[3].has_value());
  EXPECT_EQ(x.iGapPicture, 0);
  EXPECT_FALSE(x.bReporterOn);
  EXPECT_TRUE(x.bAskReporter);
  EXPECT_EQ(x.sReporterCharacterFile, "merlin.acs");
  EXPECT_FALSE(x.bReporterSpeechOn);
  EXPECT_EQ(x.lReporterIdleInterval, 60000);
  EXPECT_EQ(timer, 1000);

  // Most defaults stay in memory. Start-up stores just these five keys, in this order, and creates
  // the file and its [SET] heading to do so.
  EXPECT_EQ(iniBytes(),
            "[SET]\r\n"
            "ZeitFormat=###0.000\r\n"
            "PauseTrafficlights=False\r\n"
            "PauseOptWindows=False\r\n"
            "PauseTimeAddms=0\r\n"
            "PauseTimeDelay=1\r\n");
}

TEST_F(SettingsFileTest, OnlyMissingKeysAreWrittenBack) {
  // ZeitFormat carries spaces and Start has no value on purpose: the reader trims the format to
  // "0.00", yet the line on disk must keep its spaces.
  const QString before = QString::fromUtf8(
      "[SET]\r\nZeitFormat= 0.00 \r\nPauseTimeDelay=3\r\nMaßStab=24\r\n\r\n[SOUND]\r\nStart=\r\n");
  putIni(before);
  startUp();
  EXPECT_EQ(S().sTimeFormat, "0.00");
  EXPECT_EQ(S().iPauseDelay, 3);
  EXPECT_EQ(S().iScale, 24);
  // The three missing keys go after the last [SET] entry and before the blank line, so they do not
  // end up in [SOUND]. Existing lines keep their bytes, including the single byte DF.
  EXPECT_EQ(iniBytes(),
            "[SET]\r\nZeitFormat= 0.00 \r\nPauseTimeDelay=3\r\nMa\xDFStab=24\r\n"
            "PauseTrafficlights=False\r\nPauseOptWindows=False\r\nPauseTimeAddms=0\r\n"
            "\r\n[SOUND]\r\nStart=\r\n");
}

// Saved by a Windows editor as UTF-8 with a byte-order mark: [SET] first, still read, and
// the keys start-up writes back go into it, in UTF-8 after the kept mark.
TEST_F(SettingsFileTest, AFileWithAByteOrderMarkKeepsItsFirstSection) {
  const QByteArray body = QString::fromUtf8(
                              "[SET]\r\nSpurAnzahl=4\r\nMaßStab=24\r\nSpieler1=Jürgen\r\n\r\n"
                              "[AGENT]\r\nAN=True\r\n")
                              .toUtf8();
  {
    // The bytes are written directly because putIni would store one Latin-1 byte per character and
    // lose the UTF-8 form of "ß" and "ü".
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF" + body);
  }
  startUp();
  EXPECT_EQ(S().iLaneCount, 4);
  EXPECT_EQ(S().iScale, 24);
  EXPECT_EQ(X().aDriverNames[1], QString::fromUtf8("Jürgen"));
  EXPECT_TRUE(X().bReporterOn);
  const QByteArray written = iniBytes();
  // The mark must stay in front and "ß" must stay as the two bytes C3 9F. In these literals a \x
  // escape ends only at a character that is not a hex digit, so a name with a letter from a to f
  // after the escape would need the literal split.
  EXPECT_EQ(written,
            "\xEF\xBB\xBF[SET]\r\nSpurAnzahl=4\r\nMa\xC3\x9FStab=24\r\nSpieler1=J\xC3\xBCrgen\r\n"
            "ZeitFormat=###0.000\r\nPauseTrafficlights=False\r\nPauseOptWindows=False\r\n"
            "PauseTimeAddms=0\r\nPauseTimeDelay=1\r\n\r\n[AGENT]\r\nAN=True\r\n");
  startUp();  // the next start finds everything and adds nothing
  EXPECT_EQ(S().iScale, 24);
  EXPECT_EQ(iniBytes(), written);
}

TEST_F(SettingsFileTest, NameTablesHoldTheStoredSpellings) {
  startUp();
  const SettingsRecord& s = S();
  EXPECT_EQ(s.aIniSections[0], "");
  // These names have to match what stored files contain, odd spellings such as "PostionTower" and
  // "TimeIdel" included. A corrected spelling would no longer find the values in existing files.
  EXPECT_EQ(s.aIniSections[ini::kUsbBox], "TALMEKO-USB");
  EXPECT_EQ(s.aIniSections[ini::kControlUnit], "CARRERA_DRZ");
  EXPECT_EQ(s.aIniKeys[ini::kScale], QString::fromUtf8("MaßStab"));
  EXPECT_EQ(s.aIniKeys[ini::kCuPositionTower], "PostionTower");
  EXPECT_EQ(s.aIniKeys[ini::kPositionThresholdStem], "iLochThresHold");
  EXPECT_EQ(s.aIniKeys[ini::kReporterIdle], "TimeIdel");
  EXPECT_EQ(s.aIniKeys[ini::kSoundBase + 12], "Tank voll");
  // Numbers 15 and 16 share one key name, so both sounds read the same entry of a section.
  EXPECT_EQ(s.aIniKeys[ini::kSoundBase + 15], "BestRound");
  EXPECT_EQ(s.aIniKeys[ini::kSoundBase + 16], "BestRound");
  // The same key name serves two settings; the section keeps them apart, [SET] for one and
  // [BOXENSTOPP] for the other.
  EXPECT_EQ(s.aIniKeys[ini::kDebug], s.aIniKeys[ini::kPitDebug]);
  // Counts the entries that have a name, 107 in all, with shared names counted once per entry.
  // Adding or dropping a key changes the sum, which has to be adjusted with it.
  int named = 0;
  for (const QString& k : s.aIniKeys) named += k.isEmpty() ? 0 : 1;
  EXPECT_EQ(named, 30 + 10 + 20 + 4 + 13 + 6 + 4 + 5 + 5 + 3 + 7);
}

// Each case is a settings file and the value one field takes from it after start-up.
TEST_F(SettingsFileTest, EveryKeyConvertsAndLimitsAsStoredFilesExpect) {
  // field is a function, not a value, because it must be read after the start-up of its own case.
  // Flags and whole numbers are turned into double so that one table can hold them all.
  struct Case {
    const char* file;
    std::function<double()> field;
    double expected;
  };
  // Comma and point both mark decimals here, and halves go to the even number: "3,6" gives 4 and
  // "2,5" gives 2. Results outside 1 to 8 fall back to 2.
  const auto lanes = [] { return double(S().iLaneCount); };
  // Unlike the lane count, a comma ends the number, so "3,7" gives 3. Negative ports are kept,
  // while 70000 and the text "COM3" give 0.
  const auto port = [] { return double(S().iComPort); };
  // Empty and 99999 give the default 32, but a word counts as 0 and is kept.
  const auto scale = [] { return double(S().iScale); };
  const auto length = [] { return S().dTrackLength; };
  const auto sound = [] { return double(S().bSoundOn); };
  // A stored 0 is replaced by 1.0, whereas a word ends up as 0.
  const auto dead = [] { return S().dDeadTime; };
  const auto maxPort = [] { return double(S().lMaxComPort); };
  // Any text after DEBUG switches this on, even "0" or "False"; only an empty value leaves it off.
  // pitDebug below reads the value itself, so there "0" means off.
  const auto debug = [] { return double(S().bDebug); };
  // The limit applies after rounding: 2.6 becomes 3, but 0.4 becomes 0 and so falls back to 10.
  // Text after the number is ignored, as in "25 Runden".
  const auto laps = [] { return double(S().iRaceLaps); };
  // The first comma or point is the decimal mark and reading stops at a second one, so "1.000,5"
  // is 1 and not 1000.5.
  const auto duration = [] { return S().dRaceDuration; };
  // Zero and unusable values are kept apart: 0 gives 1E+16, a word or a negative time gives 1E+18.
  const auto record = [] { return S().dTrackRecord; };
  const auto delay = [] { return double(S().lStartDelayMax); };
  // Packs two fields into one number: 16 is display type 1 with six lanes. Type 0 forces two
  // lanes, so six lanes in the file still give 2.
  const auto display = [] { return double(S().iDisplayType * 10 + S().iLaneCount); };
  // 15 means simulation 1 with sensor mode 5, which comes from the pit stop hardware entry in the
  // same file.
  const auto simulation = [] { return double(S().iSimulation * 10 + S().iSensorMode); };
  const auto box = [] { return double(S().iBoxTypeIni); };
  const auto chart = [] { return double(S().bLapChart); };
  // 43 is port 4 in mode 3. Without a mode entry the second port is dropped, so COMPORT2=4 alone
  // gives 0, while an explicit mode 0 keeps it and gives 40.
  const auto port2 = [] { return double(S().iComPort2 * 10 + S().iComPort2Mode); };
  // The start light option counts only while PauseOptWindows is on as well.
  const auto startLight = [] { return double(S().bPauseStartLight); };
  const auto addMs = [] { return double(S().lPauseTimeAddMs); };
  const auto pauseDelay = [] { return double(S().iPauseDelay); };
  const auto printing = [] { return double(S().bPrintAtRaceEnd); };
  const auto raceType = [] { return double(S().iRaceType); };
  const auto gap = [] { return double(X().iGapPicture); };
  const auto idle = [] { return double(X().lReporterIdleInterval); };
  // The digits are on, speech and ask. AN=True alone gives 110, so speech follows AN when Speak is
  // missing. An AN entry also ends the asking, which is why AN=False gives 0 and not 1.
  const auto reporter = [] {
    return double(X().bReporterOn * 100 + X().bReporterSpeechOn * 10 + X().bAskReporter);
  };
  // The sign is dropped and the result is capped at 100: -20 gives 20 and 150 gives 100. A stored
  // 0 stays 0, and only an empty entry takes the default 5.
  const auto tank = [] { return S().tTrackPower.dTankLimit; };
  const auto tyre = [] { return S().tTrackPower.dTyreLimit; };
  // A typed 0 takes the default 300, but a word or a number beyond 32 bits, such as 3000000000,
  // gives 0.
  const auto stutter = [] { return double(S().tTrackPower.iStutterTime); };
  const auto factor = [] { return S().tTrackPower.dStutterFactor; };
  // The limit of 60 is included. 61 gives 6, which is not the default: that is 2 and applies to 0.
  const auto falseStart = [] { return double(S().tTrackPower.iFalseStartPowerOffTime); };
  // A missing entry gives 2, but 0 and 61 give 5, so the replacement for a bad value differs from
  // the default.
  const auto finish = [] { return double(S().tTrackPower.lFinishPowerOffTime); };
  // One decimal digit per flag, in the order of the sum: 1010 means stutter at the limits and
  // power off in the pause.
  const auto powerFlags = [] {
    const auto& p = S().tTrackPower;
    return double(p.bStutterAtLimits * 1000 + p.bFalseStartPowerCut * 100 +
                  p.bPowerOffInPause * 10 + p.bPowerOffAtFinish);
  };
  // Only the point is a decimal mark here: "2.6" rounds to 3, while "2,6" stops at the comma and
  // gives 2.
  const auto pitCount = [] { return double(S().tPitStop.lPitStopCount); };
  const auto stand = [] { return S().tPitStop.dPitStandTime; };
  const auto refLap = [] { return S().tPitStop.dRefLapPreset; };
  const auto tyreRate = [] { return S().tPitStop.dTyreChangeRate; };
  const auto fuelRate = [] { return S().tPitStop.dRefuelRate; };
  const auto debounce = [] { return S().tPitStop.dPitDebounce; };
  const auto topLength = [] { return S().tPitStop.dTopSpeedDistance; };
  const auto pitDebug = [] { return double(S().tPitStop.bPitDebug); };
  // 1010 shows that refuelling alone makes pit stops active even when the hardware entry is False.
  const auto pitFlags = [] {
    const auto& p = S().tPitStop;
    return double(p.bPitStopsActive * 1000 + p.bPitStopHardware * 100 + p.bRefuel * 10 +
                  p.bTyreChange);
  };
  // Modes 1 and 2 both end as 5, with surrounding spaces ignored; 3 gives 0.
  const auto sensorMode = [] { return double(S().iSensorMode); };
  // Each threshold takes three digits, so 32050067100 reads as 32, 50, 67, 100. The LL factors
  // keep the product in 64 bits; 32 times 1000000000 would overflow an int. A last threshold of
  // 60, below the third one's 67, leaves 100 in place.
  const auto thresholds = [] {
    const auto& t = gLightBarriers[0].aPositionThresholds;
    return double(t[1] * 1000000000LL + t[2] * 1000000LL + t[3] * 1000 + t[4]);
  };
  // Two digits per count: 5060810 reads as 5, 6, 8, 10, so the first count is taken and the 0 for
  // the fourth is replaced by its default.
  const auto pulses = [] {
    const auto& t = gLightBarriers[0].aPulseCounts;
    return double(t[1] * 1000000 + t[2] * 10000 + t[3] * 100 + t[4]);
  };
  const auto holeTimeout = [] { return double(S().iHoleCountTimeout); };
  // Stricter than the race duration: "3 ms" is refused as a whole and gives 2.5, where "90 s"
  // gives 90.
  const auto min31 = [] { return S().dHoleMin31Time; };
  const auto pitLane = [] { return double(S().bPitLaneSensors); };
  const auto usbKind = [] { return double(gUsbBox[1].iHardwareKind); };
  const auto usbFlags = [] {
    const auto& u = gUsbBox[1];
    return double(u.bConnected * 100 + u.bTrafficLight * 10 + u.bNoRC2Long);
  };
  // 180000 means that the control unit is on with eight lanes and the rest is off. An active unit
  // thus overrides three lanes, pit hardware, top speed, port mode and USB box from the same file.
  // With DRZ=Wort it stays off and 30100 shows three lanes and top speed kept.
  const auto controlUnit = [] {
    const auto& s = S();
    return double(s.bControlUnit * 100000 + s.iLaneCount * 10000 +
                  s.tPitStop.bPitStopHardware * 1000 + s.tPitStop.bTopSpeed * 100 +
                  s.iComPort2Mode * 10 + gUsbBox[1].bConnected);
  };
  const auto cuOptions = [] {
    const auto& c = gControlUnit[1];
    return double(c.bSetTank * 1000 + c.bCuDialog * 100 + c.bTankReset * 10 + c.bPositionTower);
  };

  // Fields differ on purpose in how they treat commas, words, signs and zero, and the expected
  // numbers record each field's own rule. Moving one field to another's conversion therefore
  // changes results for stored files.
  const Case cases[] = {
      // [SET]
      {"[SET]\nSpurAnzahl=4", lanes, 4},
      {"[SET]\nSpurAnzahl=", lanes, 2},
      {"[SET]\nSpurAnzahl=3,6", lanes, 4},
      {"[SET]\nSpurAnzahl=2,5", lanes, 2},
      {"[SET]\nSpurAnzahl=vier", lanes, 2},
      {"[SET]\nSpurAnzahl=-1", lanes, 2},
      {"[SET]\nSpurAnzahl=0", lanes, 2},
      {"[SET]\nSpurAnzahl=9", lanes, 2},
      {"[SET]\nSpurAnzahl=8", lanes, 8},
      {"[set]\nspurAnzahl=5", lanes, 5},
      {"[SET]\nCOMPORT=COM3", port, 0},
      {"[SET]\nCOMPORT=3", port, 3},
      {"[SET]\nCOMPORT=3,7", port, 3},
      {"[SET]\nCOMPORT=-1", port, -1},
      {"[SET]\nCOMPORT=-5000", port, -5000},
      {"[SET]\nCOMPORT=70000", port, 0},
      {"[SET]\nMa\xDFStab=24", scale, 24},
      {"[SET]\nMa\xDFStab=", scale, 32},
      {"[SET]\nMa\xDFStab=x", scale, 0},
      {"[SET]\nMa\xDFStab=99999", scale, 32},
      {"[SET]\nStreckenMeter=12.5", length, 12.5},
      {"[SET]\nStreckenMeter=12,5", length, 12.5},
      {"[SET]\nStreckenMeter=-3", length, 5.8},
      {"[SET]\nStreckenMeter=0", length, 5.8},
      {"[SET]\nStreckenMeter=lang", length, 5.8},
      {"[SET]\nTonausgabe=0", sound, 0},
      {"[SET]\nTonausgabe=False", sound, 0},
      {"[SET]\nTonausgabe=true", sound, 1},
      {"[SET]\nTonausgabe=-1", sound, 1},
      {"[SET]\nTonausgabe=ja", sound, 0},
      {"[SET]\nEndPrellZeit=0.5", dead, 0.5},
      {"[SET]\nEndPrellZeit=0,5", dead, 0.5},
      {"[SET]\nEndPrellZeit=0", dead, 1.0},
      {"[SET]\nEndPrellZeit=kurz", dead, 0},
      {"[SET]\nMAXCOMPORT=32", maxPort, 32},
      {"[SET]\nMAXCOMPORT=x", maxPort, 0},
      {"[SET]\nDEBUG=0", debug, 1},
      {"[SET]\nDEBUG=False", debug, 1},
      {"[SET]\nDEBUG=", debug, 0},
      {"[SET]\nRennModus=1", raceType, 1},
      {"[SET]\nRundenAnzahl=0", laps, 10},
      {"[SET]\nRundenAnzahl=2.6", laps, 3},
      {"[SET]\nRundenAnzahl=-3", laps, 10},
      {"[SET]\nRundenAnzahl=40000", laps, 10},
      {"[SET]\nRundenAnzahl=0.4", laps, 10},
      {"[SET]\nRundenAnzahl=25 Runden", laps, 25},
      // The options window writes the seconds with the system's comma.
      {"[SET]\nRennZeit=79,8", duration, 79.8},
      {"[SET]\nRennZeit=90.5", duration, 90.5},
      {"[SET]\nRennZeit=90 s", duration, 90},
      {"[SET]\nRennZeit=1.000,5", duration, 1},
      {"[SET]\nRennZeit=0", duration, 300},
      {"[SET]\nRennZeit=-5", duration, 300},
      {"[SET]\nStreckenRekord=0", record, 1E+16},
      {"[SET]\nStreckenRekord=1E+23", record, 1E+23},
      {"[SET]\nStreckenRekord=4.321", record, 4.321},
      {"[SET]\nStreckenRekord=4,321", record, 4.321},
      {"[SET]\nStreckenRekord=schnell", record, 1E+18},
      {"[SET]\nStreckenRekord=-2", record, 1E+18},
      {"[SET]\nAmpelzufallzeit=60", delay, 60},
      {"[SET]\nAmpelzufallzeit=61", delay, 2},
      {"[SET]\nAmpelzufallzeit=x", delay, 2},
      {"[SET]\nAnzeigeTyp= 0 ", display, 2},
      {"[SET]\nAnzeigeTyp=0\nSpurAnzahl=6", display, 2},
      {"[SET]\nAnzeigeTyp=1\nSpurAnzahl=6", display, 16},
      {"[SET]\nAnzeigeTyp=x", display, 12},
      {"[SET]\nSimulation=1", simulation, 10},
      {"[SET]\nSimulation=1\n[BOXENSTOPP]\nHardware=True", simulation, 15},
      {"[SET]\nSimulation=2", simulation, 0},
      {"[SET]\nTalmekoBox=4", box, 4},
      {"[SET]\nChart=0", chart, 0},
      {"[SET]\nChart=False", chart, 0},
      {"[SET]\nCOMPORT2=4", port2, 0},
      {"[SET]\nCOMPORT2=4\nCOMPORT2Modus=3", port2, 43},
      {"[SET]\nCOMPORT2=4\nCOMPORT2Modus=0", port2, 40},
      {"[SET]\nPauseOptWindows=False\nPauseTrafficlights=True", startLight, 0},
      {"[SET]\nPauseOptWindows=True\nPauseTrafficlights=True", startLight, 1},
      {"[SET]\nPauseTimeAddms=250", addMs, 250},
      {"[SET]\nPauseTimeDelay=0", pauseDelay, 0},
      {"[SET]\nPauseTimeDelay=x", pauseDelay, 0},
      {"[SET]\nHTMLDruckAktiv=True", printing, 1},
      {"[SET]\nHTMLDruckAktiv=x", printing, 0},
      {"[SET]\nGAPPic=1", gap, 1},
      {"[SET]\nGAPPic=5", gap, -1},
      // [AGENT]
      {"[AGENT]\nTimeIdel=70000", idle, 60000},
      {"[AGENT]\nTimeIdel=2500", idle, 2500},
      {"[AGENT]\nAN=True", reporter, 110},
      {"[AGENT]\nAN=0\nSpeak=1", reporter, 10},
      {"[AGENT]\nAN=False", reporter, 0},
      // [BAHNSTROM]
      {"[BAHNSTROM]\nTankGrenze=-20", tank, 20},
      {"[BAHNSTROM]\nTankGrenze=150", tank, 100},
      {"[BAHNSTROM]\nTankGrenze=0", tank, 0},
      {"[BAHNSTROM]\nTankGrenze=", tank, 5},
      {"[BAHNSTROM]\nTankGrenze=12,5", tank, 12.5},
      // Written by hand with a point: the point is the decimal separator, never a group mark.
      {"[BAHNSTROM]\nTankGrenze=12.5", tank, 12.5},
      {"[BAHNSTROM]\nReifenGrenze=7.5", tyre, 7.5},
      {"[BAHNSTROM]\nTaktFaktor=0.5", factor, 0.5},
      {"[BAHNSTROM]\nTaktFaktor=1.25", factor, 1.25},
      {"[BOXENSTOPP]\nTopSpeedLength=250.5", topLength, 250.5},
      {"[BAHNSTROM]\nTankGrenze=leer", tank, 0},
      {"[BAHNSTROM]\nReifenGrenze=-30", tyre, 30},
      {"[BAHNSTROM]\nS_Time=0", stutter, 300},
      {"[BAHNSTROM]\nS_Time=-250", stutter, 250},
      // The stutter time is 32-bit: long phases the options window accepts are kept.
      {"[BAHNSTROM]\nS_Time=40000", stutter, 40000},
      {"[BAHNSTROM]\nS_Time=-32768", stutter, 32768},
      {"[BAHNSTROM]\nS_Time=3000000000", stutter, 0},
      {"[BAHNSTROM]\nS_Time=Wort", stutter, 0},
      {"[BAHNSTROM]\nTaktFaktor=0,5", factor, 0.5},
      {"[BAHNSTROM]\nTaktFaktor=0", factor, 1.0},
      {"[BAHNSTROM]\nTaktFaktor=-2", factor, 2.0},
      {"[BAHNSTROM]\nFStartBZeit=61", falseStart, 6},
      {"[BAHNSTROM]\nFStartBZeit=60", falseStart, 60},
      {"[BAHNSTROM]\nFStartBZeit=0", falseStart, 2},
      {"[BAHNSTROM]\nFStartBZeit=-30", falseStart, 30},
      {"[BAHNSTROM]\nZielZeit=0", finish, 5},
      {"[BAHNSTROM]\nZielZeit=61", finish, 5},
      {"[BAHNSTROM]\nZielZeit=-30", finish, 30},
      {"[BAHNSTROM]\nZielZeit=40000", finish, 0},
      {"[BAHNSTROM]\nGrenzenAn=True\nPauseAn=1", powerFlags, 1010},
      {"[BAHNSTROM]\nFStartAn=true\nZielAN=0", powerFlags, 100},
      {"[BAHNSTROM]\nZielAN=True", powerFlags, 1},
      // [BOXENSTOPP]
      {"[BOXENSTOPP]\nMAXAnzahl=2.6", pitCount, 3},
      {"[BOXENSTOPP]\nMAXAnzahl=2,6", pitCount, 2},
      {"[BOXENSTOPP]\nMAXAnzahl=0", pitCount, 0},
      {"[BOXENSTOPP]\nStehZeit=1.5", stand, 1.5},
      {"[BOXENSTOPP]\nStehZeit=1,5", stand, 1.5},
      {"[BOXENSTOPP]\nStehZeit=Wort", stand, 0},
      {"[BOXENSTOPP]\nRundenzeitvorgabe=12.3", refLap, 12.3},
      {"[BOXENSTOPP]\nReifenwechselzeit=0", tyreRate, 25},
      {"[BOXENSTOPP]\nTankgeschwindigkeit=10,5", fuelRate, 10.5},
      {"[BOXENSTOPP]\nPrellgrenze=0.2", debounce, 0.2},
      {"[BOXENSTOPP]\nTopSpeedLength=250,5", topLength, 250.5},
      {"[BOXENSTOPP]\nDEBUG=0", pitDebug, 0},
      {"[BOXENSTOPP]\nDEBUG=True", pitDebug, 1},
      {"[BOXENSTOPP]\nTanken=True\nHardware=False", pitFlags, 1010},
      {"[BOXENSTOPP]\nReifenwechsel=1\nHardware=True", pitFlags, 1101},
      // [LICHTSCHRANKEN]
      {"[LICHTSCHRANKEN]\nModus= 2 ", sensorMode, 5},
      {"[LICHTSCHRANKEN]\nModus=1", sensorMode, 5},
      {"[LICHTSCHRANKEN]\nModus=3", sensorMode, 0},
      {"[LICHTSCHRANKEN]\niLochThresHold2=0", thresholds, 32050067100},
      {"[LICHTSCHRANKEN]\niLochThresHold2=-5", thresholds, 32050067100},
      {"[LICHTSCHRANKEN]\niLochThresHold2=Wort", thresholds, 32050067100},
      {"[LICHTSCHRANKEN]\niLochThresHold2=45", thresholds, 32045067100},
      {"[LICHTSCHRANKEN]\niLochThresHold4=60", thresholds, 32050067100},
      {"[LICHTSCHRANKEN]\niLochThresHold3=80", thresholds, 32050080100},
      {"[LICHTSCHRANKEN]\niLochImpulsCount1=5\niLochImpulsCount4=0", pulses, 5060810},
      {"[LICHTSCHRANKEN]\niLochCountTimeOut=200.6", holeTimeout, 201},
      {"[LICHTSCHRANKEN]\nLochMIN31Time=0.5", min31, 0.5},
      // As the hardware wizard writes it back with the system's comma.
      {"[LICHTSCHRANKEN]\nLochMIN31Time=0,5", min31, 0.5},
      {"[LICHTSCHRANKEN]\nLochMIN31Time=3 ms", min31, 2.5},
      {"[LICHTSCHRANKEN]\nLochMIN31Time=-0,5", min31, 2.5},
      {"[LICHTSCHRANKEN]\nPitStopLane=True", pitLane, 1},
      // [TALMEKO-USB]
      {"[TALMEKO-USB]\nTK_USB_HW=0", usbKind, 0},
      {"[TALMEKO-USB]\nTK_USB_HW=2", usbKind, 2},
      {"[TALMEKO-USB]\nConnected=1\nTrafficlight=True\nNoRC2Long=0", usbFlags, 110},
      {"[TALMEKO-USB]\nConnected=True\nNoRC2Long=True", usbFlags, 101},
      // [CARRERA_DRZ]
      {"[CARRERA_DRZ]\nDRZ=True\n[TALMEKO-USB]\nConnected=True\n"
       "[SET]\nSpurAnzahl=3\nCOMPORT2Modus=3\n[BOXENSTOPP]\nHardware=True\nTopSpeed=True",
       controlUnit, 180000},
      {"[CARRERA_DRZ]\nDRZ=Wort\n[SET]\nSpurAnzahl=3\n[BOXENSTOPP]\nTopSpeed=True", controlUnit,
       30100},
      {"[CARRERA_DRZ]\nDRZ=True\n[SET]\nAnzeigeTyp=0", display, 2},
      {"[CARRERA_DRZ]\nPostionTower=True\nSetTank=x\nCuDialog=1", cuOptions, 101},
      {"[CARRERA_DRZ]\nTankReset=True", cuOptions, 10},
  };

  for (const Case& c : cases) {
    // Latin-1 turns the byte DF of the table into "ß", and putIni turns it back into the same
    // byte.
    QString text = QString::fromLatin1(c.file);
    text.replace("\n", "\r\n");
    putIni(text + "\r\n");
    startUp();
    // The file text is printed on failure, since the line number is the same for each case.
    EXPECT_DOUBLE_EQ(c.field(), c.expected) << c.file;
  }
}

TEST_F(SettingsFileTest, StartupTimerIntervalAlwaysFires) {
  // 60000 is the largest interval accepted. Zero, negative values, words and numbers too large to
  // convert all give 1000, so the start-up timer never receives an interval of 0.
  const struct {
    const char* value;
    int32_t expected;
  } cases[] = {{"", 1000},  {"250", 250}, {"60000", 60000}, {"60001", 1000},
               {"0", 1000}, {"-5", 1000}, {"bald", 1000},   {"1E+20", 1000}};
  for (const auto& c : cases) {
    putIni(QString("[SET]\r\nTimerProgStart=") + c.value + "\r\n");
    EXPECT_EQ(startUp(), c.expected) << c.value;
  }
}

TEST_F(SettingsFileTest, LaneRosterReporterAndFilesForTheWindowsAbove) {
  // The logo has to exist on disk: a stored path to a real file is kept, whereas the template path
  // to a missing file is read as empty.
  const QString logo = tempPath("logo.png");
  {
    QFile f(logo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // With three lanes, Spieler8 is still read, but Car4 and SpurAktiv4 lie beyond the lane count
  // and must be left without a value.
  putIni(QString::fromUtf8(
             "[SET]\r\nSpurAnzahl=3\r\nSpieler2=Jürgen\r\nSpieler8=Eva\r\n"
             "Car1=Porsche 917\r\nCar4=nicht gelesen\r\n"
             "SpurAktiv1=False\r\nSpurAktiv2=Wort\r\nSpurAktiv3=True\r\nSpurAktiv4=True\r\n"
             "StartAmpelLogo=") +
         logo + "\r\nHTMLDruckVorlage=" + tempPath("fehlt.html") +
         "\r\n[AGENT]\r\nFile=  robby.acs  \r\n");
  startUp();
  const SettingsFileValues& x = X();
  EXPECT_EQ(x.aDriverNames[1], "Fahrer 1");
  EXPECT_EQ(x.aDriverNames[2], QString::fromUtf8("Jürgen"));
  EXPECT_EQ(x.aDriverNames[8], "Eva");
  EXPECT_EQ(x.aCarNames[1], QString("Porsche 917"));
  EXPECT_EQ(x.aCarNames[3], QString(""));
  EXPECT_FALSE(x.aCarNames[4].has_value());
  // False and a word both give an inactive lane once mnuAktiv_Click has inverted them.
  EXPECT_EQ(x.aInactiveBeforeToggle[1], false);
  EXPECT_EQ(x.aInactiveBeforeToggle[2], false);
  EXPECT_EQ(x.aInactiveBeforeToggle[3], true);
  EXPECT_FALSE(x.aInactiveBeforeToggle[4].has_value());
  EXPECT_EQ(x.sReporterCharacterFile, "robby.acs");
  EXPECT_EQ(S().sStartLightLogo, logo);
  EXPECT_EQ(S().sPrintTemplate, "");
}

TEST_F(SettingsFileTest, UsbBoxModeIsReadOnlyWhenAsked) {
  putIni("[TALMEKO-USB]\r\nMODUS=2.6\r\n");
  startUp();
  // Start-up leaves MODUS alone, so the mode is still 0 although the file says 2.6. The separate
  // call reads it and rounds to 3.
  EXPECT_EQ(gUsbBox[1].iMode, 0);
  ReadUsbBoxMode();
  EXPECT_EQ(gUsbBox[1].iMode, 3);
  // An empty entry keeps the mode read earlier; the 0 further down is a real value and replaces
  // it.
  putIni("[TALMEKO-USB]\r\nMODUS=\r\n");
  ReadUsbBoxMode();
  EXPECT_EQ(gUsbBox[1].iMode, 3);
  putIni("[TALMEKO-USB]\r\nMODUS=0\r\n");
  ReadUsbBoxMode();
  EXPECT_EQ(gUsbBox[1].iMode, 0);
}

TEST_F(SettingsFileTest, NumbersOutsideTheTablesReadAndWriteNothing) {
  startUp();
  const QByteArray before = iniBytes();
  // 361 lies past the key names, 103 is inside the table but has an empty name, and section 0 has
  // an empty name too. Each must be refused rather than stored under an empty heading or key.
  EXPECT_EQ(ReadIni(ini::kSet, 361), "");
  EXPECT_EQ(ReadIni(ini::kSet, 3 + 100), "");  // a number without a name
  EXPECT_EQ(ReadIni(9, ini::kLaneCount), "");
  EXPECT_FALSE(WriteIni(0, ini::kLaneCount, "4"));
  EXPECT_FALSE(WriteIni(ini::kSet, 103, "4"));
  EXPECT_FALSE(WriteIni(ini::kSet, -1, "4"));
  EXPECT_EQ(iniBytes(), before);
  // The same call with valid numbers succeeds, so the refusals above came from the numbers and not
  // from a file that could not be written.
  ASSERT_TRUE(WriteIni(ini::kSet, ini::kLaneCount, "4"));
  EXPECT_EQ(ReadIni(ini::kSet, ini::kLaneCount), "4");
}

// A settings file over 1 MiB cannot be read. The user hears which file and why, is asked,
// and on Yes the file is kept byte for byte under a new name while a fresh one takes the new
// settings; on No nothing is renamed and nothing is written.
TEST_F(SettingsFileTest, AnOversizedFileIsKeptAfterAskingAndANewOneSaved) {
  // The file begins with a valid entry and passes the limit by the length of that beginning. Had
  // any part of it been read, the driver would be "Anna" and not "Fahrer 1".
  QByteArray big("[SET]\r\nSpieler1=Anna\r\n");
  big += QByteArray(kIniMaxFileBytes, 'x');
  {
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
  }
  prompts->answer(vb::No);
  startUp();
  ASSERT_EQ(prompts->asked().size(), 1u);
  const PromptRequest& q = prompts->asked()[0];
  EXPECT_EQ(q.style, vb::YesNo | vb::Exclamation);
  EXPECT_TRUE(q.text.contains(iniPath())) << q.text.toStdString();
  EXPECT_TRUE(q.text.contains("kann nicht gelesen werden: Sie ist 1,0 MB groß"))
      << q.text.toStdString();
  EXPECT_EQ(X().aDriverNames[1], "Fahrer 1") << "the file is not read";
  EXPECT_EQ(iniBytes(), big) << "No leaves the file untouched";
  // The answer No also holds for later writes during this run, so saving a value fails instead of
  // touching the file.
  EXPECT_FALSE(IniWriteValue("SET", "Spieler1", "Ben", iniPath()));
  // The program said it saves nothing until it ends: the close has nothing to warn about.
  KeepUnwritten("Einstellungen", "Einstellungen", iniPath(), [] { return false; });
  // The callback reports failure, which would otherwise leave an entry to warn about. After No the
  // list stays empty, and closing is allowed without a question.
  EXPECT_TRUE(UnwrittenList().isEmpty());
  prompts->clear();
  EXPECT_TRUE(UnwrittenAllowClose());
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join(" / ").toStdString();

  prompts->clear();
  prompts->answer(vb::Yes);
  // Starting again asks anew, and the earlier No must not carry over, or the writes checked below
  // would still be refused.
  startUp();
  ASSERT_EQ(prompts->asked().size(), 1u);
  // The name contains the time of renaming, so the test searches by pattern and expects exactly
  // one match.
  const QStringList kept = QDir(dataFolder()).entryList({"talmeko-zu-gross-*.ini"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(prompts->asked()[0].text.contains(kept[0])) << "the new name is told";
  QFile keptFile(QDir(dataFolder()).filePath(kept[0]));
  ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(keptFile.readAll(), big);
  // The program starts as on a first start, with a fresh file that takes what is chosen.
  EXPECT_EQ(X().aDriverNames[1], "Fahrer 1");
  EXPECT_TRUE(iniBytes().contains("ZeitFormat=###0.000"));
  EXPECT_TRUE(IniWriteValue("SET", "AnzeigeTyp", "0", iniPath()));
  EXPECT_EQ(IniReadValue("SET", "AnzeigeTyp", iniPath()), "0");

  // The next start finds a small file again: no question.
  prompts->clear();
  startUp();
  EXPECT_TRUE(prompts->asked().empty());
  // The default would be 1, so 0 shows that the value saved into the fresh file was read back.
  EXPECT_EQ(S().iDisplayType, 0);
}

// Works without the fixture because the path and the time are passed in; the temporary folder
// removes itself at the end.
TEST(KeptSettingsFileName, TakesTheTimeAndANumberWhenTaken) {
  const QTemporaryDir dir;
  const QString ini = QDir(dir.path()).filePath("talmeko.ini");
  // A fixed time makes the name predictable. The second is 7, so the result also shows the
  // padding: 14:50:07 becomes 145007.
  const QDateTime when(QDate(2026, 12, 14), QTime(14, 50, 7));
  const QString first = KeptSettingsFileName(ini, when);
  EXPECT_EQ(QFileInfo(first).fileName(), "talmeko-zu-gross-20261214-145007.ini");
  // The first name has to exist as a file before the second call, because only then is it taken
  // and "-2" added. An empty file is enough.
  QFile f(first);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(QFileInfo(KeptSettingsFileName(ini, when)).fileName(),
            "talmeko-zu-gross-20261214-145007-2.ini");
}
