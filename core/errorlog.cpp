#include "core/errorlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QVersionNumber>
#include <iterator>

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
  cp1252::AppendFile(JoinPath(LogFolder(), LogFileName()),
                     LogLine(sProcName, vErrNumber) + QStringLiteral("\r\n"));
  return 0;
}

int WriteLogFileEx(const QString& sProcName, long vErrNumber) {
  QString folder = GetWindowsFolder();
  if (folder.isEmpty()) folder = LogFolder();
  // Linux has no domain; the computer and user names come from their usual sources there.
  const QString user = Env("USERDOMAIN") + QLatin1Char('\\') +
                       Env("COMPUTERNAME", QSysInfo::machineHostName()) + QLatin1Char('\\') +
                       Env("USERNAME", Env("USER")) + QLatin1Char('\\');
  cp1252::AppendFile(JoinPath(folder, LogFileName()),
                     LogLine(sProcName, vErrNumber) + QLatin1Char('\t') + user +
                         QStringLiteral("\tVersion ") + ProgramVersionText() +
                         QStringLiteral("\r\n"));
  return 0;
}
