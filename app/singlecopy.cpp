#include "app/singlecopy.h"

#include <signal.h>

#include <cerrno>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMainWindow>
#include <QSysInfo>
#include <QWidget>

#include "core/paths.h"

namespace {
const QByteArray kToFront = QByteArrayLiteral("front\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

QString CanonicalFolder(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}
}  // namespace

SingleCopy::SingleCopy(const QString& dataFolder)
    : folder_(CanonicalFolder(dataFolder)),
      lockFileName_(JoinPath(dataFolder, ProgramFileName() + QStringLiteral(".lock"))),
      lock_(lockFileName_) {
  // A copy may run for days: only a holder that is gone makes the lock stale, never its age.
  lock_.setStaleLockTime(0);
}

SingleCopy::~SingleCopy() {
  server_.close();
  if (lock_.isLocked()) lock_.unlock();
}

QString SingleCopy::ChannelName(const QString& dataFolder) {
  const QByteArray hash =
      QCryptographicHash::hash(CanonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(16);
  return ProgramFileName() + QLatin1Char('-') + QString::fromLatin1(hash);
}

SingleCopy::Lock SingleCopy::acquire() {
  if (lock_.isLocked()) return Lock::Taken;
  // The lock file names its holder by the program file, which is how a later start tells a
  // crashed holder (or another program under its old process id) from a running one.
  const QString name = QCoreApplication::applicationName();
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  QCoreApplication::setApplicationName(self);
  const bool locked = lock_.tryLock(0);
  QCoreApplication::setApplicationName(name);
  if (locked) {
    listen();
    return Lock::Taken;
  }
  if (lock_.error() != QLockFile::LockFailedError) return Lock::NoLockFile;
  // A lock that was not taken over is either a running copy's or one that could not be
  // removed: only the first is a reason to say that the program runs already.
  return holderRuns(self) ? Lock::Held : Lock::Stuck;
}

bool SingleCopy::holderRuns(const QString& self) const {
  qint64 pid = 0;
  QString host;
  QString app;
  // What cannot be read is taken as held: the holder may be writing it right now.
  if (!lock_.getLockInfo(&pid, &host, &app) || pid <= 0) return true;
  // A copy on another computer sharing the folder cannot be looked at from here.
  if (!host.isEmpty() && host != QSysInfo::machineHostName()) return true;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  // The process id may belong to another program by now.
  QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  if (exe.isEmpty()) return true;
  exe = QFileInfo(exe).fileName();
  if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
  return exe == (app.isEmpty() ? self : app);
}

void SingleCopy::listen() {
  const QString name = ChannelName(folder_);
  // What a crashed holder left of its channel is not a listener any more.
  QLocalServer::removeServer(name);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(name)) return;
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) return;
        const QByteArray line = socket->readLine(64);
        if (line == kToFront) {
          if (onToFront)
            onToFront();
          else
            BringProgramToFront();
          socket->write(kDone);
          socket->flush();
        }
        socket->disconnectFromServer();
      });
    }
  });
}

bool SingleCopy::askHolderToFront(int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ChannelName(folder_));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kToFront);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  return socket.readLine(64) == kDone;
}

void BringProgramToFront() {
  QWidget* target = QApplication::activeModalWidget();
  if (!target) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<QMainWindow*>(w)) target = w;
  }
  if (!target) target = QApplication::activeWindow();
  if (!target) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
        target = w;
  }
  if (!target) return;
  if (target->isMinimized()) target->showNormal();
  target->raise();
  target->activateWindow();
}

QString SecondCopyMessage(const QString& dataFolder, bool broughtToFront) {
  return QStringLiteral(
             "Talmeko läuft bereits mit diesem Datenordner:\r\n%1\r\n\r\n"
             "Ein zweites Programm würde die Daten des ersten überschreiben und wird nicht "
             "gestartet. %2")
      .arg(QDir::toNativeSeparators(dataFolder),
           broughtToFront ? QStringLiteral("Das laufende Programm wurde nach vorne geholt.")
                          : QStringLiteral("Das laufende Programm antwortet nicht; bitte "
                                           "dort weiterarbeiten oder es beenden."));
}

QString StuckLockMessage(const QString& lockFile) {
  return QStringLiteral(
             "Talmeko kann nicht starten: Der Datenordner ist durch eine alte Sperrdatei "
             "belegt.\r\n%1\r\n\r\n"
             "Kein Talmeko läuft mehr mit diesem Ordner, aber die Datei lässt sich nicht "
             "entfernen (sie ist schreibgeschützt oder es fehlen die Rechte).\r\n\r\n"
             "Bitte den Schreibschutz der Datei aufheben oder sie löschen und Talmeko neu "
             "starten.")
      .arg(QDir::toNativeSeparators(lockFile));
}
