// Talmeko: start-up of the program. Runs the start-up steps that exist so far; the race
// screen, the hardware and the reporter join as they are built.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>

#include "core/clock.h"
#include "core/fileutil.h"
#include "core/messages.h"
#include "core/msgbox2.h"
#include "core/paths.h"
#include "core/random.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/splash.h"

namespace {
void FirstRunCertificates(const QString& dataFolder) {
  const QString target = JoinPath(dataFolder, QStringLiteral("urkunden"));
  if (FolderHasFiles(target, QStringLiteral("*.*"))) return;
  const QString source = JoinPath(ProgramFolder(), QStringLiteral("urkunden"));
  CopyFolderFiles(source + QLatin1Char('/'), target + QLatin1Char('/'), QString());
  CopyFolderFiles(source + QStringLiteral("/images/"), target + QStringLiteral("/images/"), QString());
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("talmeko"));
  QApplication::setOrganizationName(QStringLiteral("Talmeko"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  InstallMsgBox2();

  SettingsRecord& s = Live();
  s.iDisplayType = 1;
  s.dNoRecord = kNoRecord;
  s.bStartingUp = true;
  s.sDataFolder = ResolveDataFolder();
  s.sCertificateFolder = JoinPath(s.sDataFolder, QStringLiteral("urkunden/"));
  s.sDriverImageFolder = JoinPath(s.sDataFolder, QStringLiteral("DriverImages/"));
  s.sCarImageFolder = JoinPath(s.sDataFolder, QStringLiteral("CarImages/"));
  s.sDriverImageMark = QStringLiteral("/");
  s.sCarImageMark = QStringLiteral("/");
  FirstRunCertificates(s.sDataFolder);
  Randomize();
  InitExactTimer();

  ShowSplash();
  InitGridLayouts();
  RegisterLcdFont();
  InitMessageTexts();
  InitSettingsDefaults();
  ReadSettingsFile();
  ReadSettingsFileAfterScreenSetup();
  ReadSettingsAfterHardwareStart();
  ReadRaceLapsAndDuration();

  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Talmeko"));
  auto* label = new QLabel(QStringLiteral("Talmeko"), &main);
  label->setAlignment(Qt::AlignCenter);
  main.setCentralWidget(label);
  main.resize(800, 573);
  CloseSplash();
  main.show();

  ProgramTimer startup;
  startup.setOnTimer([&] {
    startup.setEnabled(false);
    Live().bStartingUp = false;
  });
  startup.setInterval(ReadStartupTimerInterval());
  return app.exec();
}
