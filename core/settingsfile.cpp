/*
 * Turns the texts of the settings file into live values, supplying defaults where a key is missing
 * and limits where a number is out of range. InitSettingsDefaults has to run first, because it
 * sets the file path and the key-name table the reads rely on. ReadSettingsFile then checks the
 * file's size, reads the lane count and goes through the sections; the later steps read further
 * keys, and some of them deliberately override earlier results. Results go to the record behind
 * Live(), to gSettingsFileValues and to the light-barrier, USB box and control unit globals. In
 * the usual row a text that cannot be converted leaves the field as it was, so whatever was stored
 * before the read acts as the fallback.
 */
#include "core/settingsfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/inikeys.h"
#include "core/lanelimit.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/sounds.h"

SettingsFileValues gSettingsFileValues;

// Assigning a fresh object also empties the optional lane entries, so lanes that a later read does
// not reach hold no value rather than one from an earlier run.
void ResetSettingsFileValues() { gSettingsFileValues = SettingsFileValues{}; }

namespace {

using namespace inirule;

// Compared as exact text: "0" takes the special branch of a row, while "00" or "0.0" goes on to
// the number conversion.
const QString kZero = QStringLiteral("0");

// An empty optional means the conversion failed, and then the field is not touched. Callers depend
// on this: a default stored beforehand survives a garbled text, and without one the value of the
// previous read stays.
template <typename T>
void Apply(T& field, const std::optional<T>& v) {
  if (v) field = *v;
}

// The common Boolean row: empty or "0" false, else rule B.
void ReadFlag(bool& field, int section, int key) {
  const QString v = ReadIni(section, key);
  // Only empty and "0" force false. A text that does not convert keeps the flag's earlier value,
  // so a garbled entry does not switch a flag off.
  if (v.isEmpty() || v == kZero)
    field = false;
  else
    Apply(field, B(v));
}

QString ExistingFileOrEmpty(const QString& v) { return FileExists(v) ? v : QString(); }

// The stem is looked up in the key-name table, so InitIniNameTables must have run. For lane 3 the
// result is the stem's text followed by "3".
QString NumberedKey(int stem, int n) { return Live().aIniKeys[stem] + QString::number(n); }

int LanesToRead() { return LaneCount(); }

// A lane count outside 1..kMaxLanes would index past the lane tables.
void ReadLaneCount() {
  SettingsRecord& s = Live();
  const QString v = ReadIni(ini::kSet, ini::kLaneCount);
  if (v.isEmpty()) {
    s.iLaneCount = 2;
    return;
  }
  // A rejected value changes nothing: "0" leaves the count that was there, which is the 2
  // ReadSettingsFile stores just before the call.
  const auto n = I(v);
  if (n && *n >= 1 && *n <= kMaxLanes) s.iLaneCount = *n;
}

// Step 10: drivers and cars, box, scale, length, sound, dead time, time format and the race
// values, the second port.
void ReadGeneralSettings() {
  SettingsRecord& s = Live();
  SettingsFileValues& x = gSettingsFileValues;

  // Driver names are read for every possible lane, whatever the lane count, so a lane added later
  // already has a name. Lane 3 without an entry becomes "Fahrer 3".
  for (int lane = 1; lane <= kMaxLanes; ++lane) {
    const QString v = ReadIni(ini::kSet, ini::kDriverKeys[lane]);
    x.aDriverNames[lane] = v.isEmpty() ? QStringLiteral("Fahrer ") + QString::number(lane) : v;
  }
  // Car names stop at the lanes in use; entries above that are not touched here. This is why the
  // lane count has to be read before this function runs.
  for (int lane = 1; lane <= LanesToRead(); ++lane)
    x.aCarNames[lane] = ReadIniNamed(ini::kSet, NumberedKey(ini::kCarStem, lane));

  QString v = ReadIni(ini::kSet, ini::kBoxType);
  if (v.isEmpty())
    s.iBoxTypeIni = 0;
  else
    Apply(s.iBoxTypeIni, VInt(v));

  v = ReadIni(ini::kSet, ini::kScale);
  if (v.isEmpty())
    s.iScale = 32;
  else
    Apply(s.iScale, VInt(v));

  v = ReadIni(ini::kSet, ini::kTrackLength);
  if (v.isEmpty() || v == kZero)
    s.dTrackLength = 5.8;
  else
    Apply(s.dTrackLength, D(v));
  // Written as a negated comparison so that it catches not-a-number as well as zero and negative
  // lengths: "-3" ends as 5.8.
  if (!(s.dTrackLength > 0)) s.dTrackLength = 5.8;

  v = ReadIni(ini::kSet, ini::kSoundOn);
  if (v.isEmpty())
    s.bSoundOn = true;
  else if (v == kZero)
    s.bSoundOn = false;
  else
    Apply(s.bSoundOn, B(v));

  // Here "0" counts as missing and gives one second, so a dead time of zero cannot be set with
  // that text.
  v = ReadIni(ini::kSet, ini::kDeadTime);
  if (v.isEmpty() || v == kZero)
    s.dDeadTime = 1.0;
  else
    Apply(s.dDeadTime, D(v));

  // A missing format is stored in the file as well as in the record, so the key is there to edit
  // after the first start. An existing format is only trimmed.
  v = ReadIni(ini::kSet, ini::kTimeFormat);
  if (v.isEmpty()) {
    s.sTimeFormat = QStringLiteral("###0.000");
    WriteIni(ini::kSet, ini::kTimeFormat, s.sTimeFormat);
  } else {
    s.sTimeFormat = v.trimmed();
  }

  v = ReadIni(ini::kSet, ini::kLapChart);
  if (v.isEmpty())
    s.bLapChart = true;
  else if (v == kZero)
    s.bLapChart = false;
  else
    Apply(s.bLapChart, B(v));

  v = ReadIni(ini::kSet, ini::kMaxComPort);
  if (v.isEmpty())
    s.lMaxComPort = 15;
  else
    Apply(s.lMaxComPort, ILong(v));

  v = ReadIni(ini::kSet, ini::kRaceType);
  if (v.isEmpty())
    s.iRaceType = 0;
  else
    Apply(s.iRaceType, I(v));

  ReadFlag(s.bBestLapRanking, ini::kSet, ini::kBestLapRanking);
  ReadFlag(s.bEndAtFirstFinish, ini::kSet, ini::kEndAtFirstFinish);
  ReadFlag(s.bEndWhenAllFinished, ini::kSet, ini::kEndWhenAllFinished);

  v = ReadIni(ini::kSet, ini::kComPort2);
  if (v.isEmpty() || v == kZero)
    s.iComPort2 = 0;
  else
    Apply(s.iComPort2, I(v));

  // Must follow the read of the port number, since a missing mode clears that number again. A mode
  // of "0" is different: the port number stays and only the mode is set to kPort2None.
  v = ReadIni(ini::kSet, ini::kComPort2Mode);
  if (v.isEmpty())
    s.iComPort2 = 0;  // a port without its mode is no second port
  else if (v == kZero)
    s.iComPort2Mode = kPort2None;
  else
    Apply(s.iComPort2Mode, I(v));
}

// Step 12: the pause keys, each written back when missing, then the first port.
void ReadPauseSettingsAndPort() {
  SettingsRecord& s = Live();

  QString v = ReadIni(ini::kSet, ini::kPauseStartLight);
  if (v.isEmpty()) {
    s.bPauseStartLight = false;
    WriteIni(ini::kSet, ini::kPauseStartLight, QStringLiteral("False"));
  } else if (v == kZero) {
    s.bPauseStartLight = false;
  } else {
    Apply(s.bPauseStartLight, B(v));
  }

  v = ReadIni(ini::kSet, ini::kPausePanel);
  if (v.isEmpty()) {
    s.bPausePanel = false;
    WriteIni(ini::kSet, ini::kPausePanel, QStringLiteral("False"));
  } else if (v == kZero) {
    s.bPausePanel = false;
  } else {
    Apply(s.bPausePanel, B(v));
  }
  // The start light in a pause depends on the pause panel, so this runs after both keys are read.
  // "True" for the light with "False" for the panel ends as false in memory, while the file keeps
  // its text.
  if (!s.bPausePanel) s.bPauseStartLight = false;

  v = ReadIni(ini::kSet, ini::kPauseTimeAddMs);
  if (v.isEmpty()) {
    s.lPauseTimeAddMs = 0;
    WriteIni(ini::kSet, ini::kPauseTimeAddMs, kZero);
  } else if (v == kZero) {
    s.lPauseTimeAddMs = 0;
  } else {
    Apply(s.lPauseTimeAddMs, ILong(v));
  }

  // Unlike the row above, "0" has no branch of its own and goes through the conversion; only a
  // missing key gives 1.
  v = ReadIni(ini::kSet, ini::kPauseDelay);
  if (v.isEmpty()) {
    s.iPauseDelay = 1;
    WriteIni(ini::kSet, ini::kPauseDelay, QStringLiteral("1"));
  } else {
    Apply(s.iPauseDelay, I(v));
  }

  // A port name with letters is no port at all.
  v = ReadIni(ini::kSet, ini::kComPort);
  if (v.isEmpty() || !N(v))
    s.iComPort = 0;
  else
    Apply(s.iComPort, VInt(v));
}

// Step 14: the track record, its holder and the start-light delay.
void ReadTrackRecordSettings() {
  SettingsRecord& s = Live();
  // 1E+18 and 1E+16 both stand for "no record": any lap beats them.
  QString v = ReadIni(ini::kSet, ini::kTrackRecord);
  if (v.isEmpty()) {
    s.dTrackRecord = 1E+18;
  } else if (v == kZero) {
    s.dTrackRecord = 1E+16;
  } else {
    // A record of 0 s or less could never be beaten; such a value counts as none.
    const auto d = D(v);
    s.dTrackRecord = d && *d > 0 ? *d : 1E+18;
  }

  s.sTrackRecordHolder = ReadIni(ini::kSet, ini::kTrackRecordHolder);

  // The default is stored before the read, so a missing and an unconvertible value both end as 2.
  // A value above the limit also falls back to 2 instead of being cut to 60: 60 stays, 61 becomes
  // 2.
  s.lStartDelayMax = 2;
  v = ReadIni(ini::kSet, ini::kStartDelayMax);
  if (!v.isEmpty()) Apply(s.lStartDelayMax, ILong(v));
  if (s.lStartDelayMax > 60) s.lStartDelayMax = 2;
}

// Step 16: gap picture, lane states, debug mode and simulation.
void ReadLaneStatesAndModes() {
  SettingsRecord& s = Live();
  SettingsFileValues& x = gSettingsFileValues;

  QString v = ReadIni(ini::kSet, ini::kGapPicture);
  if (v.isEmpty()) {
    x.iGapPicture = 0;
  } else {
    const auto item = VInt(v);
    // A missing key selects item 0, but a present value outside 0..2 selects none: "3" gives -1,
    // and so does a text that is no number.
    x.iGapPicture = item && *item >= 0 && *item <= 2 ? *item : -1;
  }

  for (int lane = 1; lane <= LanesToRead(); ++lane) ReadLaneState(lane);

  // The mere presence of a text counts, not its meaning: even "0" or "False" turns debug mode on.
  s.bDebug = !ReadIni(ini::kSet, ini::kDebug).isEmpty();

  if (ReadIni(ini::kSet, ini::kSimulation).trimmed() == QLatin1String("1")) {
    s.iSimulation = 1;
    // Replaces the sensor mode that ReadLightBarrierSettings chose and relies on the flag from
    // ReadPitStopSettings, so both must have run. It also has to come before
    // ReadControlUnitSettings, which can clear the hardware flag.
    if (s.tPitStop.bPitStopHardware) s.iSensorMode = kSensorNoCarIds;
  } else {
    s.iSimulation = 0;
  }
}

// Step 18: start-light logo and printout.
void ReadPrintSettings() {
  SettingsRecord& s = Live();
  // A path whose file no longer exists is dropped here, so later code sees an empty name instead
  // of a dead path. The entry in the settings file is left alone.
  s.sStartLightLogo = ExistingFileOrEmpty(ReadIni(ini::kSet, ini::kStartLightLogo));
  s.sPrintTemplate = ExistingFileOrEmpty(ReadIni(ini::kSet, ini::kPrintTemplate));
  const QString v = ReadIni(ini::kSet, ini::kPrintAtRaceEnd);
  // Differs from ReadFlag in both edge cases: a missing key keeps the current value, and a text
  // that cannot be converted gives false.
  if (!v.isEmpty()) s.bPrintAtRaceEnd = B(v).value_or(false);
}

}  // namespace

