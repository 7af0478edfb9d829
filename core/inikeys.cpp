/*
 * Reads and writes single settings by number and turns their texts into numbers and flags. A
 * section and a key number are looked up in the live record's aIniSections and aIniKeys, and the
 * names found there go with sIniFile to IniReadValue or IniWriteValue. InitIniNameTables fills
 * both tables, so it has to run before a number can find its name. The inirule functions work on
 * the text handed to them; D also asks the live record for its decimal separator.
 */
#include "core/inikeys.h"

#include "core/basic.h"
#include "core/inifile.h"
#include "core/settings.h"

// ---------------------------------------------------------------------------------------------
// Access by number

QString ReadIni(int section, int key) {
  const SettingsRecord& s = Live();
  // The range test must come first, since the name test indexes the table. A number between the
  // named ones, such as 40, has an empty name and reads as empty text.
  if (key < 0 || key >= kIniKeyCount || s.aIniKeys[key].isEmpty()) return QString();
  return ReadIniNamed(section, s.aIniKeys[key]);
}

// Takes the key as text, for names outside the table (kStartupTimerKey) and for stems: lane 2 with
// stem 351 is "SpurAktiv2". Section 0 is refused because its table entry is the empty name.
QString ReadIniNamed(int section, const QString& key) {
  const SettingsRecord& s = Live();
  if (section < 1 || section >= kIniSectionCount || key.isEmpty()) return QString();
  return IniReadValue(s.aIniSections[section], key, s.sIniFile);
}

bool WriteIni(int section, int key, const QString& value) {
  const SettingsRecord& s = Live();
  if (key < 0 || key >= kIniKeyCount) return false;
  // A number without a name needs no test of its own: IniWriteValue refuses an empty key and
  // returns false.
  return WriteIniNamed(section, s.aIniKeys[key], value);
}

bool WriteIniNamed(int section, const QString& key, const QString& value) {
  const SettingsRecord& s = Live();
  if (section < 1 || section >= kIniSectionCount) return false;
  return IniWriteValue(s.aIniSections[section], key, value, s.sIniFile);
}

// ---------------------------------------------------------------------------------------------
// Conversion rules

namespace inirule {

double V(const QString& text) { return basic::Val(text); }
// V yields a number for any text, so only the range check can fail: "abc" gives 0, while "40000"
// lies above 32767 and gives no value.
std::optional<int16_t> VInt(const QString& text) { return basic::CInt(V(text)); }
std::optional<int32_t> VLong(const QString& text) { return basic::CLng(V(text)); }

std::optional<double> N(const QString& text) { return basic::CDbl(text); }

std::optional<int16_t> I(const QString& text) {
  const auto v = N(text);
  // A failed conversion is passed on as no value, where VInt would go on with 0.
  return v ? basic::CInt(*v) : std::nullopt;
}

std::optional<int32_t> ILong(const QString& text) {
  const auto v = N(text);
  return v ? basic::CLng(*v) : std::nullopt;
}

std::optional<double> D(const QString& text) {
  const QString sep = Live().sDecimalSeparator;
  // Only the first character of the record's separator counts; an empty one falls back to basic's.
  const QChar dec = sep.isEmpty() ? basic::DecimalSeparator() : sep.at(0);
  QString t = text;
  // With a comma as separator "7.5" becomes "7,5". Every point is replaced, so a point cannot
  // serve as a group mark in these texts.
  t.replace(QLatin1Char('.'), dec);
  return basic::CDbl(t, dec, basic::GroupSeparator());
}

std::optional<bool> B(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  // Reached only when neither word matched: "0" gives false, "-1" gives true, and other text gives
  // no value.
  const auto v = N(t);
  if (!v) return std::nullopt;
  return *v != 0.0;
}

}  // namespace inirule

// ---------------------------------------------------------------------------------------------
// Name tables

