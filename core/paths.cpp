#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
QString gProgramFileName;
QString gProgramFolder;
QString gReadOnlyFolder;
QString gKeptFile;  // a file not to be written this run

QString Absolute(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}
}  // namespace

QString ProgramFileName() {
  if (!gProgramFileName.isEmpty()) return gProgramFileName;
  const QString path = QCoreApplication::applicationFilePath();
  return path.isEmpty() ? QStringLiteral("talmeko") : QFileInfo(path).completeBaseName();
}

QString ProgramFolder() {
  if (!gProgramFolder.isEmpty()) return gProgramFolder;
  return QCoreApplication::applicationDirPath();
}

void SetProgramFileName(const QString& name) { gProgramFileName = name; }
void SetProgramFolder(const QString& folder) { gProgramFolder = folder; }

bool FolderWritable(const QString& folder) {
  // A probe file, not the permission bits: an administrator passes those, a read-only mount
  // or an immutable folder stops everyone.
  if (!QDir().mkpath(folder)) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
  return probe.open();
}

bool FolderHoldsUserFiles(const QString& folder) {
  const QString name = ProgramFileName();
  const QStringList patterns = {name + QStringLiteral(".ini"),  QStringLiteral("driver.dat"),
                                QStringLiteral("car.dat"),      name + QStringLiteral(".lst"),
                                QStringLiteral("*_") + name + QStringLiteral(".lst"),
                                QStringLiteral("*_") + name + QStringLiteral(".pkt"),
                                name + QStringLiteral(".db"),   name + QStringLiteral(".mdb")};
  return !QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden).isEmpty();
}

DataFolderChoice ChooseDataFolder() {
  const QString pub = qEnvironmentVariable("PUBLIC");
  DataFolderChoice c;
  c.folder = QDir::cleanPath(pub.isEmpty() ? ProgramFolder() : JoinPath(pub, ProgramFileName()));
  if (FolderWritable(c.folder)) return c;
  c.writable = false;
  c.exists = QFileInfo(c.folder).isDir();
  // Only a program folder without anything of the user's may be left for the per-user folder:
  // a folder named by PUBLIC is the user's choice, and one with settings in it holds the user's
  // work, which another folder would silently ignore.
  if (pub.isEmpty() && !FolderHoldsUserFiles(c.folder)) {
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!own.isEmpty() && FolderWritable(own)) return DataFolderChoice{QDir::cleanPath(own)};
  }
  return c;
}

QString ResolveDataFolder() { return ChooseDataFolder().folder; }

void SetReadOnlyDataFolder(const QString& folder) {
  gReadOnlyFolder = folder.isEmpty() ? QString() : Absolute(folder);
}

bool DataFolderReadOnly() { return !gReadOnlyFolder.isEmpty(); }

void KeepFileUnwritten(const QString& file) {
  gKeptFile = file.isEmpty() ? QString() : Absolute(file);
}

bool FileKeptUnwritten(const QString& file) {
  return !gKeptFile.isEmpty() && !file.isEmpty() && Absolute(file) == gKeptFile;
}

bool MaySave(const QString& file) {
  if (FileKeptUnwritten(file)) return false;
  if (gReadOnlyFolder.isEmpty()) return true;
  const QString path = Absolute(QFileInfo(file).absolutePath());
  return path != gReadOnlyFolder && !path.startsWith(gReadOnlyFolder + QLatin1Char('/'));
}

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}
