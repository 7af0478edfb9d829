// Talmeko: start-up of the program. Runs the start-up steps that exist so far; the race
// screen, the hardware and the reporter join as they are built.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>

#include "core/clock.h"
#include "core/debugwindow.h"
#include "core/fileutil.h"
#include "core/messages.h"
#include "core/msgbox2.h"
#include "core/paths.h"
#include "core/random.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/splash.h"
#include "core/version.h"

namespace {
// The templates come from the program folder; a data folder that is the program folder
// itself needs nothing.
void FirstRunCertificates(const QString& dataFolder) {
  if (QDir(dataFolder) == QDir(ProgramFolder())) return;
  const QString target = JoinPath(dataFolder, QStringLiteral("urkunden"));
  if (FolderHasFiles(target, QStringLiteral("*.*"))) return;
  const QString source = JoinPath(ProgramFolder(), QStringLiteral("urkunden"));
  CopyFolderFiles(source + QLatin1Char('/'), target + QLatin1Char('/'), QString());
  CopyFolderFiles(source + QStringLiteral("/images/"), target + QStringLiteral("/images/"), QString());
}
// Closing the main window ends the program, also while the debug window is still open.
class QuitOnClose : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) QCoreApplication::quit();
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("talmeko"));
  QApplication::setOrganizationName(QStringLiteral("Talmeko"));
  QApplication::setApplicationVersion(VersionText());
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  InstallMsgBox2();

  SettingsRecord& s = Live();
  s.iDisplayType = 1;
  s.dNoRecord = kNoRecord;
  s.bStartingUp = true;
  s.sDataFolder = ResolveDataFolder();
  FirstRunCertificates(s.sDataFolder);
  s.sCertificateFolder = JoinPath(s.sDataFolder, QStringLiteral("urkunden/"));
  s.sDriverImageFolder = JoinPath(s.sDataFolder, QStringLiteral("DriverImages/"));
  s.sCarImageFolder = JoinPath(s.sDataFolder, QStringLiteral("CarImages/"));
  s.sDriverImageMark = QStringLiteral("/");
  s.sCarImageMark = QStringLiteral("/");
  Randomize();
  InitExactTimer();

  ShowSplash();
  InitGridLayouts();
  RegisterLcdFont();
  InitMessageTexts();
  InitSettingsDefaults();
  ReadSettingsFile();

  // The main window is loaded hidden before the lane states are read.
  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Talmeko"));
  auto* label = new QLabel(QStringLiteral("Talmeko"), &main);
  label->setAlignment(Qt::AlignCenter);
  main.setCentralWidget(label);
  main.resize(800, 573);
  QuitOnClose quitOnClose;
  main.installEventFilter(&quitOnClose);

  ReadSettingsFileAfterScreenSetup();
  ReadSettingsAfterHardwareStart();
  CloseSplash();
  ReadRaceLapsAndDuration();
  main.show();

  if (Live().tPitStop.bPitDebug || Live().bDebug) ShowDebugWindow();

  // The main window takes no input until the start-up timer's single tick.
  main.setEnabled(false);
  ProgramTimer startup;
  startup.setOnTimer([&] {
    Live().bStartingUp = false;
    startup.setEnabled(false);
    main.setEnabled(true);
    main.raise();
    main.activateWindow();
  });
  startup.setInterval(ReadStartupTimerInterval());
  return app.exec();
}
