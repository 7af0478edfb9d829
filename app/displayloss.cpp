#include "app/displayloss.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <cstdio>

#include "core/fileutil.h"

namespace {

QtMessageHandler gPassOn = nullptr;

// Qt says so in both of its ways of noticing (its own event reader and the Xlib I/O error),
// each time right before it calls exit(1).
bool DisplayGone(QtMsgType type, const QString& text) {
  return type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"));
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gPassOn) gPassOn(type, context, text);
  if (!DisplayGone(type, text)) return;
  // Settings and results that could not be written yet get their last try; without a display
  // nobody can be asked about them.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) RetryUnwritten();
  std::fputs("Die Verbindung zur Anzeige ist abgebrochen: Talmeko wird beendet.\n", stderr);
  std::fflush(stderr);
  // No clean-up of statics: their windows cannot be closed any more.
  _exit(1);
}

}  // namespace

void EndInOrderWhenTheDisplayGoes() { gPassOn = qInstallMessageHandler(Handle); }
