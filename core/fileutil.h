#pragma once
// Small file, folder and shell helpers. Paths use '/'. None of them raises an error: a step
// that fails is passed over, and the writing ones say whether everything was written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// True when exactly this file exists and is an ordinary, visible file (not a folder, name
// not starting with '.'). The name is taken literally: '*' and '?' are no wildcards here.
bool FileExists(const QString& sFileName);

// True when the folder holds at least one ordinary, visible file whose name matches the
// pattern ('*' and '?', case-insensitive; "*.*" or "" match every name).
bool FolderHasFiles(const QString& sFolder, const QString& sPattern = QStringLiteral("*.*"));

// Opens a document, folder or web address with the program the desktop associates with it.
// http and https addresses go out as they are, everything else as a local file; no command
// line is ever built. False when no program could be started for it.
bool ShellOpen(const QString& sFile);
// Tests replace the opener (nullptr: the desktop's).
void SetShellOpener(std::function<bool(const QUrl&)> opener);

// The folder the USB box link logs into: the data folder here, ending with '/' (empty
// while the data folder is not known).
QString GetWindowsFolder();

// Creates or replaces the file with sText and CR LF in the 8-bit code page. False when the
// file could not be written; the old file then stays as it was.
bool WriteTextFile(const QString& sFileName, const QString& sText);

// Replaces the file with exactly these bytes through a temporary file. False when they were not
// all written (a full disk); the old file then stays as it was.
bool WriteBytesAtomic(const QString& sFileName, const QByteArray& bytes);

// Creates every missing level of sPath; existing levels are left alone.
void CreateFolderPath(const QString& sPath);

// Creates sTarget, then copies the ordinary, visible files of sSource that match sPattern
// ("*.*" when empty; no subfolders) into it under the same names, replacing existing ones.
// A file that cannot be copied keeps its old target; the others are still copied. False when
// the target folder is missing afterwards or any file failed.
bool CopyFolderFiles(const QString& sSource, const QString& sTarget, const QString& sPattern);

// Why a file could not be written, in the user's words: a folder in its place, no folder, a
// run that writes nothing, a full disk, a read-only file or folder.
QString WriteFailureReason(const QString& sFileName);
// What the user is told when a file could not be written: what, where and why, in German,
// without a closing sentence.
QString WriteFailureText(const QString& sWhat, const QString& sFileName);

// Writes that failed and whose data the program keeps until they succeed: each under a key of
// its own, with what it is (for the user), its file and a retry that writes it all and says
// whether that worked. Keeping a key again replaces its retry.
void KeepUnwritten(const QString& sKey, const QString& sWhat, const QString& sFileName,
                   std::function<bool()> retry);
// The write of sKey succeeded after all: nothing of it waits any more.
void UnwrittenDone(const QString& sKey);
// Forgets every waiting write (a test's fresh start).
void ForgetUnwritten();
// "what: file" of the writes still waiting, each once.
QStringList UnwrittenList();
// Tries every waiting write once; true when none is left.
bool RetryUnwritten();
// Before the program ends: while writes still wait, the user is told each file once with why
// it cannot be written, and asked to mend that and try again ("Wiederholen"), to keep the
// program open ("Abbrechen", also Escape and the close box) or to end without them
// ("Ignorieren"). True when the program may end.
bool UnwrittenAllowClose();
