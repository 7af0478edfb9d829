#include "core/errorlog.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "core/cp1252.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"

QString ErrorDescription(long number) {
  switch (number) {
    case err::kInvalidProcedureCall: return QStringLiteral("Unzulässiger Prozeduraufruf oder ungültiges Argument");
    case err::kOverflow: return QStringLiteral("Überlauf");
    case err::kOutOfMemory: return QStringLiteral("Nicht genügend Speicher");
    case err::kSubscriptOutOfRange: return QStringLiteral("Index außerhalb des gültigen Bereichs");
    case err::kDivisionByZero: return QStringLiteral("Division durch Null");
    case err::kTypeMismatch: return QStringLiteral("Typen unverträglich");
    case err::kFileNotFound: return QStringLiteral("Datei nicht gefunden");
    case err::kFileAlreadyOpen: return QStringLiteral("Datei bereits geöffnet");
    case err::kDeviceIO: return QStringLiteral("Fehler beim Lesen/Schreiben auf dem Gerät");
    case err::kDiskFull: return QStringLiteral("Datenträger voll");
    case err::kBadFileName: return QStringLiteral("Dateiname oder -nummer falsch");
    case err::kPermissionDenied: return QStringLiteral("Zugriff verweigert");
    case err::kPathNotFound: return QStringLiteral("Pfad nicht gefunden");
    case err::kObjectRequired: return QStringLiteral("Objekt erforderlich");
    case 0: return QString();
    default: return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
  }
}

namespace {
QString LogLine(const QString& where, long number) {
  const QLocale loc;
  return QStringLiteral("Zeit:") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
         QStringLiteral("; ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
         QStringLiteral("\tFehler im Unterprogramm: ") + where + QStringLiteral("\tFehlernummer: ") +
         QString::number(number) + QStringLiteral("\tFehlerbeschreibung: ") + ErrorDescription(number);
}
}  // namespace

int WriteLogFile(const QString& sProcName, long vErrNumber, bool bMsgBox) {
  if (bMsgBox) {
    MsgBox(QStringLiteral("Fehler im Unterprogramm: ") + sProcName + QStringLiteral("\rFehlernummer: ") +
               QString::number(vErrNumber) + QStringLiteral("\rFehlerbeschreibung: ") + ErrorDescription(vErrNumber),
           vb::Critical | vb::OKOnly, AppTitle());
  }
  const QString path = JoinPath(Live().sDataFolder, ProgramFileName() + QStringLiteral("-error.txt"));
  cp1252::AppendFile(path, LogLine(sProcName, vErrNumber) + QStringLiteral("\r\n"));
  return 0;
}

int WriteLogFileEx(const QString& sProcName, long vErrNumber) {
  const QString folder = Live().sDataFolder;  // the Windows folder is the data folder here
  const QString path = JoinPath(folder, ProgramFileName() + QStringLiteral("-error.txt"));
  const QString user = qEnvironmentVariable("USERDOMAIN") + QStringLiteral("\\") +
                       qEnvironmentVariable("COMPUTERNAME", qEnvironmentVariable("HOSTNAME")) + QStringLiteral("\\") +
                       qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER")) + QStringLiteral("\\");
  cp1252::AppendFile(path, LogLine(sProcName, vErrNumber) + QStringLiteral("\t") + user +
                               QStringLiteral("\tVersion 1.0.0\r\n"));
  return 0;
}
