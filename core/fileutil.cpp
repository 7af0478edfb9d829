#include "core/fileutil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <algorithm>
#include <map>
#include <vector>

#include "core/cp1252.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"

namespace {
std::function<bool(const QUrl&)> gShellOpener;

bool Visible(const QFileInfo& fi) { return !fi.fileName().startsWith(QLatin1Char('.')); }

// The ordinary, visible files of a folder whose names match a search pattern as the
// Windows search reads it: "*.*" stands for every name, case does not matter.
QFileInfoList MatchingFiles(const QString& folder, const QString& pattern) {
  if (folder.isEmpty()) return {};
  QDir dir(folder);
  if (!dir.exists()) return {};
  QString p = pattern.isEmpty() ? QStringLiteral("*.*") : pattern;
  if (p == QLatin1String("*.*")) p = QStringLiteral("*");
  dir.setNameFilters({p});
  dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);  // without QDir::Hidden
  dir.setSorting(QDir::Name);
  QFileInfoList out;
  for (const QFileInfo& fi : dir.entryInfoList())
    if (Visible(fi)) out << fi;
  return out;
}

// Copies through a temporary file, so a copy that breaks off keeps the old target.
bool CopyReplacing(const QString& from, const QString& to) {
  if (!MaySave(to)) return false;
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buf[64 * 1024];
  for (;;) {
    const qint64 n = in.read(buf, sizeof buf);
    if (n < 0) {
      out.cancelWriting();
      return false;
    }
    if (n == 0) break;
    if (out.write(buf, n) != n) {
      out.cancelWriting();
      return false;
    }
  }
  // commit() would pass over a failure of its last flush (a full disk) and rename a short copy
  // over the target.
  if (!out.flush()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}
}  // namespace

