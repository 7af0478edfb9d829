// F10's value rules, the reporter after F10, F11 and the writing of the settings file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/paths.h"
#include "core/settings.h"
#include "race/state.h"
#include "tests/options/optionstest.h"

namespace {

// Plain functions of one type, so that a row of the case table can name the setting it checks; the
// integer settings are widened to double.
double DeadTime() { return Live().dDeadTime; }
double Duration() { return Live().dRaceDuration; }
double Length() { return Live().dTrackLength; }
double Stutter() { return Live().tTrackPower.iStutterTime; }
double Factor() { return Live().tTrackPower.dStutterFactor; }
double Pause() { return Live().iPauseDelay; }

}  // namespace

// Texts that are no number of their box's kind are refused whole, never read in part; an
// accepted one is taken as typed.
TEST_F(OptionsTest, F10TakesWholeNumbersOrRefuses) {
  struct Case {
    int box;
    const char* text;
    double (*read)();
    double expected;  // NaN: refused, the setting stays
  };
  // NaN is unequal even to itself, so the loop has to recognise this mark with std::isnan and not
  // by comparing.
  const double kRefused = std::nan("");
  // Point and comma both count as the decimal sign, but only one may occur. Box 5 takes minutes
  // and stores seconds: "0,5" gives 30, and "1.50833" gives 90.4998, which has to come out as
  // 90.5. The 45000 for box 18 lies above 32767, so a 16-bit value on the way would break it.
  const Case cases[] = {
      {7, "0", DeadTime, 0},          {7, "0.05", DeadTime, 0.05},  {7, "1,2,3", DeadTime, kRefused},
      {2, "1,2,3", Length, kRefused}, {2, ",", Length, kRefused},   {2, "-3", Length, kRefused},
      {5, "0,5", Duration, 30},       {5, "1.50833", Duration, 90.5},
      {18, "45000", Stutter, 45000},  {17, "0,5", Factor, 0.5},     {17, "x", Factor, kRefused},
      {20, "0", Pause, 0},            {20, "7,5", Pause, kRefused},
  };
  for (const Case& c : cases) {
    // Set again for each case, since an accepted one changes its setting. The start values differ
    // from the expected ones, so a text that was silently ignored cannot pass.
    s().dDeadTime = 1;
    s().dTrackLength = 5.8;
    s().dRaceDuration = 180;
    s().tTrackPower.dStutterFactor = 0.75;
    s().tTrackPower.iStutterTime = 300;
    s().iPauseDelay = 3;
    const double before = c.read();
    OptionsSnapshot o = defaults();
    o.txt[c.box] = QString::fromUtf8(c.text);
    const auto refused = CheckOptionValues(o);
    // Applied even after a refusal: the apply step has to leave a refused box's setting alone by
    // itself, without relying on the caller to stop.
    ApplyOptionValues(o);
    SCOPED_TRACE(testing::Message() << "txt(" << c.box << ") = " << c.text);
    if (std::isnan(c.expected)) {
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->box, c.box);
      EXPECT_DOUBLE_EQ(c.read(), before);
    } else {
      EXPECT_FALSE(refused.has_value()) << refused->message.toStdString();
      EXPECT_DOUBLE_EQ(c.read(), c.expected);
    }
  }
}

// A box still showing what the window filled in leaves its setting exactly as it was, whatever
// the box shows (the race time in rounded minutes); it is not checked either.
TEST_F(OptionsTest, UntouchedBoxesKeepTheirSettings) {
  // 90.5 seconds are 1.50833 minutes, shown as "1,508". Reading that back would give 1.508 * 60 =
  // 90.48, so the stored value survives only if the box is skipped.
  s().dRaceDuration = 90.5;
  s().iScale = 0;  // from a hand-edited file
  // Above the 60 seconds the box accepts, as the scale of 0 is below its minimum of 1. Either
  // would be refused if untouched boxes were checked.
  s().tPitStop.dPitStandTime = 75;
  OptionsSnapshot o = defaults();
  o.txt[5] = RaceMinutesText(90.5);
  o.txt[0] = QStringLiteral("0");
  o.txt[10] = QStringLiteral("75");
  o.kept.fill(true);
  EXPECT_EQ(o.txt[5], QStringLiteral("1,508"));
  EXPECT_FALSE(CheckOptionValues(o).has_value());
  ApplyOptionValues(o);
  // Compared exactly, because the value must not have gone through text and back.
  EXPECT_EQ(s().dRaceDuration, 90.5);
  EXPECT_EQ(s().iScale, 0);
  EXPECT_EQ(s().tPitStop.dPitStandTime, 75);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 4.2);
  SaveOptions();
  EXPECT_TRUE(iniBytes().contains("RennZeit=90,5\r\n")) << iniBytes().constData();
}