// The lane indexes a fixed array, so it must be from 1 to kMaxLanes. A missing key stores true,
// which the later toggle turns into an active lane; lanes are therefore active unless the file
// says otherwise.
void ReadLaneState(int lane) {
  const QString v = ReadIniNamed(ini::kSet, NumberedKey(ini::kLaneActiveStem, lane));
  bool inactive = false;  // the lane record's state before the read
  if (v.isEmpty())
    inactive = true;
  else
    Apply(inactive, B(v));
  gSettingsFileValues.aInactiveBeforeToggle[static_cast<size_t>(lane)] = inactive;
}

// ---------------------------------------------------------------------------------------------
// Name tables and defaults

QString FindDecimalSeparator() {
  // 1/12 is 0.0833..., a number that cannot be written without a separator, so the text shows
  // which one the system uses. Anything but a comma counts as a point.
  return basic::NumToText(1.0 / 12).contains(QLatin1Char(',')) ? QStringLiteral(",")
                                                               : QStringLiteral(".");
}

void InitSettingsDefaults() {
  SettingsRecord& s = Live();
  const QString program = ProgramFileName();
  s.iMaxLanes = 8;
  s.sIniFile = JoinPath(s.sDataFolder, program + QStringLiteral(".ini"));
  // Fills the table that turns key numbers into key names; a read of the file before this point
  // would have no names to look up.
  InitIniNameTables();

  s.iRaceLaps = 10;
  s.iScale = 32;
  s.dRaceDuration = 180;
  s.sLcdFontName = QStringLiteral("LCDfont");
  // The index is the lane and entry 0 is a filler. Numbers 5 to 16 belong to the events below, so
  // lanes 5 to 8 continue at 17 to 20. A new sound must not reuse a number, or two uses would
  // share one table entry.
  s.aLaneSounds = {0, 1, 2, 3, 4, 17, 18, 19, 20};
  s.iSoundRaceEnd = 5;
  s.iSoundStart = 6;
  s.iSoundStartLamp = 7;
  s.iSoundFalseStart = 8;
  s.iSoundLastLap = 9;
  s.iSoundTimeUp = 10;
  s.iSoundRefuel = 11;
  s.iSoundTankFull = 12;
  s.iSoundPauseOn = 13;
  s.iSoundPauseOff = 14;
  s.iSoundBestLap = 15;
  s.iSoundTrackRecord = 16;

  // Has to follow the number assignments above: it finds each built-in sound's entry through these
  // fields and skips a number below 1.
  InitSoundTable();

  s.sRaceLogFolder = s.sDataFolder;
  s.aRaceLogFiles[0].clear();
  // File 2 carries the plain name, the same one sRaceLogFile gets below. For a program called
  // "talmeko" the names are "1_talmeko.lst", "talmeko.lst", "3_talmeko.lst" and so on up to 8.
  for (int n = 1; n <= 8; ++n)
    s.aRaceLogFiles[n] =
        n == 2 ? program + QStringLiteral(".lst")
               : QString::number(n) + QLatin1Char('_') + program + QStringLiteral(".lst");
  s.sRaceLogFile = program + QStringLiteral(".lst");
}

