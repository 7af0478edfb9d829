#include "core/errorlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QVersionNumber>
#include <algorithm>
#include <iterator>
#include <map>

#include "core/cp1252.h"
#include "core/fileutil.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/version.h"

namespace {
struct ErrorText {
  long number;
  const char16_t* text;
};

// The descriptions, in the words a German system uses for them.
constexpr ErrorText kErrorTexts[] = {
    {err::kReturnWithoutGoSub, u"Return ohne GoSub"},
    {err::kInvalidProcedureCall, u"Unzulässiger Prozeduraufruf oder ungültiges Argument"},
    {err::kOverflow, u"Überlauf"},
    {err::kOutOfMemory, u"Nicht genügend Speicher"},
    {err::kSubscriptOutOfRange, u"Index außerhalb des gültigen Bereichs"},
    {err::kDivisionByZero, u"Division durch Null"},
    {err::kTypeMismatch, u"Typen unverträglich"},
    {err::kBadFileNameOrNumber, u"Dateiname oder -nummer falsch"},
    {err::kFileNotFound, u"Datei nicht gefunden"},
    {err::kBadFileMode, u"Dateimodus falsch"},
    {err::kFileAlreadyOpen, u"Datei bereits geöffnet"},
    {err::kDeviceIO, u"Ein-/Ausgabefehler des Geräts"},
    {err::kFileAlreadyExists, u"Datei existiert bereits"},
    {err::kDiskFull, u"Datenträger voll"},
    {err::kInputPastEnd, u"Einlesen hinter Dateiende"},
    {err::kBadFileName, u"Dateiname falsch"},
    {err::kTooManyFiles, u"Zu viele Dateien"},
    {err::kDeviceUnavailable, u"Gerät nicht verfügbar"},
    {err::kPermissionDenied, u"Zugriff verweigert"},
    {err::kDiskNotReady, u"Datenträger nicht bereit"},
    {err::kPathFileAccess, u"Fehler beim Zugriff auf Pfad/Datei"},
    {err::kPathNotFound, u"Pfad nicht gefunden"},
    {err::kObjectVariableNotSet, u"Objektvariable oder With-Blockvariable nicht festgelegt"},
    {err::kInvalidUseOfNull, u"Unzulässige Verwendung von Null"},
    {err::kInvalidPropertyValue, u"Unzulässiger Eigenschaftswert"},
    {err::kObjectRequired, u"Objekt erforderlich"},
    {err::kNoSuchPropertyOrMethod, u"Objekt unterstützt diese Eigenschaft oder Methode nicht"},
    {err::kInvalidPortNumber, u"Ungültige Schnittstellennummer"},
    {err::kPortAlreadyOpen, u"Schnittstelle bereits geöffnet"},
    {err::kPortNotOpen, u"Schnittstelle ist nicht geöffnet"},
    {err::kSocketAccessDenied, u"Zugriff auf den Netzwerkport verweigert"},
    {err::kAddressInUse, u"Adresse wird bereits verwendet"},
    {err::kAddressNotAvailable, u"Adresse nicht verfügbar"},
    {err::kLineNoise, u"Störung auf der Leitung: Zeichen empfangen, die das Gerät nicht sendet"},
    {err::kMessageTooLong, u"Meldung ohne Zeilenende verworfen"},
    {err::kConnectionLimit, u"Zu viele Verbindungen: eine ältere Verbindung getrennt"},
    {err::kContactStuck,
     u"Kontakt hängt: meldet ohne Pause, seine Meldungen zählen keine Runde, bis er frei ist"},
    {err::kNoBoxMode, u"USB-Box ohne Modus: Meldung empfangen, aber keiner Spur zugeordnet"},
};

// Before start-up has fixed the data folder an entry still lands there, not in the
// current directory.
QString LogFolder() {
  const QString folder = Live().sDataFolder;
  return folder.isEmpty() ? ResolveDataFolder() : folder;
}

QString LogFileName() { return ProgramFileName() + QStringLiteral("-error.txt"); }

QString LogLine(const QString& where, long number) {
  const QDateTime now = QDateTime::currentDateTime();
  return QStringLiteral("Zeit:") + now.toString(QStringLiteral("dd.MM.yyyy")) +
         QStringLiteral("; ") + now.toString(QStringLiteral("HH:mm:ss")) +
         QStringLiteral("\tFehler im Unterprogramm: ") + where +
         QStringLiteral("\tFehlernummer: ") + QString::number(number) +
         QStringLiteral("\tFehlerbeschreibung: ") + ErrorDescription(number);
}

// The last entry of each log file this run, so that a repetition is counted into its line.
struct LastEntry {
  QString kind;  // place and error number
  QString line;  // as first written, without its line end
  qint64 start = 0;
  qint64 end = 0;  // the file's size after the line; another size: something else wrote
  int count = 0;
  QByteArray written;  // the line as the file holds it, with its line end
};
std::map<QString, LastEntry> gLastEntry;

qint64 FileSize(const QString& path) {
  QFile f(path);
  return f.exists() ? f.size() : -1;
}

void AppendEntry(const QString& path, const QString& kind, const QString& line) {
  if (!MaySave(path)) return;
  LastEntry& last = gLastEntry[path];
  const qint64 size = FileSize(path);
  if (last.count > 0 && last.kind == kind && size == last.end) {
    // The counted line only ever grows, so writing it over the old one leaves no rest.
    const QString counted = last.line + QStringLiteral("\tAnzahl: ") +
                            QString::number(last.count + 1) + QStringLiteral(", zuletzt: ") +
                            QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                            QStringLiteral("\r\n");
    QFile f(path);
    const QByteArray bytes = cp1252::Encode(counted);
    if (f.open(QIODevice::ReadWrite | QIODevice::Unbuffered) && f.seek(last.start)) {
      if (f.write(bytes) == bytes.size()) {
        ++last.count;
        last.end = f.size();
        last.written = bytes;
        return;
      }
      // Cut short (a full disk): the line as it stood goes back; it fits where it was.
      if (f.seek(last.start)) f.write(last.written);
      f.resize(last.end);
      return;
    }
  }
  const qint64 start = std::max<qint64>(size, 0);
  if (!cp1252::AppendFile(path, line + QStringLiteral("\r\n"))) {
    gLastEntry.erase(path);
    return;
  }
  last = LastEntry{kind, line, start, FileSize(path), 1,
                   cp1252::Encode(line + QStringLiteral("\r\n"))};
}

QString Kind(const QString& where, long number) {
  return where + QLatin1Char('\t') + QString::number(number);
}

// A missing name reads as empty, as an unset environment value does.
QString Env(const char* name, const QString& fallback = QString()) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}
}  // namespace

