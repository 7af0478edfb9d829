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

// The data folder: $PUBLIC/<program file name> when PUBLIC is set, else the program folder;
// where that cannot be written, the per-user application data folder. Created when missing.
QString ResolveDataFolder();

// Joins a folder and a name with exactly one '/'.
QString JoinPath(const QString& folder, const QString& name);