// ---------------------------------------------------------------------------------------------
// A settings file too large to read

QString KeptSettingsFileName(const QString& sIniFile, const QDateTime& when) {
  // Only the part after the last dot counts as the suffix, so "a.b.ini" keeps "a.b" in front of
  // the added text and ".ini" at the end.
  const QFileInfo info(sIniFile);
  const QString stem = info.completeBaseName() + QStringLiteral("-zu-gross-") +
                       when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString name = info.dir().filePath(stem + suffix);
  // The count starts at 2 because the unnumbered name is the first: if that is taken, the next try
  // ends in "-2", then "-3". The result was free at the time of the check only; nothing is created
  // here.
  for (int n = 2; QFileInfo::exists(name); ++n)
    name = info.dir().filePath(stem + QLatin1Char('-') + QString::number(n) + suffix);
  return name;
}

OversizedSettings CheckSettingsFileSize() {
  const QString path = Live().sIniFile;
  const QFileInfo info(path);
  // A missing file or an empty path is no problem here, as there is nothing to read. The limit
  // itself is still allowed; one byte more is too large.
  if (path.isEmpty() || !info.isFile() || info.size() <= kIniMaxFileBytes)
    return OversizedSettings::None;

  // A file this large was never written by the program (a real one holds a few KB): it is
  // not read. The user is told, and the file is kept under a new name so that the program
  // can start with a fresh one and keep what the user chooses from now on.
  WriteLogFile(QStringLiteral("ReadSettingsFile: ") + path, err::kOutOfMemory, false);
  // The name is fixed before the question is asked, so the one shown to the user is the one the
  // rename uses, even if the dialog stays open for minutes.
  const QString kept = KeptSettingsFileName(path, QDateTime::currentDateTime());
  // Bytes become megabytes with one decimal in the user's number format: 1,572,864 bytes are shown
  // as 1.5 or 1,5.
  const QString size =
      QLocale().toString(static_cast<double>(info.size()) / (1024.0 * 1024.0), 'f', 1);
  const QString crlf = QStringLiteral("\r\n");
  const int answer =
      MsgBox(QStringLiteral("Die Einstellungsdatei") + crlf + QDir::toNativeSeparators(path) +
                 crlf + QStringLiteral("kann nicht gelesen werden: Sie ist ") + size +
                 QStringLiteral(" MB groß, eine Einstellungsdatei hat nur wenige KB (erlaubt ist "
                                "höchstens 1 MB).") +
                 crlf + crlf + QStringLiteral("Soll die Datei unverändert unter dem Namen") + crlf +
                 QFileInfo(kept).fileName() + crlf +
                 QStringLiteral("aufbewahrt und eine neue Einstellungsdatei angelegt werden?") +
                 crlf + crlf +
                 QStringLiteral("Bei \"Nein\" startet das Programm mit den Grundeinstellungen, und "
                                "Einstellungen werden bis zum Programmende nicht gespeichert."),
             vb::YesNo | vb::Exclamation, AppTitle());
  // Every answer other than Yes counts as a refusal, so the file is renamed only on clear consent.
  if (answer != vb::Yes) return OversizedSettings::Refused;

  // QFile::rename does not overwrite an existing target; it fails instead. A failure is reported
  // as Refused, so the caller handles it like "Nein" and the large file stays where it is.
  if (!QFile::rename(path, kept)) {
    WriteLogFile(QStringLiteral("ReadSettingsFile: ") + kept, err::kPathFileAccess, false);
    MsgBox(QStringLiteral("Die Einstellungsdatei konnte nicht umbenannt werden:") + crlf +
               QDir::toNativeSeparators(path) + crlf + crlf +
               QStringLiteral("Das Programm startet mit den Grundeinstellungen, und "
                              "Einstellungen werden bis zum Programmende nicht gespeichert."),
           vb::OKOnly | vb::Critical, AppTitle());
    return OversizedSettings::Refused;
  }
  return OversizedSettings::Kept;
}

