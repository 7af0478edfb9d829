// Prints the text on the display's clipboard, for the whole-program scripts (the program's copy
// buttons put their lists there):
//   clipread [wait ms]    waits up to <wait ms> (default 3000) for text; exit 1 when none came
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int wait = argc > 1 ? std::atoi(argv[1]) : 3000;
  QElapsedTimer since;
  since.start();
  for (;;) {
    // The owner answers the request while this one waits in the event loop.
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) {
      std::fputs(text.toUtf8().constData(), stdout);
      return 0;
    }
    if (since.elapsed() > wait) return 1;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
  }
}
