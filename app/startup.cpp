#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <clocale>
#include <cmath>
#include <future>
#include <optional>
#include <typeinfo>
#include <vector>

#include "app/hardwarestart.h"
#include "app/singlecopy.h"
#include "app/starterror.h"
#include "app/wiring.h"
#include "app/wizardhost.h"
#include "camera/frmcam.h"
#include "controlunit/drzwindow.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/random.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/version.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/raceclock.h"
#include "race/roster.h"
#include "race/services.h"
#include "race/state.h"
#include "records/service.h"
#include "registers/lookups.h"
#include "registers/registerwindow.h"
#include "reporter/service.h"
#include "screen/mainwindow.h"
#include "screen/twolanescreen.h"
#include "timing/portmap.h"
#include "timing/usbbox.h"
#include "timing/winsock.h"
#include "ui/debugwindow.h"
#include "ui/lcdfont.h"
#include "ui/prompts.h"
#include "ui/splash.h"
#include "ui/userstore.h"

namespace {
// Every window that opens is checked against today's screens once it has taken its place and
// its frame: a stored placement from a screen that is gone, or a window centred over a smaller
// owner, would otherwise open with its title bar out of reach.
class KeepWindowsOnScreen final : public QObject {
 public:
  // The window manager has framed a new window by then, so its title bar counts.
  static constexpr int kFramedAfterMs = 250;
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      const Qt::WindowType type = w->windowType();
      if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip)
        QTimer::singleShot(kFramedAfterMs, w, [w] { MoveOntoScreen(w); });
    }
    return QObject::eventFilter(watched, event);
  }
};

// The hardware form and the wizard each list the serial ports as they load, one after the
// other at start-up: the system is asked once for both. It is asked anew from the first wait
// for the user on, so that a search finds a device plugged in meanwhile.
class PortsListedOnce final : public PortInfoProvider {
 public:
  PortsListedOnce() : system_(PortInfos()) {
    SetPortInfoProvider(this);
    running = this;
    // The system's list looks at every terminal device of the machine (some ten milliseconds):
    // it is read beside the start-up's own work. A list fed by tests is read when asked for.
    if (typeid(system_) == typeid(PortInfoProvider))
      pending_ = std::async(std::launch::async, [&system = system_] { return system.ports(); });
  }
  ~PortsListedOnce() override {
    end();
    if (pending_.valid()) pending_.wait();
    running = nullptr;
  }
  // The one of the start-up under way, else nullptr.
  static inline PortsListedOnce* running = nullptr;
  void end() {
    if (&PortInfos() == this) SetPortInfoProvider(&system_);
  }
  bool available() override { return system_.available(); }
  std::vector<PortInfo> ports() override {
    if (!ports_) ports_ = pending_.valid() ? pending_.get() : system_.ports();
    return *ports_;
  }

 private:
  PortInfoProvider& system_;
  std::optional<std::vector<PortInfo>> ports_;
  std::future<std::vector<PortInfo>> pending_;
};

// Scripts of the whole program wait less for a control unit away at a time race's end:
// TALMEKO_UNIT_AWAY_WAIT=<seconds> below the minute shortens that wait, nothing else.
void TakeScriptWaits() {
  bool ok = false;
  const double seconds = qEnvironmentVariable("TALMEKO_UNIT_AWAY_WAIT").toDouble(&ok);
  if (ok && std::isfinite(seconds) && seconds > 0 && seconds < 60)
    ShortenAwayAtTheEndWait(SecondsToTicks(seconds));
}
}  // namespace

void UseGermanSystemLocale() {
  const QByteArray name("LC_ALL");
  const bool had = qEnvironmentVariableIsSet(name.constData());
  const QByteArray before = qgetenv(name.constData());
  qputenv(name.constData(), QByteArrayLiteral("de_DE.UTF-8"));
  (void)QLocale::system();  // Qt reads the environment now, once
  if (had)
    qputenv(name.constData(), before);
  else
    qunsetenv(name.constData());
}