// ---------------------------------------------------------------------------------------------
// Start-up's reading

void ReadSettingsFile() {
  IniReadBatch batch;  // a few hundred keys, one reading of the file
  SettingsRecord& s = Live();
  // "Nein": the program said it saves no settings until it ends, so nothing waits for the close.
  const bool refused = CheckSettingsFileSize() == OversizedSettings::Refused;
  KeepFileUnwritten(refused ? s.sIniFile : QString());
  s.bWinnerShown = false;
  // This is the fallback for ReadLaneCount, which ignores a value out of range. Without it such a
  // file would leave the count of an earlier read in force.
  s.iLaneCount = 2;
  // Comes before ReadGeneralSettings, whose loop over the car names runs up to the lane count.
  ReadLaneCount();

  s.lMainDesignHeight = 8595;
  s.lMainDesignWidth = 12000;

  s.sDecimalSeparator = FindDecimalSeparator();
  InitMessageTexts();

  ReadGeneralSettings();
  ReadTrackPowerSettings();
  ReadPauseSettingsAndPort();
  // Starts each entry from its built-in file and then applies the user's choice, so the sound
  // table must already have been built by InitSettingsDefaults.
  LoadSoundTable();
  ReadTrackRecordSettings();
  ReadPitStopSettings();
  ReadLightBarrierSettings();
}