TEST_F(OptionsTest, TrackLengthKeepsOrResetsTheRecord) {
  OptionsSnapshot o = defaults();
  // The same length as the fixture's, so the record of 4.2 still belongs to this track.
  o.txt[2] = QStringLiteral("5.8");
  ApplyOptionValues(o);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 4.2);
  EXPECT_EQ(s().sTrackRecordHolder, QStringLiteral("Anna"));
  // A different length makes the old lap time meaningless: the record goes back to kNoRecord and
  // its holder is emptied with it.
  o.txt[2] = QStringLiteral("6,2");
  ApplyOptionValues(o);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, kNoRecord);
  EXPECT_TRUE(s().sTrackRecordHolder.isEmpty());
  EXPECT_DOUBLE_EQ(s().dTrackLength, 6.2);
}

TEST_F(OptionsTest, F10ChecksAndRaceKind) {
  OptionsSnapshot o = defaults();
  o.chk[3] = o.chk[5] = o.chk[9] = o.chk[2] = true;
  // No lap race means the timed race, stored as race type 1.
  o.bLapRace = false;
  ApplyOptionValues(o);
  EXPECT_TRUE(s().bSoundOn);
  EXPECT_TRUE(s().bBestLapRanking);
  EXPECT_FALSE(s().bEndAtFirstFinish);
  EXPECT_TRUE(s().bEndWhenAllFinished);
  EXPECT_EQ(s().iRaceType, 1);
  EXPECT_TRUE(s().tPitStop.bTyreChange);
  EXPECT_FALSE(s().tPitStop.bRefuel);
  EXPECT_TRUE(s().tPitStop.bPitStopsActive);
}

TEST_F(OptionsTest, ReporterMatrix) {
  struct Row {
    bool on, atOpen, ticked;
    const char* agent;
    bool unload, restart;
    const char* file;
  };
  // The first four columns are the reporter's state, its state when the window opened, the tick
  // and the chosen character; the rest is what must follow. Unloading and restarting are separate:
  // row 1 only unloads, row 3 only restarts, row 2 does both.
  const Row rows[] = {
      {false, false, false, "peedy.acs", true, false, "merlin.acs"},  // off: not taken over
      {true, true, true, "peedy.acs", true, true, "peedy.acs"},       // new character
      {true, false, true, "merlin.acs", false, true, "merlin.acs"},   // switched on
      {true, true, true, "merlin.acs", false, false, "merlin.acs"},   // nothing changed
  };
  for (const Row& r : rows) {
    fakes.log.clear();
    gReporterOn = r.on;
    // Put back for each row, because the second one leaves peedy.acs behind.
    gReporterCharacterFile = QStringLiteral("merlin.acs");
    OptionsSnapshot o = defaults();
    o.chk[7] = r.ticked;
    o.bReporterAtOpen = r.atOpen;
    o.sAgentText = QString::fromUtf8(r.agent);
    const F10Result res = RunF10(o);
    EXPECT_EQ(fakes.log.count(QStringLiteral("UnloadReporter")) > 0, r.unload) << r.agent << r.on;
    EXPECT_EQ(res.bRestartReporter, r.restart) << r.agent << r.on;
    EXPECT_EQ(gReporterCharacterFile, QString::fromUtf8(r.file));
    // RunF10 only reports that a restart is due; its result carries that over to this second step,
    // after which the speaking and showing must be in the log.
    FinishF10(res, false);
    EXPECT_EQ(fakes.log.has(QStringLiteral("AgentSpeakField(1,0,false,false,false)")), r.restart);
    EXPECT_EQ(fakes.log.has(QStringLiteral("ShowReporter()")), r.restart);
  }
}

TEST_F(OptionsTest, AfterCloseControlUnitDialogAndPrintout) {
  s().iControlUnitKind = 1;
  gControlUnit[1].bCuDialog = true;
  // RunF10 is not called here, so both log entries come from this step alone.
  FinishF10(F10Result{}, true);
  EXPECT_TRUE(fakes.log.has(QStringLiteral("CUDialog_Visible(true)")));
  EXPECT_TRUE(fakes.log.has(QStringLiteral("ShowPrintout()")));
}

TEST_F(OptionsTest, SaveWritesTheKeyTextsAndKeepsOtherLines) {
  // Holds a comment line, a foreign section and a key the test does not change, all of which must
  // survive, and an old RundenAnzahl that must be replaced.
  writeIni("; Kopf\r\n[SET]\r\nAnzahlSpuren=4\r\nRundenAnzahl=3\r\n[LICHTSCHRANKEN]\r\nX=1\r\n");
  s().iRaceLaps = 20;
  s().dTrackLength = 5.8;
  s().dDeadTime = 0.05;
  s().dTrackRecord = kNoRecord;
  s().sTrackRecordHolder.clear();
  // Without pit hardware the pit stop section is not written, and StehZeit would be missing below.
  s().tPitStop.bPitStopHardware = true;
  s().tPitStop.dPitStandTime = 2.5;
  // A negative preset stands for none, and its key must not appear in the file.
  s().tPitStop.dRefLapPreset = -1;
  s().tTrackPower.iStutterTime = 45000;
  // The line break has to be dropped on writing; kept, it would end the value at "a" and leave
  // "b.htm" as a line of its own.
  s().sPrintTemplate = QStringLiteral("a\r\nb.htm");
  s().sStartLightLogo.clear();
  SaveOptions();
  const QString ini = QString::fromLatin1(iniBytes());
  EXPECT_TRUE(ini.startsWith(QStringLiteral("; Kopf\r\n[SET]\r\n"))) << ini.toStdString();
  // The texts are compared to the letter: track length and dead time carry a point, the standing
  // time a comma, and a missing record is written as 1E+23.
  for (const char* line :
       {"RundenAnzahl=20\r\n", "StreckenMeter=5.8\r\n", "EndPrellZeit=0.05\r\n",
        "StreckenRekord=1E+23\r\n", "StreckenRekordName=\r\n", "StehZeit=2,5\r\n",
        "S_Time=45000\r\n", "Tonausgabe=True\r\n", "HTMLDruckVorlage=ab.htm\r\n",
        "[LICHTSCHRANKEN]\r\nX=1\r\n", "AnzahlSpuren=4\r\n"})
    EXPECT_TRUE(ini.contains(QString::fromLatin1(line))) << line;
  EXPECT_FALSE(ini.contains(QStringLiteral("Rundenzeitvorgabe")));
  EXPECT_FALSE(ini.contains(QStringLiteral("StartAmpelLogo")));
}