bool WriteBytesAtomic(const QString& sFileName, const QByteArray& bytes) {
  if (!MaySave(sFileName)) return false;
  QSaveFile f(sFileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // commit() does not see a failure of its own last flush (a full disk) and would rename the
  // short temporary file over the target, so the flush is checked here; a write cut short is
  // not always reported by write() either, the size on disk is.
  if (f.write(bytes) != bytes.size() || !f.flush() || f.size() != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool FileExists(const QString& sFileName) {
  if (sFileName.isEmpty() || sFileName.contains(QChar(0))) return false;
  const QFileInfo fi(sFileName);
  return fi.exists() && fi.isFile() && Visible(fi);
}

bool FolderHasFiles(const QString& sFolder, const QString& sPattern) {
  return !MatchingFiles(sFolder, sPattern).isEmpty();
}

bool ShellOpen(const QString& sFile) {
  if (sFile.isEmpty()) return false;
  QUrl url;
  const QUrl asUrl(sFile, QUrl::StrictMode);
  const QString scheme = asUrl.scheme().toLower();
  if (asUrl.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
    url = asUrl;
  else
    url = QUrl::fromLocalFile(QFileInfo(sFile).absoluteFilePath());
  return gShellOpener ? gShellOpener(url) : QDesktopServices::openUrl(url);
}

void SetShellOpener(std::function<bool(const QUrl&)> opener) { gShellOpener = std::move(opener); }

QString GetWindowsFolder() {
  QString folder = Live().sDataFolder;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

bool WriteTextFile(const QString& sFileName, const QString& sText) {
  if (sFileName.isEmpty()) return false;
  return cp1252::WriteFileAtomic(sFileName, sText + QStringLiteral("\r\n"));
}

void CreateFolderPath(const QString& sPath) {
  if (sPath.isEmpty()) return;
  QDir().mkpath(sPath);
}

bool CopyFolderFiles(const QString& sSource, const QString& sTarget, const QString& sPattern) {
  CreateFolderPath(sTarget);
  bool all = !sTarget.isEmpty() && QFileInfo(sTarget).isDir();
  // A file that fails does not keep the others from being copied.
  for (const QFileInfo& fi : MatchingFiles(sSource, sPattern)) {
    const QString to = JoinPath(sTarget, fi.fileName());
    if (QFileInfo(to).canonicalFilePath() == fi.canonicalFilePath()) continue;  // same file
    if (!CopyReplacing(fi.filePath(), to)) all = false;
  }
  return all;
}

QString WriteFailureReason(const QString& sFileName) {
  const QFileInfo fi(sFileName);
  const QFileInfo folder(fi.absolutePath());
  if (fi.isDir()) return QStringLiteral("Unter diesem Namen gibt es schon einen Ordner.");
  if (!folder.isDir()) return QStringLiteral("Der Ordner ist nicht vorhanden.");
  if (FileKeptUnwritten(sFileName))
    return QStringLiteral("Die Datei wird bis zum Programmende nicht geschrieben.");
  if (!MaySave(sFileName))
    return QStringLiteral("Nur lesen: in den Datenordner wird nichts geschrieben.");
  const QStorageInfo where(folder.absoluteFilePath());
  // Less room than a few lines need: the disk is full.
  if (where.isValid() && where.bytesAvailable() < 64 * 1024)
    return QStringLiteral("Der Datenträger ist voll.");
  if (fi.exists() && (!fi.isWritable() || !(fi.permissions() & (QFileDevice::WriteOwner |
                                                                 QFileDevice::WriteGroup |
                                                                 QFileDevice::WriteOther))))
    return QStringLiteral("Die Datei ist schreibgeschützt.");
  if (!folder.isWritable()) return QStringLiteral("Der Ordner kann nicht beschrieben werden.");
  return QStringLiteral("Die Datei kann nicht geschrieben werden.");
}

QString WriteFailureText(const QString& sWhat, const QString& sFileName) {
  return sWhat + QStringLiteral(" konnten nicht geschrieben werden:\r\n") +
         QDir::toNativeSeparators(sFileName) + QStringLiteral("\r\n") +
         WriteFailureReason(sFileName);
}

namespace {
struct Unwritten {
  QString what;
  QString file;
  std::function<bool()> retry;
};
std::map<QString, Unwritten>& UnwrittenWrites() {
  static std::map<QString, Unwritten> writes;
  return writes;
}
}  // namespace

void KeepUnwritten(const QString& sKey, const QString& sWhat, const QString& sFileName,
                   std::function<bool()> retry) {
  // A run the user let go on without saving keeps nothing back for a later write.
  if (!MaySave(sFileName)) return;
  UnwrittenWrites()[sKey] = Unwritten{sWhat, sFileName, std::move(retry)};
}

void UnwrittenDone(const QString& sKey) { UnwrittenWrites().erase(sKey); }
void ForgetUnwritten() { UnwrittenWrites().clear(); }

namespace {
// The waiting writes' files, each once, with what they hold (a file holding two kinds of data
// names both).
std::vector<std::pair<QString, QStringList>> UnwrittenFiles() {
  std::vector<std::pair<QString, QStringList>> files;
  for (const auto& [key, w] : UnwrittenWrites()) {
    auto it = std::find_if(files.begin(), files.end(),
                           [&](const auto& f) { return f.first == w.file; });
    if (it == files.end()) {
      files.push_back({w.file, {}});
      it = files.end() - 1;
    }
    if (!it->second.contains(w.what)) it->second << w.what;
  }
  return files;
}
}  // namespace

QStringList UnwrittenList() {
  QStringList out;
  for (const auto& [file, what] : UnwrittenFiles())
    out << what.join(QStringLiteral(", ")) + QStringLiteral(": ") + QDir::toNativeSeparators(file);
  return out;
}

bool RetryUnwritten() {
  // A retry that succeeds takes its own entry away, so the keys are taken first.
  std::vector<QString> keys;
  for (const auto& [key, w] : UnwrittenWrites()) keys.push_back(key);
  for (const QString& key : keys) {
    auto it = UnwrittenWrites().find(key);
    if (it == UnwrittenWrites().end()) continue;
    const std::function<bool()> retry = it->second.retry;
    if (retry && retry()) UnwrittenWrites().erase(key);
  }
  return UnwrittenWrites().empty();
}

bool UnwrittenAllowClose() {
  while (!RetryUnwritten()) {
    QString text = QStringLiteral("Noch nicht gespeichert:");
    for (const auto& [file, what] : UnwrittenFiles())
      text += QStringLiteral("\r\n") + what.join(QStringLiteral(", ")) + QStringLiteral(": ") +
              QDir::toNativeSeparators(file) + QStringLiteral("\r\n") + WriteFailureReason(file);
    text += QStringLiteral(
        "\r\n\r\nBitte das beheben und „Wiederholen“ wählen.\r\n"
        "„Abbrechen“: das Programm bleibt offen, nichts geht verloren.\r\n"
        "„Ignorieren“: beenden, diese Daten gehen verloren.");
    const int a = MsgBox(text, vb::AbortRetryIgnore | vb::Exclamation | vb::DefaultButton2,
                         AppTitle());
    if (a == vb::Ignore) return true;
    if (a != vb::Retry) return false;
  }
  return true;
}