void InitIniNameTables() {
  SettingsRecord& s = Live();
  // The position is the section number, so the order must match the constants in namespace ini:
  // "BOXENSTOPP" stands at 3, kPitStop. Element 0 only fills the place before the first section.
  s.aIniSections = {QString(),
                    QStringLiteral("SET"),
                    QStringLiteral("SOUND"),
                    QStringLiteral("BOXENSTOPP"),
                    QStringLiteral("LICHTSCHRANKEN"),
                    QStringLiteral("AGENT"),
                    QStringLiteral("BAHNSTROM"),
                    QStringLiteral("TALMEKO-USB"),
                    QStringLiteral("CARRERA_DRZ")};
  // Clearing first leaves each number that kNames omits with an empty name, which ReadIni and
  // WriteIni rely on.
  for (auto& k : s.aIniKeys) k.clear();
  struct Name {
    int number;
    const char16_t* name;
  };
  // Numbers must agree with ini::Key, and names with the settings file apart from letter case: a
  // respelled name no longer finds the stored value. Names may repeat, as "DEBUG" at 13 and 109,
  // because the caller's section tells them apart; 65 and 66 lie in one section and so share one
  // value.
  static const Name kNames[] = {
      {0, u"SpurAnzahl"},
      {1, u"COMPORT"},
      {2, u"RundenAnzahl"},
      {3, u"MaßStab"},
      {4, u"StreckenMeter"},
      {5, u"Tonausgabe"},
      {6, u"Spieler1"},
      {7, u"Spieler2"},
      {8, u"EndPrellZeit"},
      {9, u"FairPlayZeit"},
      {10, u"FairPlay"},
      {11, u"ZeitFormat"},
      {12, u"MAXCOMPORT"},
      {13, u"DEBUG"},
      {14, u"RennModus"},
      {15, u"RundenBestzeit"},
      {16, u"RennZeit"},
      {17, u"StreckenRekord"},
      {18, u"StreckenRekordName"},
      {19, u"Ampelzufallzeit"},
      {20, u"AnzeigeTyp"},
      {21, u"Simulation"},
      {22, u"Spieler3"},
      {23, u"Spieler4"},
      {24, u"TalmekoBox"},
      {25, u"Chart"},
      {26, u"RundenErster"},
      {27, u"ZeitRennenEnde"},
      {28, u"COMPORT2"},
      {29, u"COMPORT2Modus"},
      // [BAHNSTROM]
      {30, u"TankGrenze"},
      {31, u"ReifenGrenze"},
      {32, u"S_Time"},
      {33, u"TaktFaktor"},
      {34, u"GrenzenAn"},
      {35, u"FStartAn"},
      {36, u"FStartBZeit"},
      {37, u"PauseAn"},
      {38, u"ZielAN"},
      {39, u"ZielZeit"},
      // [SOUND]: 65 and 66 share their name
      {51, u"Slot1"},
      {52, u"Slot2"},
      {53, u"Slot3"},
      {54, u"Slot4"},
      {55, u"Start"},
      {56, u"REnd"},
      {57, u"ZEnd"},
      {58, u"Ampel"},
      {59, u"FStart"},
      {60, u"LRunde"},
      {61, u"Tank"},
      {62, u"Tank voll"},
      {63, u"PauseOn"},
      {64, u"PauseOff"},
      {65, u"BestRound"},
      {66, u"BestRound"},
      {67, u"Slot5"},
      {68, u"Slot6"},
      {69, u"Slot7"},
      {70, u"Slot8"},
      // [SET], pause
      {79, u"PauseOptWindows"},
      {80, u"PauseTrafficlights"},
      {81, u"PauseTimeAddms"},
      {82, u"PauseTimeDelay"},
      // [BOXENSTOPP]
      {100, u"Tanken"},
      {101, u"MAXAnzahl"},
      {102, u"StehZeit"},
      {104, u"Rundenzeitvorgabe"},
      {105, u"Reifenwechselzeit"},
      {106, u"Tankgeschwindigkeit"},
      {107, u"Hardware"},
      {108, u"Prellgrenze"},
      {109, u"DEBUG"},
      {110, u"Reifenwechsel"},
      {111, u"SensorPOS"},
      {112, u"TopSpeed"},
      {113, u"TopSpeedLength"},
      // [LICHTSCHRANKEN]
      {140, u"Modus"},
      {141, u"PitStopLane"},
      {150, u"iLochThresHold"},
      {160, u"iLochImpulsCount"},
      {161, u"iLochCountTimeOut"},
      {162, u"LochMIN31Time"},
      // [AGENT]
      {200, u"AN"},
      {201, u"File"},
      {202, u"Speak"},
      {203, u"TimeIdel"},
      // [TALMEKO-USB]
      {230, u"Connected"},
      {231, u"MODUS"},
      {232, u"Trafficlight"},
      {233, u"NoRC2Long"},
      {234, u"TK_USB_HW"},
      // [CARRERA_DRZ]
      {250, u"DRZ"},
      {251, u"SetTank"},
      {252, u"CuDialog"},
      {253, u"TankReset"},
      {254, u"PostionTower"},
      // [SET]
      {255, u"StartAmpelLogo"},
      {256, u"HTMLDruckVorlage"},
      {257, u"HTMLDruckAktiv"},
      {335, u"Spieler5"},
      {336, u"Spieler6"},
      {337, u"Spieler7"},
      {338, u"Spieler8"},
      {341, u"Car"},
      {350, u"GAPPic"},
      {351, u"SpurAktiv"},
  };
  // The number is used as an index without a check, so kIniKeyCount must stay above the highest
  // one, now 351.
  for (const Name& n : kNames) s.aIniKeys[n.number] = QString::fromUtf16(n.name);
}
