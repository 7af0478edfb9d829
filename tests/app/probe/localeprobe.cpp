// Started by the start-up test in a process of its own: the program's locale set-up under the
// environment the test gives, then what Qt's file dialog writes for a file, the C library's
// number text and the environment left for programs started from here.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTextStream>
#include <cstdio>

#include "app/startup.h"

int main(int argc, char** argv) {
  UseGermanSystemLocale();
  QApplication app(argc, argv);
  SetUpApplication();
  const QFileInfo file(app.arguments().value(1));
  QFileDialog dialog(nullptr, QStringLiteral("Daten speichern"), file.absolutePath());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!model) return 2;
  QString date, size;
  QElapsedTimer t;
  t.start();
  while (date.isEmpty() && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QModelIndex i = model->index(file.absoluteFilePath());
    date = model->data(i.siblingAtColumn(3)).toString();
    size = model->data(i.siblingAtColumn(1)).toString();
  }
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", 2.5);
  QTextStream out(stdout);
  out << "system=" << QLocale::system().name() << '\n'
      << "date=" << date << '\n'
      << "size=" << size << '\n'
      << "printf=" << number << '\n'
      << "LC_ALL=" << (qEnvironmentVariableIsSet("LC_ALL") ? qgetenv("LC_ALL") : "<unset>") << '\n';
  return 0;
}
