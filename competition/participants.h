#pragma once
// The participant list of the participants page and the building of a class from it. An
// entry is a plain name, or a register driver: the name, three TABs and the driver's row in
// the driver register. The list item shows the name and keeps the whole entry as its data.
#include <QString>
#include <QStringList>
#include <cstdint>

class QListWidget;
class QListWidgetItem;

// The whole entry of an item.
QString EntryText(const QListWidgetItem* item);
QStringList Entries(const QListWidget* lst);
// A new item for an entry.
QListWidgetItem* MakeEntryItem(const QString& sEntry);
// Replaces the list's entries.
void SetEntries(QListWidget* lst, const QStringList& entries);

// A register driver's entry.
QString RegisterEntry(const QString& sName, long lIdNum);
// The name and the register number of an entry (0 for a plain name).
void DecodeEntry(const QString& sEntry, QString* sName, int32_t* lIdNum);

// Trims sDriver in place; adds it unless empty or already listed (same text, case counts).
// iPos 0 or below appends; above 0 inserts there and selects only the new entry. True when
// it was added.
bool ADDDriver(QListWidget* lst, QString& sDriver, int iPos);
// The index after the last selected entry; 0 (append) when none is selected.
int InsertPosition(const QListWidget* lst);
// Adds entries at the insert position; each one inserted moves it one further.
void AddEntriesAt(QListWidget* lst, const QStringList& entries, int iPos);
// Deletes the selected entries; the entry above the topmost deleted one becomes selected
// when its index is 1 or more.
void RemoveDriver(QListWidget* lst);
// Random order through RandomNumber.
void MixDriver(QListWidget* lst);
// Alphabetical order, letter case ignored.
void SortDriver(QListWidget* lst);

// Name-list files: one name per line (an entry up to its first TAB), Windows-1252, CR LF.
bool WriteNameList(const QString& sFileName, const QStringList& entries);
// Every line unchanged (empty ones too); false, and nothing read, when the file cannot be read.
bool ReadNameList(const QString& sFileName, QStringList* lines);

// The class combo's text: an empty or non-numeric text becomes "1"; the value rounded half
// to even. False for a number outside 0..10 (the text and *iClass stay as they were).
bool ClassFromText(QString& sText, int16_t* iClass);

// "&weiter"'s change of the records: a fresh build of class iClass from the entries, or in
// adding mode the entries appended as new participants (heats and results kept). An empty
// list in adding mode changes nothing and returns false.
bool BuildClass(int iClass, const QStringList& entries, bool bAdding, const QString& sTitle);
// The entries that name no participant of class c yet (same name and register number), in
// list order: what adding the list to the class brings in.
struct CompetitionClassRecord;
QStringList EntriesNotInClass(const CompetitionClassRecord& c, const QStringList& entries);
// Every class 1..10 takes the lanes' colours (elements 0..lane count, re-created).
void SpurFarbe();