QString ErrorDescription(long number) {
  if (number == 0) return QString();
  for (const ErrorText& e : kErrorTexts)
    if (e.number == number) return QString::fromUtf16(e.text);
  return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
}

QString ProgramVersionText() {
  // The application's version when one is set, else the program's own version information.
  const QString set = QCoreApplication::applicationVersion();
  const QVersionNumber v = QVersionNumber::fromString(set);
  if (set.isEmpty() || v.isNull()) return VersionText();
  return QStringLiteral("%1.%2.%3")
      .arg(v.majorVersion())
      .arg(v.minorVersion())
      .arg(v.microVersion());
}

int WriteLogFile(const QString& sProcName, long vErrNumber, bool bMsgBox) {
  if (bMsgBox) {
    MsgBox(QStringLiteral("Fehler im Unterprogramm: ") + sProcName +
               QStringLiteral("\rFehlernummer: ") + QString::number(vErrNumber) +
               QStringLiteral("\rFehlerbeschreibung: ") + ErrorDescription(vErrNumber),
           vb::Critical | vb::OKOnly, AppTitle());
  }
  AppendEntry(JoinPath(LogFolder(), LogFileName()), Kind(sProcName, vErrNumber),
              LogLine(sProcName, vErrNumber));
  return 0;
}

int WriteLogFileEx(const QString& sProcName, long vErrNumber) {
  QString folder = GetWindowsFolder();
  if (folder.isEmpty()) folder = LogFolder();
  // Linux has no domain; the computer and user names come from their usual sources there.
  const QString user = Env("USERDOMAIN") + QLatin1Char('\\') +
                       Env("COMPUTERNAME", QSysInfo::machineHostName()) + QLatin1Char('\\') +
                       Env("USERNAME", Env("USER")) + QLatin1Char('\\');
  AppendEntry(JoinPath(folder, LogFileName()), QStringLiteral("Ex\t") + Kind(sProcName, vErrNumber),
              LogLine(sProcName, vErrNumber) + QLatin1Char('\t') + user +
                  QStringLiteral("\tVersion ") + ProgramVersionText());
  return 0;
}
