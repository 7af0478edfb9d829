// The host: loading the character onto the panel, its place beside the main window, the idle
// chatter, the user's hiding and the one-time hint about a missing German voice.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTextToSpeech>

#include "core/inifile.h"
#include "core/media.h"
#include "core/paths.h"
#include "core/random.h"
#include "race/state.h"
#include "reporter/character.h"
#include "reporter/panel.h"
#include "reporter/qtspeech.h"
#include "reporter/state.h"
#include "reportertest.h"

namespace {
const QString kMissing =
    QStringLiteral("Reporter Datei nicht vorhanden, bitte nachinstallatieren!\r\n");

using HostTest = ReporterTest;

TEST_F(HostTest, LoadShowsThePanelNamesTheCharacterAndBuildsThePhrases) {
  writeCharacter(QStringLiteral("rennfuchs.v2.acs"), {QStringLiteral("Wave")});
  load(QStringLiteral("rennfuchs.v2.acs"));
  EXPECT_TRUE(gReporterLoaded);
  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_TRUE(reporter->character());
  EXPECT_EQ(reporter->character()->name, QStringLiteral("RENNFUCHS"));
  EXPECT_EQ(reporter->character()->animations, QStringList{"Wave"});
  EXPECT_TRUE(reporter->panel()->isVisible());
  EXPECT_TRUE(phrase(ReporterEventGreeting).contains("Ich bin der Reporter RENNFUCHS und"));
  EXPECT_FALSE(reporter->idleTimer().enabled());
  EXPECT_EQ(reporter->idleTimer().interval(), ReporterService::kIdleIntervalAtLoad);
}

TEST_F(HostTest, ACharacterFileSavedWithAByteOrderMarkLoads) {
  writeCharacter(QStringLiteral("merlin.acs"), {QStringLiteral("Wave")});
  const QString path = JoinPath(programFolder(), QStringLiteral("reporter/merlin.acs"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = "\xEF\xBB\xBF" + f.readAll();
  f.close();
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  load(QStringLiteral("merlin.acs"));
  EXPECT_TRUE(gReporterLoaded);
  ASSERT_TRUE(reporter->character());
  EXPECT_EQ(reporter->character()->animations, QStringList{"Wave"});
}

TEST_F(HostTest, MissingAndUnsafeCharacterFilesCountAsMissing) {
  // A real file outside the two folders, reachable by a path or "..".
  writeCharacter(QStringLiteral("outside.acs"), {}, tempPath(QStringLiteral("elsewhere")));
  const QString outside = tempPath(QStringLiteral("elsewhere/reporter/outside.acs"));
  ASSERT_TRUE(QFileInfo::exists(outside));
  for (const QString& file :
       {QStringLiteral("nobody.acs"), outside,
        QStringLiteral("../../elsewhere/reporter/outside.acs"), QStringLiteral("..\\outside.acs"),
        QStringLiteral("*.acs"), QString()}) {
    prompts->clear();
    gReporterPhrases[ReporterEventGreeting][0].sText = QStringLiteral("alt");
    load(file);
    EXPECT_FALSE(gReporterLoaded) << file.toStdString();
    EXPECT_FALSE(reporter->character());
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text, kMissing + file);
    EXPECT_EQ(prompts->asked()[0].style, vb::Information);
    // Phrases are built all the same; the greeting cannot name a character.
    EXPECT_EQ(phrase(ReporterEventGreeting), QStringLiteral("alt"));
    EXPECT_FALSE(phrase(ReporterEventRaceEnd).isEmpty());
  }
  // Without a character nothing is said.
  reporter->AgentSpeak(QStringLiteral("Hallo"), QString(), false, false);
  EXPECT_TRUE(speech->spoken.isEmpty());
}

TEST_F(HostTest, OtherLoadErrorsShowNumberAndDescription) {
  const QString folder = JoinPath(programFolder(), QStringLiteral("reporter"));
  QFile::copy(JoinPath(folder, QStringLiteral("merlin.acs")),
              JoinPath(folder, QStringLiteral("merlin")));
  IniWriteValue(QStringLiteral("Character"), QStringLiteral("Picture"), QStringLiteral("fehlt.png"),
                JoinPath(folder, QStringLiteral("kaputt.acs")));
  const std::pair<QString, QString> cases[] = {
      {"kaputt.acs", "Fehler: 380 Desc. Unzulässiger Eigenschaftswert\r\nInitAgent()"},
      {"merlin",
       "Fehler: 5 Desc. Unzulässiger Prozeduraufruf oder ungültiges Argument\r\nInitAgent()"},
  };
  for (const auto& [file, text] : cases) {
    prompts->clear();
    load(file);
    EXPECT_FALSE(gReporterLoaded);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text, text);
    EXPECT_EQ(prompts->asked()[0].style, vb::OKOnly);
  }
}

TEST_F(HostTest, CharacterFilesOfBothFoldersMakeOneList) {
  writeCharacter(QStringLiteral("zora.acs"), {}, dataFolder());
  writeCharacter(QStringLiteral("MERLIN.ACS"), {}, dataFolder());
  writeCharacter(QStringLiteral("kein.txt"), {}, dataFolder());
  EXPECT_EQ(ReporterCharacterFiles(), (QStringList{"merlin.acs", "zora.acs"}));
  // One in the data folder loads as well.
  load(QStringLiteral("zora.acs"));
  EXPECT_TRUE(gReporterLoaded);
  EXPECT_EQ(reporter->character()->name, QStringLiteral("ZORA"));
}

TEST_F(HostTest, TheShippedCharacterLoads) {
  SetProgramFolder(QString());
  load();
  EXPECT_TRUE(gReporterLoaded) << ProgramFolder().toStdString();
  ASSERT_TRUE(reporter->character());
  EXPECT_EQ(reporter->character()->name, QStringLiteral("MERLIN"));
  EXPECT_TRUE(reporter->character()->animations.contains("Congratulate"));
  EXPECT_FALSE(QPixmap(reporter->character()->picture).isNull());
}

TEST(PanelPlace, LeftOfTheMainWindowHalvesToEven) {
  struct Case {
    double left, top;
    QPoint at;
  };
  const Case cases[] = {
      {6000, 1500, {200, 100}},  // 400 px - 200, 100
      {6007.5, 22.5, {200, 2}},  // 400.5 - 200 = 200.5 -> 200; 1.5 -> 2
      {6022.5, 37.5, {202, 2}},  // 201.5 -> 202; 2.5 -> 2
  };
  for (const Case& c : cases) EXPECT_EQ(ReporterPanelPlace(c.left, c.top, 200), c.at) << c.left;
  // Kept on the screen where the main window leaves no room on its left.
  EXPECT_EQ(ReporterPanelPlace(0, 1500, 200, QRect(0, 0, 1280, 1024)), QPoint(0, 100));
}

TEST(PanelPlace, BesideTheMainWindowNeverOverItWhileThereIsRoom) {
  const QRect screen(0, 0, 1600, 1000);
  const QSize panel(200, 240);
  struct Case {
    QRect main;
    QPoint at;
  };
  const Case cases[] = {
      {{400, 120, 800, 600}, {200, 120}},    // left of it, level with its top
      {{0, 0, 800, 573}, {800, 0}},          // at the screen's left edge: right of it
      {{1300, 900, 300, 100}, {1100, 760}},  // low on the screen: kept on it
      {{0, 0, 1600, 1000}, {1400, 670}},     // maximised: the lower right corner, above the keys
      {{150, 0, 1300, 800}, {1400, 670}},    // no room on either side
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReporterPanelBeside(c.main, panel, screen), c.at) << c.main.x() << "," << c.main.y();
}

TEST_F(HostTest, ThePanelStandsBesideTheMainWindow) {
  QMainWindow main;
  main.resize(800, 600);
  main.move(400, 120);
  main.show();
  reporter->setMainWindow(&main);
  load();
  const QRect frame = main.frameGeometry();
  EXPECT_EQ(reporter->panel()->pos(), QPoint(frame.left() - ReporterPanel::kWidth, frame.top()));
  EXPECT_EQ(reporter->panel()->width(), ReporterPanel::kWidth);
  // A normal window: dialogs and questions open above it.
  EXPECT_FALSE(reporter->panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(reporter->panel()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(HostTest, ContextMenuHidesAsTheUser) {
  load();
  QMenu* menu = reporter->panel()->buildContextMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Ausblenden"));
  menu->actions()[0]->trigger();
  EXPECT_FALSE(reporter->panel()->isVisible());
  EXPECT_TRUE(gReporterHiddenByUser);
  delete menu;
}

class IdleTest : public ReporterTest {
 protected:
  void SetUp() override {
    ReporterTest::SetUp();
    setDrivers({QStringLiteral("Anna"), QStringLiteral("Ben")});
    ScriptRandom({0.0});
    load();
    // As the race start and stop drive it.
    reporter->SetIdleTimer(1000, false);
    reporter->SetIdleTimer(1000, true);
  }
};

TEST_F(IdleTest, TickEmptiesTheTextFromHalfOnAndPlaysTheAnimation) {
  struct Case {
    double r;
    bool says;
  };
  // Rnd in order: the animation (Wave of three), r, the alternative (the names' one).
  for (const Case& c :
       {Case{0.5, false}, Case{0.4999999, true}, Case{0.99, false}, Case{0.0, true}}) {
    speech->spoken.clear();
    ScriptRandom({0.4, c.r, 0.75});
    time->advanceMs(1000);
    EXPECT_EQ(speech->spoken.isEmpty(), !c.says) << c.r;
    if (c.says) {
      EXPECT_EQ(speech->spoken, QStringList{"Anna Ben wollen wir noch ein Rennen machen?"});
    }
    EXPECT_EQ(reporter->panel()->currentAnimation(), QStringLiteral("Wave")) << c.r;
  }
}

TEST_F(IdleTest, HiddenByTheUserTheTickDoesNothingAndTheTimerRuns) {
  reporter->panel()->hideByUser();
  ScriptRandom({0.4, 0.0, 0.6});
  time->advanceMs(1000);
  EXPECT_TRUE(speech->spoken.isEmpty());
  EXPECT_FALSE(reporter->panel()->isVisible());
  EXPECT_TRUE(reporter->idleTimer().enabled());
  EXPECT_EQ(gReporterPhrases[ReporterEventIdle][0].sAnimation, QStringLiteral("Congratulate"));
}

TEST_F(IdleTest, TheRaceStartHoldsTheChatter) {
  reporter->SetIdleTimer(2000, false);
  time->advanceMs(5000);
  EXPECT_TRUE(speech->spoken.isEmpty());
  EXPECT_EQ(reporter->idleTimer().interval(), 2000);
  reporter->Unload();
  EXPECT_FALSE(reporter->panel()->isVisible());
  EXPECT_FALSE(reporter->idleTimer().enabled());
}

TEST_F(HostTest, TheMissingVoiceHintComesOnce) {
  const QString log = JoinPath(dataFolder(), QStringLiteral("info.txt"));
  // A speech service that never answered: the hint, but not for good.
  speech->germanVoice = false;
  gReporterVoiceAnswerSure = false;
  for (int start = 1; start <= 2; ++start) {
    reporter->MSAgentInstall(ProgramFolder() + "/install/", true);
    EXPECT_EQ(prompts->asked().size(), static_cast<size_t>(start));
  }
  EXPECT_EQ(IniReadValue("InsatllLOG", "speech-dispatcher-espeak-ng", log), QString());
  prompts->clear();
  speech->germanVoice = true;
  gReporterVoiceAnswerSure = true;

  // With a German voice, and on the silent pass, nothing is said.
  EXPECT_EQ(reporter->MSAgentInstall(ProgramFolder() + "/install/", true), QStringLiteral("0"));
  speech->germanVoice = false;
  EXPECT_EQ(reporter->MSAgentInstall(ProgramFolder() + "/install/", false), QStringLiteral("0"));
  EXPECT_TRUE(prompts->asked().empty());

  EXPECT_EQ(reporter->MSAgentInstall(ProgramFolder() + "/install/", true), QStringLiteral("0"));
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(
      prompts->asked()[0].text,
      QStringLiteral("Für die Sprachausgabe des Reporters fehlt eine deutsche Stimme.\r\n"
                     "Bitte speech-dispatcher und speech-dispatcher-espeak-ng installieren."));
  EXPECT_EQ(prompts->asked()[0].style, vb::Information);
  EXPECT_EQ(IniReadValue("InsatllLOG", "speech-dispatcher-espeak-ng", log), QStringLiteral("True"));
  reporter->MSAgentInstall(ProgramFolder() + "/install/", true);
  EXPECT_EQ(prompts->asked().size(), 1u);
}

// A speech engine that answers about its voice only when told to, as the daemon does.
class LateVoice final : public SpeechBackend {
 public:
  LateVoice() { SetSpeechBackend(this); }
  ~LateVoice() override { SetSpeechBackend(nullptr); }
  void say(const QString& text) override {
    spoken << text;
    notifyEnded();
  }
  void whenGermanVoiceKnown(std::function<void(bool)> answer) override {
    answers.push_back(std::move(answer));
  }
  void answerAll(bool german) {
    auto waiting = std::move(answers);
    answers.clear();
    for (auto& a : waiting) a(german);
  }
  QStringList spoken;
  std::vector<std::function<void(bool)>> answers;
};

// The hint that comes after start-up's greeting covers its balloon: the greeting follows it.
TEST_F(HostTest, TheGreetingComesAgainAfterALateVoiceHint) {
  LateVoice voice;
  reporter->MSAgentInstall(ProgramFolder() + "/install/", true);
  load();
  reporter->AgentSpeakField(ReporterEventGreeting, 0, false, false, false);
  ASSERT_FALSE(voice.spoken.isEmpty());
  reporter->panel()->setBalloonText(QString());

  QString balloonWhileAsked = QStringLiteral("-");
  prompts->onAsk = [&](const PromptRequest&) {
    balloonWhileAsked = reporter->panel()->balloonText();
  };
  qsizetype said = voice.spoken.size();
  voice.answerAll(false);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(balloonWhileAsked, QString());
  EXPECT_GT(voice.spoken.size(), said);
  EXPECT_FALSE(reporter->panel()->balloonText().isEmpty());

  // A German voice after all: no hint, no second greeting.
  said = voice.spoken.size();
  reporter->MSAgentInstall(ProgramFolder() + "/install/", true);
  voice.answerAll(true);
  EXPECT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(voice.spoken.size(), said);
}
}  // namespace

// A speech daemon still coming up (an error state, or no languages yet) is no answer: it is
// looked at again, and in the end taken as there, so no hint tells of a voice that is missing
// only for the moment. A daemon that lists its languages without German is the one answer
// that brings the hint.
TEST(VoiceAnswers, OnlyADaemonThatAnsweredWithoutGermanMeansNoVoice) {
  const QList<QLocale> english{QLocale(QLocale::English, QLocale::UnitedStates)};
  const QList<QLocale> both{QLocale(QLocale::English), QLocale(QLocale::German, QLocale::Germany)};
  struct Case {
    bool error;
    QList<QLocale> locales;
    bool german;
    VoiceAnswer answer;
  };
  for (const Case& c :
       {Case{true, {}, false, VoiceAnswer::NoAnswer}, Case{false, {}, false, VoiceAnswer::NoAnswer},
        Case{true, both, true, VoiceAnswer::NoAnswer},
        Case{false, english, false, VoiceAnswer::NoGerman},
        Case{false, both, false, VoiceAnswer::NoGerman},
        Case{false, both, true, VoiceAnswer::German}})
    EXPECT_EQ(JudgeVoices(c.error, c.locales, c.german), c.answer)
        << c.error << " " << c.locales.size() << " " << c.german;
}

// speech-dispatcher not yet up when the program first asks (on a busy machine it comes up
// seconds later): the German voice it has once it is up counts, not the first silence.
TEST(VoiceAnswers, ADaemonThatComesUpLateHasItsGermanVoice) {
  QCoreApplication::addLibraryPath(QStringLiteral(TALMEKO_TEST_PLUGINS));
  ASSERT_TRUE(QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")));
  SpeechBackend& before = CurrentSpeechBackend();
  InstallReporterSpeech();
  // The engine runs on a thread of its own in real time: its answer is waited for (the
  // deadline only ends a hang), so no verdict depends on how fast it comes.
  bool answered = false;
  bool german = false;
  CurrentSpeechBackend().whenGermanVoiceKnown([&](bool g) {
    answered = true;
    german = g;
  });
  QDeadlineTimer hang(60000);
  while (!answered && !hang.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(answered);
  EXPECT_TRUE(german);
  SetSpeechBackend(&before);
}
