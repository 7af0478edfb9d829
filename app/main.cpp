// Talmeko: start-up of the program.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>

#include "core/clock.h"
#include "core/paths.h"
#include "core/random.h"
#include "core/settings.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("talmeko"));
  QApplication::setOrganizationName(QStringLiteral("Talmeko"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  SettingsRecord& s = Live();
  s.iDisplayType = 1;
  s.dNoRecord = kNoRecord;
  s.bStartingUp = true;
  s.sDataFolder = ResolveDataFolder();
  Randomize();
  InitExactTimer();

  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Talmeko"));
  auto* label = new QLabel(QStringLiteral("Talmeko"), &main);
  label->setAlignment(Qt::AlignCenter);
  main.setCentralWidget(label);
  main.resize(800, 573);
  main.show();
  s.bStartingUp = false;
  return app.exec();
}