void ReadSettingsFileAfterScreenSetup() {
  IniReadBatch batch;
  // The order of these calls matters. Simulation looks at the pit-stop hardware flag before the
  // control unit may clear it, and the USB box is read before the control unit, which may mark it
  // as not connected; swapped, the box's own key would undo that.
  ReadLaneStatesAndModes();
  ReadUsbBoxSettings();
  ReadControlUnitSettings();
  ReadPrintSettings();
}

void ReadSettingsAfterHardwareStart() {
  IniReadBatch batch;
  SettingsRecord& s = Live();
  s.bDebug = !ReadIni(ini::kSet, ini::kDebug).isEmpty();
  // Only "0" selects type 0, and it also forces two lanes in place of the count set by earlier
  // steps. A missing key or any other text gives type 1 and leaves the count alone.
  if (ReadIni(ini::kSet, ini::kDisplayType).trimmed() == kZero) {
    s.iDisplayType = 0;
    s.iLaneCount = 2;
  } else {
    s.iDisplayType = 1;
  }
  ReadAgentSettings();
}

void ReadRaceLapsAndDuration() {
  SettingsRecord& s = Live();
  // A count that rounds to no lap at all would end every race at once.
  QString v = ReadIni(ini::kSet, ini::kRaceLaps);
  // Two checks are needed: "0.4" is above zero but rounds to 0 laps, so the second one turns it
  // into 10. A number the conversion cannot hold gives 10 too.
  if (V(v) > 0) {
    const auto laps = VInt(v);
    s.iRaceLaps = laps && *laps > 0 ? *laps : 10;
  } else {
    s.iRaceLaps = 10;
  }

  // The options window writes the seconds in the system's number format, "79,8" where the
  // comma is the separator: the whole of such a number counts, not only its part before the
  // comma. Any other text is taken by its leading number.
  v = ReadIni(ini::kSet, ini::kRaceDuration);
  const double lead = V(v);
  if (lead > 0) {
    const auto full = D(v);
    // The full conversion is trusted only when it is less than 1 away from the leading number.
    // "79,8" read as 79.8 differs from 79 by 0.8 and is taken; had it been read as 798, the gap of
    // 719 would make 79 win.
    s.dRaceDuration = full && *full > 0 && std::fabs(*full - lead) < 1 ? *full : lead;
  } else {
    // Replaces the 180 seconds from InitSettingsDefaults, so after this step a duration without a
    // positive number is five minutes.
    s.dRaceDuration = 300;
  }
}

