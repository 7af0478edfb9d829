#pragma once
// Private-profile (INI) files as the settings, points, column-definition and installation-log
// files use them: Windows-1252 text, sections in square brackets, "key=value" lines. A file
// that an editor saved as Unicode with a byte-order mark is read as such, and a write keeps
// its mark and form (core/cp1252.h).
// Sections and keys are found without regard to letter case and the first match wins;
// values are read trimmed and cut to 254 characters. A write changes only the one line it
// concerns (or adds one), keeps every other line byte for byte, and goes through a temporary
// file and a rename so that a crash cannot lose the file.
#include <QString>

// The value of vKey in section vSection of the file, or "" when the file, the section or the
// key is missing or the file cannot be read.
QString IniReadValue(const QString& vSection, const QString& vKey, const QString& sIniFile);

// Stores sValue under sKey in section sSection of the file: replaces the value of the key in
// place, or adds the key at the end of its section, or adds the section at the end of the
// file; creates the file when missing. False when nothing could be written (a read-only file
// or folder, or a name or value that would break the file's lines).
bool IniWriteValue(const QString& sSection, const QString& sKey, const QString& sValue,
                   const QString& vIniFile);

// While one lives, reads of a file share one reading of it: a run of keys read in a row (the
// settings at start-up, a table's column definitions) reads and splits the file once instead
// of once a key. A file changed meanwhile, by IniWriteValue or otherwise, is read again.
class IniReadBatch {
 public:
  IniReadBatch();
  ~IniReadBatch();
  IniReadBatch(const IniReadBatch&) = delete;
  IniReadBatch& operator=(const IniReadBatch&) = delete;
};

// Longest value a read returns.
constexpr int kIniMaxValueLength = 254;
// Larger files are neither read nor written (no real one comes near).
constexpr qint64 kIniMaxFileBytes = 1024 * 1024;
