#pragma once
// The competition database: one SQLite file in the data folder, <program file name>.db, with
// the tables Description, Driver, Race, Rounds and DBVersion. A save writes the current class
// in one transaction; a load rebuilds the classes it finds. Every statement takes its values
// as bound parameters; rows read back are checked before they index anything.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The name of the one connection.
extern const char* const gDbConnection;

QString CompetitionDbFile();

enum class DbState { Ok, Foreign, Failed };
// Opens the file, creating it with its tables when it is missing or empty. A file that is not
// ours (no SQLite file, or without our tables) is left untouched: Foreign.
DbState OpenCompetitionDb();
void CloseCompetitionDb();

// Rows as read back.
struct DescriptionRow {
  int id = 0;
  QString sTitel, sDate, Info;
  int iModus = 0, Status = 0, iRacemodus = 0, RaceLength = 0;
};
struct DriverRow {
  int DrvIndex = 0;
  QString Name;
  int32_t IDNumName = 0;
};
struct RaceRow {
  int iRace = 0, DrvIndex = 0, iRounds = 0;
  double TTime = 0, BTime = 0;
  int iPosition = 0, Track_ID = 0;
  qint64 IDR = 0;
  // Values the row holds that cannot be taken (no number, not finite, beyond any race): the
  // load derives them from the laps instead and says so.
  bool bBadRounds = false, bBadTotal = false, bBadBest = false, bBadPosition = false;
};
// A stored time a heat can hold: a number, finite, and within what any race could last.
bool StoredTimeFits(double seconds);
// Classes 1..10; a row outside is skipped. Element 0 stays empty.
std::array<std::optional<DescriptionRow>, 11> LoadDescriptions();
// In DrvIndex order.
std::vector<DriverRow> LoadDriverRows(int iId);
// In IDR order.
std::vector<RaceRow> LoadRaceRows(int iId);
// Indexed by lap number 0..count (0 unused); empty when the run has no laps. A lap whose time
// cannot be taken stays 0 (no lap) and its number goes into *refused.
std::vector<double> LoadLapRows(qint64 iIdr, std::vector<qint64>* refused = nullptr);

// Writes class iGNr (1..10); false after a failure (rolled back, logged with a box). A stored
// class that this run neither loaded nor saved (another evening's) is replaced only after the
// question kReplaceStoredQuestion; "Nein" keeps it, returns false and sets *kept.
bool DB_SaveRace(int iGNr, bool* kept = nullptr);
// The question before another evening's class is replaced: %1 the class number, %2 its stored
// title, %3 its participants, %4 its heats, %5 the heats of them driven.
extern const char* const kReplaceStoredQuestion;
// Rebuilds the classes the file holds. What a row holds that cannot be taken is left out or
// derived from the rest, and the user is told which (kLoadNotTakenNotice); everything else
// of the row and the class is loaded. With notTaken, the lines are handed there to be told
// later instead.
bool DB_LoadRace(QStringList* notTaken = nullptr);
// Tells the lines of what a load could not take; nothing for none.
void ShowNotTaken(const QStringList& lines);
// %1: one line per value or row not taken.
extern const char* const kLoadNotTakenNotice;

// Before the competition in memory can go (the program or the competition window closes, a
// load replaces the classes): when a class holds changes not saved, asks
// "Wettkampfdaten speichern?" (Ja / Nein / Abbrechen); "Ja" saves every such class (a stored
// class of another evening only after its own question). False
// for "Abbrechen" (or the box closed) and after a save that failed (its report shown), so
// that nothing goes.
bool AskSaveCompetitionData();

// What the file holds of class iClass: its title, participants, heats and heats driven;
// nullopt when the file holds no such class or cannot be read.
struct StoredClassInfo {
  QString sTitle;
  qint64 iDrivers = 0, iHeats = 0, iDriven = 0;
};
std::optional<StoredClassInfo> StoredClass(int iClass);

// The load after its question: the classes the file holds replace those in memory (changed
// ones not saved are asked for first), and the heat page, placings and results follow.
// False when the user kept what memory holds ("Abbrechen").
bool LoadStoredClasses();

// The buttons of the heat page: 0 save, 1 load, 2 delete.
void RenndatenButton(int index);

// Tests: runs before every statement of a save; false makes that statement fail.
void SetDbStatementHook(std::function<bool()> hook);