int32_t ReadStartupTimerInterval() {
  // The timer's tick ends start-up, so it must come: a value that is no positive number of
  // milliseconds gives the usual second.
  const QString v = ReadIniNamed(ini::kSet, ini::kStartupTimerKey);
  if (v.isEmpty()) return 1000;
  const auto ms = VLong(v);
  // Values above a minute are discarded, not cut down: 60000 is accepted, 60001 gives 1000. A long
  // interval would hold up the end of start-up.
  if (!ms || *ms <= 0 || *ms > 60000) return 1000;
  return *ms;
}

// ---------------------------------------------------------------------------------------------
// Sections

void ReadTrackPowerSettings() {
  TrackPowerSettingsRecord& p = Live().tTrackPower;
  // Shared by both limits. The last step runs on every path, so the field ends without a sign and
  // at most 100, even when the text did not convert and the old value stays: "-12" becomes 12,
  // "250" becomes 100.
  const auto limit = [](double& field, int key) {
    const QString v = ReadIni(ini::kTrackPower, key);
    if (v.isEmpty())
      field = 5;
    else if (v == kZero)
      field = 0;
    else
      Apply(field, D(v));  // a hand-written "12.5" is 12.5, not 125
    field = std::min(std::fabs(field), 100.0);
  };
  limit(p.dTankLimit, ini::kTankLimit);
  limit(p.dTyreLimit, ini::kTyreLimit);

  // The absolute value of -32768 does not fit; that counts as a failed conversion.
  const auto absInt = [](const std::optional<int16_t>& v) -> std::optional<int16_t> {
    if (!v || *v == INT16_MIN) return std::nullopt;
    return static_cast<int16_t>(std::abs(*v));
  };

  // Missing and "0" both mean 300. A sign is dropped, so "-450" gives 450; INT32_MIN is left out
  // because its absolute value does not fit the type, and the field then keeps its value.
  QString v = ReadIni(ini::kTrackPower, ini::kStutterTime);
  if (v.isEmpty() || v == kZero)
    p.iStutterTime = 300;
  else if (const auto t = ILong(v); t && *t != INT32_MIN)
    p.iStutterTime = std::abs(*t);

  v = ReadIni(ini::kTrackPower, ini::kStutterFactor);
  if (v.isEmpty() || v == kZero)
    p.dStutterFactor = 1.0;
  else
    Apply(p.dStutterFactor, D(v));  // a hand-written "0.5" is half, not 5
  p.dStutterFactor = std::fabs(p.dStutterFactor);

  ReadFlag(p.bStutterAtLimits, ini::kTrackPower, ini::kStutterAtLimits);
  ReadFlag(p.bFalseStartPowerCut, ini::kTrackPower, ini::kFalseStartPowerCut);

  v = ReadIni(ini::kTrackPower, ini::kFalseStartPowerOffTime);
  if (v.isEmpty() || v == kZero)
    p.iFalseStartPowerOffTime = 2;
  else
    Apply(p.iFalseStartPowerOffTime, absInt(I(v)));
  // The value for too large a number differs from the one for a missing key: nothing stored gives
  // 2, 60 stays 60, and 61 becomes 6.
  if (p.iFalseStartPowerOffTime > 60) p.iFalseStartPowerOffTime = 6;  // six, as stored files expect

  ReadFlag(p.bPowerOffInPause, ini::kTrackPower, ini::kPowerOffInPause);
  ReadFlag(p.bPowerOffAtFinish, ini::kTrackPower, ini::kPowerOffAtFinish);

  // Missing and "0" differ here: no key gives 2, while "0" gives 5, the same value a time above 60
  // falls back to.
  v = ReadIni(ini::kTrackPower, ini::kFinishPowerOffTime);
  if (v.isEmpty()) {
    p.lFinishPowerOffTime = 2;
  } else if (v == kZero) {
    p.lFinishPowerOffTime = 5;
  } else {
    const auto t = absInt(I(v));
    if (t) p.lFinishPowerOffTime = *t;
  }
  if (p.lFinishPowerOffTime > 60) p.lFinishPowerOffTime = 5;
}

