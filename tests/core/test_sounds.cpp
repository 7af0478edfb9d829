/*
 * Checks the table of twenty sound entries: which built-in file each event gets, how paths travel
 * to and from the [SOUND] section of the settings file, and when an entry is played. All tests
 * work on the global record behind Live(), which the fixture fills with defaults before each test.
 * InitSoundTable followed by LoadSoundTable acts as a program restart: the first puts the built-in
 * files back in memory, the second takes the stored paths. SaveSoundTable writes an empty value
 * for an entry still on its built-in file, and an empty value loads as that file again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/sounds.h"
#include "testsupport.h"

namespace {

class SoundTableTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    Live().sDataFolder = dataFolder();
    InitSettingsDefaults();
  }
  QString ini() const { return Live().sIniFile; }
  // A file that cannot be opened gives "<missing>", so a save that wrote nothing cannot pass for
  // an empty file.
  QByteArray iniBytes() const {
    QFile f(ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Usable numbers run from 1 to 20; entry 0 has neither file nor description.
  SoundEntry& entry(int n) { return Live().aSounds[n]; }
  QString builtIn(const char* file) const { return JoinPath(ProgramFolder(), file); }
};

}  // namespace

TEST_F(SoundTableTest, EveryEventHasItsBuiltInFileAndDescription) {
  const struct {
    int16_t number;
    const char* file;
    const char* description;
  } expected[] = {
      {Live().aLaneSounds[1], "slot1.wav", "Spur/ID 1 Durchfahrt"},
      {Live().aLaneSounds[2], "slot2.wav", "Spur/ID 2 Durchfahrt"},
      {Live().aLaneSounds[3], "slot1.wav", "Spur/ID 3 Durchfahrt*"},
      {Live().aLaneSounds[4], "slot2.wav", "Spur/ID 4 Durchfahrt*"},
      {Live().iSoundRaceEnd, "ende.wav", "Rennende"},
      {Live().iSoundStart, "start.wav", "Start"},
      {Live().iSoundStartLamp, "beep.wav", "Startphase Ampel"},
      {Live().iSoundFalseStart, "stopp.wav", "Frühstart"},
      {Live().iSoundLastLap, "last.wav", "Letzte Runde"},
      {Live().iSoundTimeUp, "time.wav", "Ende Zeitrennen"},
      {Live().iSoundRefuel, "tank.wav", "Tankgeräusch"},
      {Live().iSoundTankFull, "tankfull.wav", "Tank voll"},
      {Live().iSoundPauseOn, "pauseon.wav", "Pause an"},
      {Live().iSoundPauseOff, "pauseoff.wav", "Pause aus"},
      {Live().iSoundBestLap, "besttime.wav", "Rundenbestzeit"},
      {Live().iSoundTrackRecord, "record.wav", "Streckenrecord"},
      {Live().aLaneSounds[5], "slot1.wav", "Spur/ID 5 Durchfahrt*"},
      {Live().aLaneSounds[6], "slot2.wav", "Spur/ID 6 Durchfahrt*"},
      {Live().aLaneSounds[7], "slot1.wav", "Spur/ID 7 Durchfahrt*"},
      {Live().aLaneSounds[8], "slot2.wav", "Spur/ID 8 Durchfahrt*"},
  };
  // Twenty different numbers without a 0 prove that no two events share an entry and that each
  // number field was filled.
  QSet<int> numbers;
  for (const auto& e : expected) {
    numbers << e.number;
    EXPECT_EQ(entry(e.number).sDefaultFile, builtIn(e.file)) << e.number;
    EXPECT_EQ(entry(e.number).sFile, builtIn(e.file)) << e.number;
    EXPECT_EQ(entry(e.number).sDescription, QString::fromUtf8(e.description)) << e.number;
  }
  EXPECT_EQ(numbers.size(), 20);
  EXPECT_FALSE(numbers.contains(0));
  EXPECT_TRUE(entry(0).sFile.isEmpty() && entry(0).sDescription.isEmpty());
}

TEST_F(SoundTableTest, BuiltInFilesAreShortDistinctPcmWaves) {
  QSet<QByteArray> contents;
  QSet<QString> files;
  for (int n = 1; n <= 20; ++n) files << entry(n).sDefaultFile;
  // The eight lane entries share slot1.wav and slot2.wav, so 20 entries name 20 - 6 = 14 files.
  EXPECT_EQ(files.size(), 14);
  for (const QString& path : files) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray b = f.readAll();
    // The fixed offsets below reach up to byte 43, so a shorter file has to end the test here.
    ASSERT_GT(b.size(), 44);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    // WAVE numbers are little-endian: 22050 is 0x5622 and stands as 22 56 00 00. The uchar casts
    // keep bytes from 0x80 up from turning negative and spoiling the result.
    const auto u16 = [&](int at) { return uchar(b[at]) | uchar(b[at + 1]) << 8; };
    const auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 1);       // mono
    EXPECT_EQ(u32(24), 22050u);  // rate
    EXPECT_EQ(u16(34), 16);      // bits
    // Byte 40 holds the data size; at two bytes a sample, 4410 bytes are 2205 samples, or 0.1
    // seconds.
    const double seconds = u32(40) / 2.0 / 22050;
    EXPECT_GE(seconds, 0.1);
    EXPECT_LE(seconds, 0.6);
    contents << b;
  }
  // Equal contents fall together in the set, so two names for the same sound would make it
  // smaller.
  EXPECT_EQ(contents.size(), files.size());
}

TEST_F(SoundTableTest, LoadFollowsTheStoredKeyOfEachEntry) {
  // These two keys are crossed: "Start" belongs to the race-end entry and "REnd" to the start
  // entry. Matching them by name would swap the sounds in existing settings files.
  ASSERT_TRUE(IniWriteValue("SOUND", "Start", "/s/zielflagge.wav", ini()));
  ASSERT_TRUE(IniWriteValue("SOUND", "REnd", "/s/los.wav", ini()));
  ASSERT_TRUE(IniWriteValue("SOUND", "BestRound", "/s/fanfare.wav", ini()));
  ASSERT_TRUE(IniWriteValue("SOUND", "Tank voll", "/s/voll.wav", ini()));
  ASSERT_TRUE(IniWriteValue("SOUND", "Slot1", "", ini()));
  // A path already in memory shows that the empty Slot1 key really puts the built-in file back
  // instead of leaving the entry alone.
  entry(1).sFile = "/s/vorher.wav";
  LoadSoundTable();
  EXPECT_EQ(entry(Live().iSoundRaceEnd).sFile, "/s/zielflagge.wav");
  EXPECT_EQ(entry(Live().iSoundStart).sFile, "/s/los.wav");
  EXPECT_EQ(entry(Live().iSoundBestLap).sFile, "/s/fanfare.wav");
  EXPECT_EQ(entry(Live().iSoundTrackRecord).sFile, "/s/fanfare.wav");
  EXPECT_EQ(entry(Live().iSoundTankFull).sFile, "/s/voll.wav");
  EXPECT_EQ(entry(1).sFile, builtIn("slot1.wav"));
  EXPECT_EQ(entry(2).sFile, builtIn("slot2.wav"));
}

TEST_F(SoundTableTest, SavingAnUnchangedTableEmptiesEveryKey) {
  SaveSoundTable();
  // Nineteen keys for twenty entries, because 15 and 16 share BestRound.
  EXPECT_EQ(iniBytes(),
            "[SOUND]\r\nSlot1=\r\nSlot2=\r\nSlot3=\r\nSlot4=\r\nStart=\r\nREnd=\r\nZEnd=\r\n"
            "Ampel=\r\nFStart=\r\nLRunde=\r\nTank=\r\nTank voll=\r\nPauseOn=\r\nPauseOff=\r\n"
            "BestRound=\r\nSlot5=\r\nSlot6=\r\nSlot7=\r\nSlot8=\r\n");
}

TEST_F(SoundTableTest, TheSharedBestRoundKeyKeepsAChoiceOfEitherEntry) {
  // Only the race best lap chosen: the one key both entries read keeps that choice, so it
  // is not gone after the next start (the track record then plays it too).
  entry(15).sFile = "/s/runde.wav";
  SaveSoundTable();
  EXPECT_EQ(IniReadValue("SOUND", "BestRound", ini()), "/s/runde.wav");
  // Drops the paths held in memory, so what the checks below find can only have come from the
  // file.
  InitSoundTable();
  LoadSoundTable();
  EXPECT_EQ(entry(15).sFile, "/s/runde.wav");
  EXPECT_EQ(entry(16).sFile, "/s/runde.wav");

  // The track record chosen as well: its choice wins the key, and both play it after the next
  // start.
  entry(16).sFile = "/s/rekord.wav";
  entry(8).sFile = QString::fromUtf8("/s/Frühstart.wav");
  SaveSoundTable();
  InitSoundTable();
  LoadSoundTable();
  EXPECT_EQ(entry(15).sFile, "/s/rekord.wav");
  EXPECT_EQ(entry(16).sFile, "/s/rekord.wav");
  EXPECT_EQ(entry(8).sFile, QString::fromUtf8("/s/Frühstart.wav"));
  // The file is written in cp1252, where ü is the single byte FC. The escape ends at the h; a
  // following letter from a to f would be read as part of it.
  EXPECT_TRUE(iniBytes().contains("Ampel=/s/Fr\xFChstart.wav\r\n"));

  // Back to the built-in files: the next save empties the keys again.
  InitSoundTable();
  // Must come before the load, which would otherwise bring the old paths back from the file.
  SaveSoundTable();
  LoadSoundTable();
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(entry(n).sFile, entry(n).sDefaultFile) << n;
  EXPECT_FALSE(iniBytes().contains(".wav"));
}

TEST_F(SoundTableTest, SoundOffSilencesEveryEntryUnlessForced) {
  Live().bSoundOn = false;
  for (int n = 1; n <= 20; ++n) EXPECT_FALSE(PlaySoundEntry(entry(n), false)) << n;
  EXPECT_TRUE(sound->played.isEmpty());
  for (int n = 1; n <= 20; ++n) EXPECT_TRUE(PlaySoundEntry(entry(n), true)) << n;
  EXPECT_EQ(sound->played.size(), 20);

  sound->played.clear();
  Live().bSoundOn = true;
  EXPECT_TRUE(PlaySoundEntry(entry(Live().iSoundStart), false));
  EXPECT_EQ(sound->played, QStringList{builtIn("start.wav")});

  // An entry without a file and a player that refuses both report false.
  EXPECT_FALSE(PlaySoundEntry(entry(0), true));
  sound->result = false;
  EXPECT_FALSE(PlaySoundEntry(entry(1), false));
  // Counted since the clear: start.wav and the refused entry 1. The fake records a call even when
  // it refuses it, while entry 0 did not get that far.
  EXPECT_EQ(sound->played.size(), 2);
}
