#pragma once
// Where the program and its data live. Files named after the program file take the
// executable's base name ("talmeko"), so tests can rename it.
#include <QString>

// The program file's name without extension ("talmeko").
QString ProgramFileName();
// The folder of the executable (sounds, fonts and templates lie there).
QString ProgramFolder();
// Tests and tools override both; empty restores the executable's own.
void SetProgramFileName(const QString& name);
void SetProgramFolder(const QString& folder);

// The data folder and whether the program can save there.
struct DataFolderChoice {
  QString folder;
  bool writable = true;
  bool exists = true;
};
// $PUBLIC/<program file name> when PUBLIC is set, else the program folder; created when
// missing. A program folder that cannot be written and holds none of the user's files (a
// read-only install) gives way to the per-user application data folder. A folder the user's
// files are in is never swapped for another one: it comes back not writable, and start-up
// tells the user.
DataFolderChoice ChooseDataFolder();
// The folder of ChooseDataFolder().
QString ResolveDataFolder();
// True when a new file can be made in the folder (it is created when missing).
bool FolderWritable(const QString& folder);
// True when the folder holds a file the program keeps for the user: the settings file, the
// registers, the records and points files or the competition database.
bool FolderHoldsUserFiles(const QString& folder);

// A run on a data folder that cannot be written reads its files and saves nothing there.
// Empty: every folder may be written.
void SetReadOnlyDataFolder(const QString& folder);
bool DataFolderReadOnly();
// False for a file inside the data folder of a read-only run, and for a file the user chose
// not to have written this run; every writer of the program's files asks before it writes.
bool MaySave(const QString& file);
// The file is not written until the program ends (a settings file too large to read that the
// user chose to keep as it is). Empty: every file may be written again.
void KeepFileUnwritten(const QString& file);
bool FileKeptUnwritten(const QString& file);

// Joins a folder and a name with exactly one '/'.
QString JoinPath(const QString& folder, const QString& name);
