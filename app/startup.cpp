#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QMainWindow>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/random.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/version.h"
#include "race/model.h"
#include "race/services.h"
#include "screen/mainwindow.h"
#include "ui/debugwindow.h"
#include "ui/lcdfont.h"
#include "ui/splash.h"

void SetUpApplication() {
  QApplication::setApplicationName(QStringLiteral("talmeko"));
  QApplication::setOrganizationName(QStringLiteral("Talmeko"));
  QApplication::setApplicationVersion(VersionText());
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void FirstRunCertificates(const QString& dataFolder) {
  if (QDir(dataFolder) == QDir(ProgramFolder())) return;
  const QString target = JoinPath(dataFolder, QStringLiteral("urkunden"));
  if (FolderHasFiles(target, QStringLiteral("*.*"))) return;
  const QString source = JoinPath(ProgramFolder(), QStringLiteral("urkunden"));
  CopyFolderFiles(source + QLatin1Char('/'), target + QLatin1Char('/'), QString());
  CopyFolderFiles(source + QStringLiteral("/images/"), target + QStringLiteral("/images/"), QString());
}

void InitLiveRecord() {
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
}

void StartUpBeforeMainWindow() {
  Randomize();
  InitExactTimer();

  ShowSplash();
  InitGridLayouts();
  RegisterLcdFont();
  InitMessageTexts();
  InitSettingsDefaults();
  ReadSettingsFile();
}

MainWindowHost::MainWindowHost() = default;
MainWindowHost::~MainWindowHost() = default;

void LoadMainWindow(MainWindowHost& host) {
  // The race screen; it answers the engine's calls from now on. The model holds the controls'
  // design state (the function buttons' captions) before the window renders it. Its own close
  // asks "Programm beenden?" and ends the program.
  ResetMainModel();
  auto* frm = new FrmMain;
  host.main.reset(frm);
  SetRaceScreen(frm);
  frm->SaveTwoLaneCaptions();
  frm->Form_Load();
}

void StartUpAfterMainWindow(MainWindowHost& host) {
  QMainWindow& main = *host.main;
  ReadSettingsFileAfterScreenSetup();
  ReadSettingsAfterHardwareStart();
  CloseSplash();
  ReadRaceLapsAndDuration();
  if (auto* frm = dynamic_cast<FrmMain*>(&main)) {
    frm->SetGapPictureChoice(gSettingsFileValues.iGapPicture);
    frm->InitGrid();
    frm->SetStatusBar();
    frm->MainTitel();
    frm->initPlayer();
  }
  main.show();
  if (auto* frm = dynamic_cast<FrmMain*>(&main); frm && Live().iDisplayType == 1) {
    frm->InitGridMorePlayerResize();
  }

  if (Live().tPitStop.bPitDebug || Live().bDebug) ShowDebugWindow();

  // The main window takes no input until the start-up timer's single tick.
  main.setEnabled(false);
  ProgramTimer& startup = host.startupTimer;
  startup.setOnTimer([&host] {
    Live().bStartingUp = false;
    host.startupTimer.setEnabled(false);
    host.main->setEnabled(true);
    host.main->raise();
    host.main->activateWindow();
  });
  startup.setInterval(ReadStartupTimerInterval());
}