void ReadPitStopSettings() {
  PitStopSettingsRecord& p = Live().tPitStop;
  // For these values "0" means "not set" and gives the fallback, so a rate or time of zero cannot
  // be chosen with that text.
  const auto decimal = [](double& field, int key, double fallback) {
    const QString v = ReadIni(ini::kPitStop, key);
    if (v.isEmpty() || v == kZero)
      field = fallback;
    else
      Apply(field, D(v));
  };

  ReadFlag(p.bRefuel, ini::kPitStop, ini::kRefuel);
  ReadFlag(p.bPitStopHardware, ini::kPitStop, ini::kPitStopHardware);

  QString v = ReadIni(ini::kPitStop, ini::kPitStopCount);
  if (v.isEmpty())
    p.lPitStopCount = 1;
  else
    Apply(p.lPitStopCount, VLong(v));

  decimal(p.dPitStandTime, ini::kPitStandTime, 2.0);

  // A missing key leaves the preset as it is, and only "0" clears it; the rows around it would
  // store a default instead.
  v = ReadIni(ini::kPitStop, ini::kRefLapPreset);
  if (v == kZero)
    p.dRefLapPreset = 0;
  else if (!v.isEmpty())
    Apply(p.dRefLapPreset, D(v));

  decimal(p.dTyreChangeRate, ini::kTyreChangeRate, 25.0);
  decimal(p.dRefuelRate, ini::kRefuelRate, 25.0);
  decimal(p.dPitDebounce, ini::kPitDebounce, 0.09);
  ReadFlag(p.bPitDebug, ini::kPitStop, ini::kPitDebug);
  ReadFlag(p.bTyreChange, ini::kPitStop, ini::kTyreChange);
  ReadFlag(p.bPitEndBeforeLine, ini::kPitStop, ini::kPitEndBeforeLine);
  ReadFlag(p.bTopSpeed, ini::kPitStop, ini::kTopSpeed);

  v = ReadIni(ini::kPitStop, ini::kTopSpeedDistance);
  if (v.isEmpty() || v == kZero)
    p.dTopSpeedDistance = 350.0;
  else
    Apply(p.dTopSpeedDistance, D(v));

  // Derived from two flags read above, so it has to come after both. Code that changes either flag
  // later must work this out again, or the two will disagree.
  p.bPitStopsActive = p.bRefuel || p.bTyreChange;
}

void ReadLightBarrierSettings() {
  SettingsRecord& s = Live();
  LightBarrierRecord& lb = gLightBarriers[0];
  // A value of 0 or below (after rounding) is ignored, so the default stays.
  const auto positive = [](int16_t& field, const QString& v) {
    // Tested before and after the conversion: "0.3" passes the first test, rounds to 0 and is
    // stopped by the second.
    if (V(v) <= 0) return;
    const auto n = VInt(v);
    if (n && *n > 0) field = *n;
  };

  // Three texts select the same mode: "1", "2" and "5" all become 5. Anything else, a missing key
  // included, gives 0.
  const QString mode = ReadIni(ini::kLightBarriers, ini::kSensorMode).trimmed();
  s.iSensorMode =
      mode == QLatin1String("1") || mode == QLatin1String("2") || mode == QLatin1String("5") ? 5
                                                                                             : 0;

  // The defaults are stored afresh on each read, so an ignored entry falls back to them and not to
  // an earlier file's value. Entry 0 is never read from the file; the keys are numbered 1 to 4.
  lb.aPositionThresholds = {0, 32, 50, 67, 100};
  for (int k = 1; k <= 4; ++k)
    positive(
        lb.aPositionThresholds[k],
        ReadIniNamed(ini::kLightBarriers, NumberedKey(ini::kPositionThresholdStem, k)).trimmed());
  // Only the last pair is compared: with 90 for the third and 80 for the fourth, the fourth
  // becomes 100. Equal values are left as they are.
  if (lb.aPositionThresholds[4] < lb.aPositionThresholds[3]) lb.aPositionThresholds[4] = 100;

  lb.aPulseCounts = {0, 4, 6, 8, 10};
  for (int k = 1; k <= 4; ++k)
    positive(lb.aPulseCounts[k],
             ReadIniNamed(ini::kLightBarriers, NumberedKey(ini::kPulseCountStem, k)).trimmed());

  s.iHoleCountTimeout = 125;
  positive(s.iHoleCountTimeout, ReadIni(ini::kLightBarriers, ini::kHoleCountTimeout).trimmed());

  // The hardware wizard writes the time back with the system's comma ("0,5"): a positive
  // number in either form counts; anything else keeps the default.
  s.dHoleMin31Time = 2.5;
  const QString t = ReadIni(ini::kLightBarriers, ini::kHoleMin31Time).trimmed();
  if (const auto d = D(t); d && *d > 0) s.dHoleMin31Time = *d;

  // Cleared first, so a missing key, "0" and a text that cannot be converted all end as false.
  s.bPitLaneSensors = false;
  const QString lane = ReadIni(ini::kLightBarriers, ini::kPitLaneSensors).trimmed();
  if (!lane.isEmpty() && lane != kZero) Apply(s.bPitLaneSensors, B(lane));
}

