#include "reporter/service.h"

#include <QCoreApplication>
#include <QWidget>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/inifile.h"
#include "core/media.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/random.h"
#include "core/settings.h"
#include "race/state.h"
#include "reporter/panel.h"
#include "reporter/state.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kInstallLog = QStringLiteral("info.txt");
const QString kInstallSection = QStringLiteral("InsatllLOG");
const QString kVoiceKey = QStringLiteral("speech-dispatcher-espeak-ng");
// The service whose window goes when the application does.
ReporterService* gPanelOwner = nullptr;
}  // namespace

ReporterService::ReporterService() {
  idle_.setEnabled(false);
  idle_.setInterval(kIdleIntervalAtLoad);
  idle_.setOnTimer([this] { IdleTick(); });
  balloonHold_.setEnabled(false);
  balloonHold_.setOnTimer([this] {
    balloonHold_.setEnabled(false);
    if (panel_) panel_->setBalloonText(QString());
  });
  speaker_.onAlternative = [this](const QString& words) {
    balloonHold_.setEnabled(false);
    if (panel_) panel_->setBalloonText(words);
  };
  speaker_.onFinished = [this] {
    balloonHold_.setInterval(kBalloonHoldMs);
    balloonHold_.setEnabled(true);
  };
}

ReporterService::~ReporterService() {
  if (gPanelOwner == this) gPanelOwner = nullptr;
  speaker_.onAlternative = nullptr;
  speaker_.onFinished = nullptr;
  // A host that outlives the application leaves its window to the end of the process.
  if (!QCoreApplication::instance()) (void)panel_.release();
}

void ReporterService::setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

PhraseCharacter ReporterService::phraseCharacter() const {
  PhraseCharacter c;
  if (character_) {
    c.loaded = true;
    c.name = character_->name;
    c.animations = character_->animations;
  }
  return c;
}

void ReporterService::Load() {
  hostLoaded_ = true;
  idle_.setEnabled(false);
  idle_.setInterval(kIdleIntervalAtLoad);
  if (!panel_) {
    panel_ = std::make_unique<ReporterPanel>();
    panel_->onShown = [] { gReporterHiddenByUser = false; };
    panel_->onHidden = [](int cause) { gReporterHiddenByUser = cause == kHiddenByUserMenu; };
    // A host with static storage outlives the application, and a window cannot be deleted
    // after it: the window goes first, as the application ends.
    gPanelOwner = this;
    static const bool kRegistered = (qAddPostRoutine([] {
                                       if (gPanelOwner) gPanelOwner->panel_.reset();
                                     }),
                                     true);
    (void)kRegistered;
  }
  InitAgent();
  // The voice is made ready while loading, not at the first lap, and without waiting for it:
  // the speech daemon can take seconds to answer, and start-up goes on meanwhile.
  CurrentSpeechBackend().whenGermanVoiceKnown([](bool) {});
}

void ReporterService::ShowLoadError(long number, const QString& description) {
  MsgBox(QStringLiteral("Fehler: ") + QString::number(number) + QStringLiteral(" Desc. ") +
             description + kCrLf + QStringLiteral("InitAgent()"),
         vb::OKOnly);
}

void ReporterService::InitAgent() {
  gReporterLoaded = false;
  hostFile_ = gReporterCharacterFile;
  StopAll();
  character_.reset();
  if (panel_) panel_->hideByProgram();

  [&] {
    // A path or ".." in the settings file counts as a missing file.
    const QString path = FindCharacterFile(hostFile_);
    if (path.isEmpty()) {
      MsgBox(Msg(MSG_REPORTER_FILE_MISSING) + kCrLf + hostFile_, vb::Information);
      return;
    }
    ReporterCharacter loaded;
    const CharacterLoad result = ReadCharacterFile(path, &loaded);
    if (result.error != 0) {
      ShowLoadError(result.error, result.description);
      return;
    }
    character_ = loaded;
    panel_->setCharacter(loaded);
    QString name;
    if (!CharacterNameFromFile(hostFile_, &name)) {
      ShowLoadError(err::kInvalidProcedureCall, ErrorDescription(err::kInvalidProcedureCall));
      return;
    }
    character_->name = name;
    panel_->placeBeside(mainWindow_);
    panel_->show();
    gReporterLoaded = true;
  }();

  InitAgnetfeld(phraseCharacter());
}

void ReporterService::Unload() {
  StopAll();
  if (panel_) panel_->hideByProgram();
  character_.reset();
  idle_.setEnabled(false);
  hostLoaded_ = false;
}