void SetUpApplication() {
  // The application has set the C library's locale from the environment; its numbers keep the
  // point (the number texts are built from printf's), the program's own come from QLocale.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("talmeko"));
  QApplication::setOrganizationName(QStringLiteral("Talmeko"));
  QApplication::setApplicationVersion(VersionText());
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  LoadQtTranslations();
  static QPointer<KeepWindowsOnScreen> onScreen;
  if (!onScreen && QCoreApplication::instance()) {
    onScreen = new KeepWindowsOnScreen(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(onScreen);
  }
}

bool LoadQtTranslations() {
  // Qt's own dialogs (file, colour, print preview) and buttons speak German as the rest does.
  // "qt_de" gathers the catalogues of every Qt module.
  static QPointer<QTranslator> translator;  // it goes with the application
  if (translator) return true;
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"),
               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  translator = t;
  return true;
}

void FirstRunCertificates(const QString& dataFolder) {
  if (QDir(dataFolder) == QDir(ProgramFolder()) || DataFolderReadOnly()) return;
  const QString target = JoinPath(dataFolder, QStringLiteral("urkunden"));
  if (FolderHasFiles(target, QStringLiteral("*.*"))) return;
  const QString source = JoinPath(ProgramFolder(), QStringLiteral("urkunden"));
  CopyFolderFiles(source + QLatin1Char('/'), target + QLatin1Char('/'), QString());
  CopyFolderFiles(source + QStringLiteral("/images/"), target + QStringLiteral("/images/"),
                  QString());
}

void InitLiveRecord() {
  SettingsRecord& s = Live();
  s.iDisplayType = 1;
  s.dNoRecord = kNoRecord;
  s.bStartingUp = true;
  gBoxName = QStringLiteral("TALMEKO USB");
  s.sDataFolder = ResolveDataFolder();
  FirstRunCertificates(s.sDataFolder);
  s.sCertificateFolder = JoinPath(s.sDataFolder, QStringLiteral("urkunden/"));
  s.sDriverImageFolder = JoinPath(s.sDataFolder, QStringLiteral("DriverImages/"));
  s.sCarImageFolder = JoinPath(s.sDataFolder, QStringLiteral("CarImages/"));
  s.sDriverImageMark = QStringLiteral("/");
  s.sCarImageMark = QStringLiteral("/");
  Randomize();
  InitExactTimer();
}

QString ReadOnlyFolderMessage(const DataFolderChoice& folder) {
  return QStringLiteral(
             "%1\r\n%2\r\n\r\n"
             "Talmeko kann dort nichts speichern: weder Einstellungen noch Fahrer, Autos oder "
             "Rennergebnisse (der Ordner ist schreibgeschützt oder es fehlen die Rechte).\r\n\r\n"
             "Ja: mit %3 nur lesend starten; es wird nichts gespeichert.\r\n"
             "Nein: Talmeko beenden, um den Ordner beschreibbar zu machen.")
      .arg(folder.exists ? QStringLiteral("Der Datenordner kann nicht beschrieben werden:")
                         : QStringLiteral("Der Datenordner fehlt und kann nicht angelegt werden:"),
           QDir::toNativeSeparators(folder.folder),
           folder.exists ? QStringLiteral("den Einstellungen dieses Ordners")
                         : QStringLiteral("den Grundeinstellungen"));
}

DataFolderStart OpenDataFolder(SingleCopy& copy, const DataFolderChoice& folder) {
  const SingleCopy::Lock lock = copy.acquire();
  if (lock == SingleCopy::Lock::Held) {
    // The running copy comes up at once: the user sees where to go on while reading why.
    const bool front = copy.askHolderToFront();
    MsgBox(SecondCopyMessage(folder.folder, front), vb::Exclamation);
    return DataFolderStart::Refused;
  }
  if (!folder.writable) {
    // Nothing is saved then, so a lock the folder cannot take guards nothing either.
    if (MsgBox(ReadOnlyFolderMessage(folder), vb::Exclamation | vb::YesNo) != vb::Yes)
      return DataFolderStart::Refused;
    SetReadOnlyDataFolder(folder.folder);
    return DataFolderStart::ReadOnly;
  }
  if (lock == SingleCopy::Lock::Stuck) {
    MsgBox(StuckLockMessage(copy.lockFile()), vb::Critical);
    return DataFolderStart::CannotStart;
  }
  return DataFolderStart::Run;
}

void ShowReadOnlyPanel(QMainWindow& main) {
  if (!DataFolderReadOnly()) return;
  auto* l = new QLabel(QStringLiteral("Nur lesen: nichts wird gespeichert"), main.statusBar());
  l->setObjectName(QStringLiteral("ReadOnly"));
  l->setToolTip(QStringLiteral("Der Datenordner kann nicht beschrieben werden:\n") +
                QDir::toNativeSeparators(Live().sDataFolder));
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setStyleSheet(QStringLiteral("QLabel { background: #ffd24d; color: black; }"));
  main.statusBar()->addPermanentWidget(l);
}

CommandLineResult CheckCommandLine(const QStringList& arguments) {
  const QString c = arguments.join(QLatin1Char(' ')).toUpper();
  if (c.contains(QStringLiteral("RESETDISPLAY"))) {
    const int answer =
        MsgBox(QStringLiteral("Sollen die Fensterparameter zurückgesetzt werden?\r\n\r\n"
                              "Das sind z.B. Fenstergrösse und Farben.\r\n"),
               vb::Question | vb::YesNo);
    return answer == vb::Yes ? CommandLineResult::ResetDisplay : CommandLineResult::Start;
  }
  if (!c.isEmpty()) {
    MsgBox(QStringLiteral(
               "Talmeko Befehle:\r\n\r\n /RestDisplay      : Fenstergrössen zurücksetzten.\r\n\r\n"
               "Übergeben wurde : ") +
               c,
           vb::Information);
    return CommandLineResult::End;
  }
  return CommandLineResult::Start;
}

void StartUpBeforeMainWindow() {
  RunStartUpStep(ShowSplash);
  RunStartUpStep([] {
    InitGridLayouts();
    RegisterLcdFont();
    InitMessageTexts();
  });
  RunStartUpStep(InitSettingsDefaults);
  RunStartUpStep(ReadSettingsFile);
}

MainWindowHost::MainWindowHost() = default;
MainWindowHost::~MainWindowHost() = default;

void LoadMainWindow(MainWindowHost& host) {
  // The race screen; it answers the engine's calls from now on. The model holds the controls'
  // design state (the function buttons' captions) before the window renders it. Its own close
  // asks "Programm beenden?" and ends the program.
  ResetMainModel();
  auto* frm = new FrmMain;
  frm->setObjectName(QStringLiteral("frmMain"));
  host.main.reset(frm);
  SetRaceScreen(frm);
  frm->SaveTwoLaneCaptions();
  frm->Form_Load();
  frm->setBoxIdle = [] { SetUsbBoxMode(0); };
  RecordsHost().SetMainWindow(frm);
  ReporterHost().setMainWindow(frm);
}

static void ApplyLaneState(int16_t lane) {
  ReadLaneState(lane);
  const auto i = static_cast<size_t>(lane);
  gLanes[i].bInactive = *gSettingsFileValues.aInactiveBeforeToggle[i];
  mnuAktiv_Click(lane);
}

void ApplyLaneSettings() {
  const SettingsFileValues& v = gSettingsFileValues;
  for (int16_t lane = 1; lane <= kMaxLanes; ++lane) {
    const auto i = static_cast<size_t>(lane);
    if (!v.aDriverNames[i].isEmpty()) SetDriverName(lane, v.aDriverNames[i], 0);
    if (v.aCarNames[i]) SetCarName(lane, *v.aCarNames[i], 0);
    if (v.aInactiveBeforeToggle[i]) {
      gLanes[i].bInactive = *v.aInactiveBeforeToggle[i];
      mnuAktiv_Click(lane);
    }
  }
}

void ApplyReporterSettings() {
  const SettingsFileValues& v = gSettingsFileValues;
  gReporterLoaded = false;
  gReporterOn = v.bReporterOn;
  gReporterCharacterFile = v.sReporterCharacterFile;
  gReporterSpeechOn = v.bReporterSpeechOn;
  gReporterIdleInterval = v.lReporterIdleInterval;
}

void StartReporter() {
  const SettingsFileValues& v = gSettingsFileValues;
  const QString installFolder = ProgramFolder() + QStringLiteral("/install/");
  if (v.bAskReporter && MsgBox(Msg(MSG_ACTIVATE_REPORTER), vb::Question | vb::YesNo) == vb::Yes) {
    ReporterHost().MSAgentInstall(installFolder, false);
    gReporterOn = true;
  }
  if (!gReporterOn) return;
  ReporterHost().MSAgentInstall(installFolder, true);
  ReporterHost().Load();
  gReporterSpeechOn = true;
  ReporterHost().AgentSpeakField(1, 0, false, false, false);
}

bool StartUpAfterMainWindow(MainWindowHost& host, bool resetDisplay) {
  QMainWindow& main = *host.main;
  auto* frm = dynamic_cast<FrmMain*>(&main);
  SettingsRecord& s = Live();

  RunStartUpStep(ReadSettingsFileAfterScreenSetup);
  RunStartUpStep(ApplyLaneSettings);
  RunStartUpStep([frm] {
    if (frm) frm->SetGapPictureChoice(gSettingsFileValues.iGapPicture);
  });

  // The hardware start may save the hardware and, with it, every option: the values those
  // write must be the file's by then, or the wizard's save would put the defaults in their place.
  RunStartUpStep([] {
    ReadRaceLapsAndDuration();
    ReadAgentSettings();
    ApplyReporterSettings();
  });

  HardwareStartResult hardware = HardwareStartResult::Continue;
  RunStartUpStep([&] {
    Wizard().Load();  // with the start-up's port list, before any wait
    if (PortsListedOnce::running) PortsListedOnce::running->end();
    hardware = HardwareStart(&main);
  });
  if (hardware == HardwareStartResult::EndProgram) return false;

  RunStartUpStep([] {
    ReadSettingsAfterHardwareStart();
    ApplyReporterSettings();
  });
  // What fails while the reporter, the control-unit window and the splash come and go is
  // not worth a message at the end.
  ForgetErrorsOf([&s] {
    RunStartUpStep(StartReporter);
    RunStartUpStep([&s] {
      DrzWindow();
      if (s.bDebug) ShowDrzWindowForDebug();
    });
    RunStartUpStep(CloseSplash);
  });

  RunStartUpStep([&main, frm] {
    // The roster reads the driver register from the start; its window is built when first
    // needed.
    DriverTable().EnsureOpened();
    Screen().InitGrid();
    ShowReadOnlyPanel(main);
    main.show();
    ReporterHost().PlacePanel();
    if (frm) frm->SetTwoLaneNames(QStringLiteral("-------------"));
  });

  RunStartUpStep([&s] {
    if (s.iComPort == -1) {
      s.iLaneCount = 2;
      s.iSensorMode = kSensorContacts;
      s.iSimulation = 0;
      s.tPitStop.bPitStopHardware = false;
      s.tPitStop.bPitStopsActive = false;
      s.iBoxType = kBoxOther;
      s.bControlUnit = false;
      ShowCameraWindow();
    } else if (s.iComPort < -1) {
      frmWinsock().OpenWinSock(NetworkInputPort());
      // The two-lane screen races two lanes; six unseen lanes would race along and go into
      // the records.
      if (s.iDisplayType != 0) {
        const int16_t before = s.iLaneCount;
        s.iLaneCount = 8;
        // The lanes beyond the file's lane count come back as the user left them (their
        // states are written at every close), not as eight drivers racing along.
        for (int16_t lane = before + 1; lane <= 8; ++lane) ApplyLaneState(lane);
      }
    }
  });

  RunStartUpStep([] {
    Screen().initPlayer();
    Screen().SetStatusBar();
  });

  RunStartUpStep([&s, frm] {
    if (s.iDisplayType != 0) {
      if (frm) frm->ParameterLaden(false);
    } else if (s.tPitStop.bPitStopHardware) {
      for (int lane = 1; lane <= LaneCount(); ++lane) {
        PitWidgets& pit = MainModel().pit[static_cast<size_t>(lane)];
        // Full bars, as every race starts with: an empty one would read as an empty tank.
        if (s.tPitStop.bRefuel) {
          pit.fraBOXSTOP = {QStringLiteral("BOXENSTOPP"), pit.fraBOXSTOP.lBackColor, true};
          pit.BSProBar = 100;
        }
        if (s.tPitStop.bTyreChange) {
          pit.fraReifen = {QString(), pit.fraReifen.lBackColor, true};
          pit.ProBarReifen = 100;
        }
        ModelChanged(ModelPart::PitWidgets, lane);
      }
    }
  });

  RunStartUpStep([&s] {
    if (s.tPitStop.bPitDebug || s.bDebug) ShowDebugWindow();
  });

  // The main window takes no input until the start-up timer's single tick.
  RunStartUpStep([&main, frm] {
    if (frm)
      frm->MainTitel();
    else
      main.setWindowTitle(AppTitle());
  });
  main.setEnabled(false);
  ArmStartUpTimer(host);

  if (resetDisplay && frm) {
    RunStartUpStep([frm] {
      frm->ParameterLaden(true);
      frm->ParameterSpeichern();
    });
  }

  RunStartUpStep([] { RecordsHost().LoadPointsTable(); });
  RunStartUpStep([&s] {
    if (s.iDisplayType == 1) {
      Screen().IntGridMorePlayer();
      Screen().InitGridMorePlayerResize();
    }
  });
  RunStartUpStep([] {
    if (gControlUnit[1].lTankMode > kFuelOff) Screen().IntGridMorePlayerTank();
  });
  ReportStartUpError();
  return true;
}

void ArmStartUpTimer(MainWindowHost& host) {
  ProgramTimer& startup = host.startupTimer;
  startup.setOnTimer([&host] { StartUpTimerTick(host); });
  startup.setInterval(ReadStartupTimerInterval());
  startup.setEnabled(true);
}

void StartUpTimerTick(MainWindowHost& host) {
  host.startupTimer.setEnabled(false);
  Live().bStartingUp = false;
  host.main->setEnabled(true);
  host.main->raise();
  host.main->activateWindow();
  // By now the window manager has framed the main window: the reporter stands beside that.
  ReporterHost().PlacePanel();
  gUsbRxBuffer.clear();
  if (Live().iComPort == -1) ShowCameraWindow();
  if (Live().bControlUnit && gControlUnit[1].bCuDialog) ControlUnit().CUDialog_Visible(true);
}

void CloseProgram(MainWindowHost& host) {
  // The main window's own close has already put the box into its idle mode.
  const bool closedByWindow = Live().bClosing;
  Live().bClosing = true;
  if (!closedByWindow && gUsbBox[1].bAlive) SetUsbBoxMode(0);
  UnwireAtClose();
  host.startupTimer.setEnabled(false);
}

int RunProgram(QApplication& app) {
  SetUpApplication();
  // A second copy on the same data folder would save over the first one's registers.
  InstallRealPrompts();
  const DataFolderChoice folder = ChooseDataFolder();
  SingleCopy copy(folder.folder);
  switch (OpenDataFolder(copy, folder)) {
    case DataFolderStart::Run:
    case DataFolderStart::ReadOnly: break;
    case DataFolderStart::Refused: return 0;
    case DataFolderStart::CannotStart: return 1;
  }
  PortsListedOnce ports;
  WireServices();
  TakeScriptWaits();

  InitLiveRecord();
  const CommandLineResult command = CheckCommandLine(app.arguments().mid(1));
  if (command == CommandLineResult::End) return 0;
  StartUpBeforeMainWindow();
  MainWindowHost host;
  LoadMainWindow(host);
  SetWizardStartupTimer(&host.startupTimer);
  int rc = 0;
  const bool started = StartUpAfterMainWindow(host, command == CommandLineResult::ResetDisplay);
  ports.end();
  if (started) rc = app.exec();
  CloseProgram(host);
  return rc;
}
