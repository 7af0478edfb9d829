#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
QString gProgramFileName;
QString gProgramFolder;

bool Writable(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
  return probe.open();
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

QString ResolveDataFolder() {
  const QString pub = qEnvironmentVariable("PUBLIC");
  QString folder = pub.isEmpty() ? ProgramFolder() : JoinPath(pub, ProgramFileName());
  if (!Writable(folder)) {
    folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
  }
  return QDir::cleanPath(folder);
}

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}