TEST_F(OptionsTest, SaveWithoutPitHardwareAndInTraining) {
  writeIni("[BOXENSTOPP]\r\nTanken=True\r\n");
  s().tPitStop.bPitStopHardware = false;
  // Differs from the file's Tanken=True, so the unchanged section proves that it was skipped and
  // not just rewritten with the same value.
  s().tPitStop.bRefuel = false;
  SaveOptions();
  EXPECT_TRUE(iniBytes().startsWith("[BOXENSTOPP]\r\nTanken=True\r\n[SET]"));

  const QByteArray before = iniBytes();
  // A changed value that a save would write, so equal bytes at the end mean that neither call
  // touched the file.
  s().iRaceLaps = 77;
  gTrainingMode = true;
  SaveOptions();
  // Taken back before the other flag is set, so that each mode is shown to block the save by
  // itself.
  gTrainingMode = false;
  gQualifyingMode = true;
  SaveOptions();
  gQualifyingMode = false;
  EXPECT_EQ(iniBytes(), before);
}

TEST_F(OptionsTest, F11AppliesNothing) {
  const int16_t laps = s().iRaceLaps;
  RunF11();
  ShowWizardAfterF11();
  // The whole log is compared, so an additional call or another order fails too.
  EXPECT_EQ(fakes.log.lines,
            (QStringList{QStringLiteral("CloseWizardPort()"), QStringLiteral("ShowWizard()")}));
  EXPECT_EQ(s().iRaceLaps, laps);
}

// F10 on a settings file that cannot be written (its folder gone): the user hears what and
// where, the values hold, and the close writes them once it can.
TEST_F(OptionsTest, ASaveThatFailsIsSaidAndWaitsForTheClose) {
  const QString good = s().sIniFile;
  // The folder does not exist yet, which makes the write fail without touching file permissions.
  s().sIniFile = good + ".fehlt/talmeko.ini";
  s().iScale = 43;
  EXPECT_FALSE(SaveOptions());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(prompts->asked()[0].text.startsWith("Die Einstellungen konnten nicht geschrieben "
                                                  "werden:\r\n"))
      << prompts->asked()[0].text.toStdString();
  EXPECT_TRUE(prompts->asked()[0].text.contains("Es geht nichts verloren"));
  EXPECT_EQ(UnwrittenList().size(), 1);
  EXPECT_EQ(s().iScale, 43);
  // The folder back: the close's retry writes the values.
  ASSERT_TRUE(QDir().mkpath(good + ".fehlt"));
  // Forgets the first message, so the check after the close sees only what the retry asks.
  prompts->clear();
  EXPECT_TRUE(UnwrittenAllowClose());
  EXPECT_TRUE(prompts->asked().empty());
  QFile f(s().sIniFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("Stab=43\r\n"));
  // The test made this folder itself and removes it again.
  QDir(good + ".fehlt").removeRecursively();
}

// A run the user chose to keep read-only: F10 takes the values and says nothing more (the
// status bar already does); nothing waits for the close either.
TEST_F(OptionsTest, ASaveInAReadOnlyRunIsNoFailure) {
  writeIni("[SET]\r\nStab=32\r\n");
  SetReadOnlyDataFolder(QFileInfo(s().sIniFile).absolutePath());
  s().iScale = 43;
  SaveOptions();
  // The read-only folder is global state; left in place, it would block the saves of later tests.
  SetReadOnlyDataFolder(QString());
  // The text after << is evaluated only when the check fails, and then a first message exists.
  EXPECT_TRUE(prompts->asked().empty()) << prompts->asked()[0].text.toStdString();
  EXPECT_TRUE(UnwrittenList().isEmpty());
  EXPECT_EQ(s().iScale, 43);
  // The new scale lives in memory only; the file still says 32.
  EXPECT_EQ(iniBytes(), QByteArray("[SET]\r\nStab=32\r\n"));
}