void ReadUsbBoxSettings() {
  UsbBoxRecord& box = gUsbBox[1];
  // Unlike ReadFlag, a missing key keeps the box record's present value, so defaults set elsewhere
  // are not overwritten with false.
  const auto flag = [](bool& field, int key) {
    const QString v = ReadIni(ini::kUsbBox, key);
    if (v.isEmpty()) return;
    if (v == kZero)
      field = false;
    else
      Apply(field, B(v));
  };
  flag(box.bConnected, ini::kUsbConnected);
  const QString v = ReadIni(ini::kUsbBox, ini::kUsbHardwareKind);
  if (v.isEmpty())
    box.iHardwareKind = kUsbHardwareUnknown;
  else
    Apply(box.iHardwareKind, I(v));
  flag(box.bTrafficLight, ini::kUsbTrafficLight);
  flag(box.bNoRC2Long, ini::kUsbNoRC2Long);
}

void ReadUsbBoxMode() {
  UsbBoxRecord& box = gUsbBox[1];
  const QString v = ReadIni(ini::kUsbBox, ini::kUsbMode);
  // Without an entry the mode already in the record stands; only "0" sets kUsbNoMode outright.
  if (v.isEmpty()) return;
  if (v == kZero)
    box.iMode = kUsbNoMode;
  else
    Apply(box.iMode, VInt(v));
}

void ReadControlUnitSettings() {
  SettingsRecord& s = Live();
  ControlUnitRecord& cu = gControlUnit[1];

  s.bControlUnit = false;
  const QString v = ReadIni(ini::kControlUnit, ini::kControlUnitOn);
  // A control unit that is switched on dictates the set-up: eight lanes, no pit-stop hardware, no
  // top speed, no USB box and no second port. These lines overwrite what the other sections
  // delivered, so this must run after them.
  if (!v.isEmpty() && B(v).value_or(false)) {
    s.bControlUnit = true;
    s.iLaneCount = 8;
    s.tPitStop.bPitStopHardware = false;
    s.iDisplayType = 1;
    s.tPitStop.bTopSpeed = false;
    gUsbBox[1].bConnected = false;
    s.iComPort2Mode = kPort2None;
  }

  // A missing key keeps the record's value, but a text that cannot be converted switches the
  // option off.
  const auto option = [](bool& field, int key) {
    const QString o = ReadIni(ini::kControlUnit, key);
    if (!o.isEmpty()) field = B(o).value_or(false);
  };
  option(cu.bSetTank, ini::kCuSetTank);
  option(cu.bCuDialog, ini::kCuDialog);
  option(cu.bTankReset, ini::kCuTankReset);
  option(cu.bPositionTower, ini::kCuPositionTower);
}

bool WriteReporterSwitch(bool bOn, const QString& file) {
  const QString section = QStringLiteral("AGENT"), key = QStringLiteral("AN");
  // Leaving the key missing counts as success, since nothing had to be written. Once the key holds
  // a text, switching off replaces it with "False".
  if (!bOn && IniReadValue(section, key, file).isEmpty()) return true;
  return IniWriteValue(section, key, bOn ? QStringLiteral("True") : QStringLiteral("False"), file);
}

void ReadAgentSettings() {
  SettingsFileValues& x = gSettingsFileValues;

  QString v = ReadIni(ini::kAgent, ini::kReporterOn);
  // Cleared on each read and set again only when the key is missing, so a user who has answered
  // once is not asked again.
  x.bAskReporter = false;
  if (v.isEmpty()) {
    x.bReporterOn = false;
    x.bAskReporter = true;
  } else if (v == kZero) {
    x.bReporterOn = false;
  } else {
    Apply(x.bReporterOn, B(v));
  }

  v = ReadIni(ini::kAgent, ini::kReporterFile).trimmed();
  x.sReporterCharacterFile = v.isEmpty() ? QStringLiteral("merlin.acs") : v;

  ReadFlag(x.bReporterSpeechOn, ini::kAgent, ini::kReporterSpeech);
  // A reporter that is switched on always speaks: this overrides the speech key, which therefore
  // matters only while the reporter is off.
  if (x.bReporterOn) x.bReporterSpeechOn = true;

  v = ReadIni(ini::kAgent, ini::kReporterIdle);
  if (v.isEmpty())
    x.lReporterIdleInterval = 60000;
  else
    Apply(x.lReporterIdleInterval, VLong(v));
  // One minute is both the default and the upper limit: "90000" becomes 60000, shorter intervals
  // stay as written.
  if (x.lReporterIdleInterval > 60000) x.lReporterIdleInterval = 60000;
}
