#pragma once
// The reporter's host as the race engine, start-up and the options window see it: loads the
// character onto its panel, speaks given texts and phrases of the table, chats between races
// on its idle timer and follows the user's hiding. Nothing it does blocks or raises to a
// caller; app/ plugs one instance in with SetReporter.
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "race/services.h"
#include "reporter/character.h"
#include "reporter/phrases.h"
#include "reporter/speaker.h"

class QWidget;
class ReporterPanel;

class ReporterService : public Reporter {
 public:
  // The idle timer's interval when the host loads.
  static constexpr int kIdleIntervalAtLoad = 60000;
  // How long the balloon stays after the last word.
  static constexpr int kBalloonHoldMs = 3000;

  ReporterService();
  ~ReporterService() override;

  // The panel takes its place beside this window (the main window).
  void setMainWindow(QWidget* mainWindow);

  // The host's loading: the idle timer off, the character loaded from gReporterCharacterFile
  // onto the panel beside the main window, the phrase table built (also when loading failed).
  void Load();
  // The host's unloading: speech stopped, the panel hidden, the character let go.
  void Unload();
  bool hostLoaded() const { return hostLoaded_; }
  // Places the panel beside the main window again, once that window stands where it shows.
  void PlacePanel();
  // The program's end: the panel goes while the application still exists.
  void ReleaseWindow();

  QString AgentSpeak(const QString& sText, const QString& sSoundDatei, bool bStopSpeak,
                     bool bWaitSpeak) override;
  QString AgentSpeakField(int32_t EventNr, int32_t TagNr, bool bStopSpeak, bool bWaitSpeak,
                          bool bPlay) override;
  QString InitAgnetTextfeld(int16_t EventNr, int16_t iCarIndex) override;
  void SetIdleTimer(int32_t iIntervalMs, bool bEnabled) override;

  // The speech components: nothing is ever installed or run. Asking, it tells once (noted in
  // the data folder's "info.txt") that a German voice is missing. Always "0".
  QString MSAgentInstall(const QString& sVerzeichnis, bool bMitMSGBOX);

  // The idle timer's tick.
  void IdleTick();

  ReporterPanel* panel() const { return panel_.get(); }
  const ProgramTimer& idleTimer() const { return idle_; }
  // The loaded character, if any.
  const std::optional<ReporterCharacter>& character() const { return character_; }
  PhraseCharacter phraseCharacter() const;

 private:
  void InitAgent();
  void ShowLoadError(long number, const QString& description);
  void StopAll();

  std::unique_ptr<ReporterPanel> panel_;
  std::optional<ReporterCharacter> character_;
  QString hostFile_;  // the file name as it was when the character was loaded
  bool hostLoaded_ = false;
  ReporterSpeaker speaker_;
  ProgramTimer idle_;
  ProgramTimer balloonHold_;
  QPointer<QWidget> mainWindow_;
  // Answers that arrive late ask for it: the host may be gone by then.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