void ReporterService::PlacePanel() {
  if (panel_ && mainWindow_) panel_->placeBeside(mainWindow_);
}

void ReporterService::ReleaseWindow() {
  StopAll();
  panel_.reset();
}

void ReporterService::StopAll() {
  speaker_.stop();
  balloonHold_.setEnabled(false);
  if (panel_) {
    panel_->stopAnimation();
    panel_->setBalloonText(QString());
  }
}

QString ReporterService::AgentSpeak(const QString& sText, const QString& sSoundDatei,
                                    bool bStopSpeak, bool bWaitSpeak) {
  (void)sSoundDatei;  // every caller passes none
  if (!gReporterSpeechOn || !character_) return QString();
  panel_->show();
  if (bStopSpeak || !bWaitSpeak) StopAll();
  // After a stop nothing is left to wait behind.
  speaker_.speak(sText, true);
  return QString();
}

QString ReporterService::AgentSpeakField(int32_t EventNr, int32_t TagNr, bool bStopSpeak,
                                         bool bWaitSpeak, bool bPlay) {
  if (!gReporterLoaded) return QString();
  if (EventNr < 0 || EventNr >= kReporterEventCount || TagNr < 0 ||
      TagNr >= kReporterVariantCount) {
    // Phrase speaking stays off until the host is loaded again.
    WriteLogFile(QStringLiteral("AgentSpeakField"), err::kSubscriptOutOfRange, false);
    gReporterLoaded = false;
    return QString();
  }
  if (!gReporterSpeechOn) return QString();
  AgentSpeak(gReporterPhrases[EventNr][TagNr].sText, QString(), bStopSpeak, bWaitSpeak);
  if (bPlay && character_) {
    const QString name = gReporterPhrases[EventNr][0].sAnimation;
    if (!name.isEmpty() && !panel_->playAnimation(name)) {
      WriteLogFile(QStringLiteral("AgentSpeakField"), err::kNoSuchPropertyOrMethod, false);
    }
  }
  return QString();
}

QString ReporterService::InitAgnetTextfeld(int16_t EventNr, int16_t iCarIndex) {
  ::InitAgnetTextfeld(EventNr, iCarIndex, phraseCharacter());
  return QString();
}

void ReporterService::SetIdleTimer(int32_t iIntervalMs, bool bEnabled) {
  // The start sets the interval and holds the chatter; the stop lets it run.
  if (bEnabled) {
    idle_.setEnabled(true);
    return;
  }
  idle_.setInterval(std::max(0, iIntervalMs));
  idle_.setEnabled(false);
}

void ReporterService::IdleTick() {
  if (gReporterHiddenByUser) return;
  InitAgnetTextfeld(ReporterEventIdle, 0);
  // In half of the ticks only the animation plays.
  const double r = Rnd();
  if (basic::RoundHalfEven(r - 1) == 0) gReporterPhrases[ReporterEventIdle][0].sText.clear();
  AgentSpeakField(ReporterEventIdle, 0, true, false, true);
}

QString ReporterService::MSAgentInstall(const QString& sVerzeichnis, bool bMitMSGBOX) {
  (void)sVerzeichnis;  // nothing is installed from there
  if (!bMitMSGBOX) return QStringLiteral("0");
  // The hint comes when the voice's answer does; start-up does not wait for it.
  CurrentSpeechBackend().whenGermanVoiceKnown([this,
                                               alive = std::weak_ptr<int>(alive_)](bool german) {
    if (german || alive.expired()) return;
    const QString log = JoinPath(Live().sDataFolder, kInstallLog);
    const QString done = IniReadValue(kInstallSection, kVoiceKey, log);
    if (!done.isEmpty() && done.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0) return;
    // Only a speech service that answered without a German voice makes the hint a thing of the
    // past; one that never came up is asked about again at the next start.
    if (gReporterVoiceAnswerSure)
      IniWriteValue(kInstallSection, kVoiceKey, QStringLiteral("True"), log);
    MsgBox(
        QStringLiteral("Für die Sprachausgabe des Reporters fehlt eine deutsche Stimme.") + kCrLf +
            QStringLiteral("Bitte speech-dispatcher und speech-dispatcher-espeak-ng installieren."),
        vb::Information);
    // A hint that came after start-up's greeting stood over its balloon: greet once more.
    if (!alive.expired() && gReporterOn && gReporterLoaded)
      AgentSpeakField(ReporterEventGreeting, 0, false, false, false);
  });
  return QStringLiteral("0");
}
