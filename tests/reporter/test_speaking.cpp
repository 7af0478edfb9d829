// Speaking: one alternative, said in pieces with the pause gaps on the program's time, a new
// announcement cutting off the old one, and the switches and error classes of the host.
#include "core/random.h"
#include "race/state.h"
#include "reporter/panel.h"
#include "reporter/speaker.h"
#include "reporter/state.h"
#include "reportertest.h"

namespace {
TEST(SpeechText, AlternativesAndPauses) {
  // A bar at the very start yields an empty first entry instead of being skipped; the idle phrase
  // relies on that for its silent choice.
  EXPECT_EQ(SplitAlternatives(QStringLiteral("|a|b")), (QStringList{"", "a", "b"}));
  // A pause belongs to the piece before its tag, and blanks around the tag are trimmed. The tag is
  // recognised in upper and lower case, and a pause of 0 still splits the text. The last piece has
  // no tag behind it.
  const auto pieces =
      SplitPauses(QStringLiteral("Hallo! \\Pau=250\\ Seit Ihr \\pau=0\\noch da ? "));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].text, QStringLiteral("Hallo!"));
  EXPECT_EQ(pieces[0].pauseAfterMs, 250);
  EXPECT_EQ(pieces[1].text, QStringLiteral("Seit Ihr"));
  EXPECT_EQ(pieces[1].pauseAfterMs, 0);
  EXPECT_EQ(pieces[2].text, QStringLiteral("noch da ?"));
  // A tag that is not a pause stays text; an endless pause is cut to a minute.
  EXPECT_EQ(SplitPauses(QStringLiteral("a \\Emp\\ b")).size(), 1u);
  // The number is too large for a 32-bit integer, so it has to be limited without wrapping to a
  // small or negative pause.
  EXPECT_EQ(SplitPauses(QStringLiteral("a\\Pau=99999999999\\b"))[0].pauseAfterMs, 60000);
  // The balloon drops the tag and closes the gap it leaves to one blank. The line break before the
  // full stop goes as well.
  EXPECT_EQ(BalloonText(QStringLiteral("Hallo \\Pau=500\\ Welt\r\n.")),
            QStringLiteral("Hallo Welt."));
}

// The phrases join pieces that carry marks of their own: neither the balloon nor the voice
// gets a mark standing alone, twice, or glued to the next word.
TEST(SpeechText, MarksAsWritten) {
  struct Case {
    const char* in;
    const char* shown;   // balloon
    const char* spoken;  // a piece for the voice
  };
  // Where two marks meet, the later one stays: "4,." becomes "4." in both forms. Marks at the
  // start are dropped, and a text of marks alone becomes empty. The forms differ in the blank
  // before a mark, which the balloon removes and the voice keeps as one. The comma in 2,5 and the
  // colon in 1:15 get no blank after them.
  const Case cases[] = {
      {"Willkommen bei talmeko\r\n. Ich bin", "Willkommen bei talmeko. Ich bin",
       "Willkommen bei talmeko . Ich bin"},
      {"Anna, Fahrer 4,. Rennen über 20 Runden.", "Anna, Fahrer 4. Rennen über 20 Runden.",
       "Anna, Fahrer 4. Rennen über 20 Runden."},
      {"Anna auf Platz 2 .Ben auf Platz 1 . Noch ein Rennen ?",
       "Anna auf Platz 2. Ben auf Platz 1. Noch ein Rennen?",
       "Anna auf Platz 2 . Ben auf Platz 1 . Noch ein Rennen ?"},
      {". Rennen über 10 Runden.", "Rennen über 10 Runden.", "Rennen über 10 Runden."},
      {"Am Start sind :  Anna,  Ben , .", "Am Start sind: Anna, Ben.",
       "Am Start sind : Anna, Ben ."},
      {"Zeitrennen  über 2,5 Minuten um 1:15 Uhr!", "Zeitrennen über 2,5 Minuten um 1:15 Uhr!",
       "Zeitrennen über 2,5 Minuten um 1:15 Uhr!"},
      {" . , ", "", ""},
      {"Hallo! Seit Ihr noch da ? ", "Hallo! Seit Ihr noch da?", "Hallo! Seit Ihr noch da ?"},
  };
  for (const Case& c : cases) {
    const QString in = QString::fromUtf8(c.in);
    EXPECT_EQ(TidyPunctuation(in), QString::fromUtf8(c.shown)) << c.in;
    EXPECT_EQ(TidyPunctuation(in, true), QString::fromUtf8(c.spoken)) << c.in;
  }
}

// Starts from a loaded reporter with two drivers. The drivers are set before load() because the
// phrases are built from the lanes at that moment; a test that changes them later has to rebuild
// its phrase.
class SpeakingTest : public ReporterTest {
 protected:
  void SetUp() override {
    ReporterTest::SetUp();
    setDrivers({QStringLiteral("Anna"), QStringLiteral("Ben")});
    ScriptRandom({0.0});  // the idle animation drawn at loading
    load();
    // Forget whatever loading said or stopped, so that the tests can count from zero.
    speech->spoken.clear();
    speech->stops = 0;
  }
};

TEST_F(SpeakingTest, OneAlternativeByRndInPiecesWithThePauseGaps) {
  // Alternative 3 of 4 (Int(4 * 0.8) = 3): the greeting that names the character.
  ScriptRandom({0.8});
  reporter->AgentSpeakField(ReporterEventGreeting, 0, false, false, false);
  EXPECT_EQ(speech->spoken, QStringList{"Hallo und Willkommen bei talmeko ."});
  // The balloon shows the whole alternative at once, while the voice has only had its first piece.
  EXPECT_EQ(reporter->panel()->balloonText(),
            QStringLiteral("Hallo und Willkommen bei talmeko. Ich bin der Reporter MERLIN und "
                           "kommentiere das Rennen. Ich wünsche euch viel Spaß!"));
  // Checks the 500 ms gap to the millisecond: nothing new at 499, the second piece at 500.
  time->advanceMs(499);
  EXPECT_EQ(speech->spoken.size(), 1);
  time->advanceMs(1);
  EXPECT_EQ(speech->spoken.last(),
            QStringLiteral("Ich bin der Reporter MERLIN und kommentiere das Rennen."));
  time->advanceMs(500);
  EXPECT_EQ(speech->spoken.last(), QStringLiteral("Ich wünsche euch viel Spaß !"));
  EXPECT_EQ(speech->spoken.size(), 3);

  // The balloon stays a moment after the last word.
  time->advanceMs(ReporterService::kBalloonHoldMs);
  EXPECT_TRUE(reporter->panel()->balloonText().isEmpty());
}

TEST_F(SpeakingTest, ChoiceTableOverTheAlternatives) {
  const QString text = QStringLiteral("eins|zwei|drei");
  // The index is the whole part of 3 times the value. 0.3333 gives 0.9999 and stays at 0, 0.34
  // gives 1.02 and moves to 1, 0.6667 gives 2.0001 and moves to 2. 0.9999 gives 2.9997, so the
  // index never runs past the last entry.
  const std::pair<double, QString> cases[] = {
      {0.0, "eins"}, {0.3333, "eins"}, {0.34, "zwei"}, {0.6667, "drei"}, {0.9999, "drei"}};
  for (const auto& [r, said] : cases) {
    speech->spoken.clear();
    ScriptRandom({r});
    reporter->AgentSpeak(text, QString(), false, false);
    EXPECT_EQ(speech->spoken, QStringList{said}) << r;
  }
}

// Cutting off means three things here: the voice is stopped once, the balloon changes at once, and
// pieces still waiting for their pause are never said.
TEST_F(SpeakingTest, ANewAnnouncementCancelsTheQueue) {
  ScriptRandom({0.0});
  reporter->AgentSpeakField(ReporterEventGreeting, 0, false, false, false);
  ASSERT_EQ(speech->spoken.size(), 1);
  // Taken as a difference, since the greeting itself may already have stopped the voice.
  const int stopsBefore = speech->stops;
  reporter->AgentSpeak(QStringLiteral("Neue Rundenbestzeit von Anna"), QString(), false, false);
  EXPECT_EQ(speech->stops, stopsBefore + 1);
  EXPECT_EQ(speech->spoken.last(), QStringLiteral("Neue Rundenbestzeit von Anna"));
  EXPECT_EQ(reporter->panel()->balloonText(), QStringLiteral("Neue Rundenbestzeit von Anna"));
  // Long enough for both 500 ms gaps of the greeting to pass, so a piece left in the queue would
  // show up.
  time->advanceMs(5000);
  EXPECT_EQ(speech->spoken.size(), 2);  // the greeting's rest is dropped
}

TEST_F(SpeakingTest, AnEmptyAlternativeSaysNothingButStillCutsOff) {
  reporter->AgentSpeak(QStringLiteral("a \\Pau=100\\ b"), QString(), false, false);
  ScriptRandom({0.0});
  // The draw of 0.0 picks the empty entry before the bar. It must still drop the waiting "b" and
  // clear the balloon, although nothing new is said.
  reporter->AgentSpeak(QStringLiteral("|x"), QString(), false, false);
  time->advanceMs(1000);
  EXPECT_EQ(speech->spoken, QStringList{"a"});
  EXPECT_TRUE(reporter->panel()->balloonText().isEmpty());
}

TEST_F(SpeakingTest, WaitingQueuesBehindTheCurrentText) {
  reporter->AgentSpeak(QStringLiteral("a \\Pau=100\\ b"), QString(), false, false);
  // The last argument asks to wait: "c" goes behind the pieces still queued instead of cutting
  // them off. It follows "b" without a gap, because "b" has no pause of its own.
  reporter->AgentSpeak(QStringLiteral("c"), QString(), false, true);
  EXPECT_EQ(speech->spoken, QStringList{"a"});
  time->advanceMs(100);
  EXPECT_EQ(speech->spoken, (QStringList{"a", "b", "c"}));
}

TEST_F(SpeakingTest, AVoiceThatNeverEndsHoldsUpNothing) {
  // Records the text but never reports that it has finished, so only the guard time can move the
  // queue on.
  struct Mute final : SpeechBackend {
    void say(const QString& text) override { said << text; }
    QStringList said;
  } mute;
  // The reporter now speaks through a local object, so the usual backend has to be put back before
  // the test returns. The checks are EXPECT, which carry on after a failure, so the last line is
  // reached.
  SetSpeechBackend(&mute);
  reporter->AgentSpeak(QStringLiteral("Eins \\Pau=200\\ zwei"), QString(), false, false);
  // The pause starts only when the guard time of "Eins" has run out. The second piece is therefore
  // due at the guard time plus 200 ms, and one millisecond earlier it must not be heard.
  time->advanceMs(ReporterSpeaker::GuardMs("Eins") + 199);
  EXPECT_EQ(mute.said, QStringList{"Eins"});
  time->advanceMs(1);
  EXPECT_EQ(mute.said, (QStringList{"Eins", "zwei"}));
  // A new text is not cut short by the guard of the old one.
  reporter->AgentSpeak(QStringLiteral("drei"), QString(), false, false);
  time->advanceMs(ReporterSpeaker::GuardMs("drei") - 1);
  EXPECT_EQ(reporter->panel()->balloonText(), QStringLiteral("drei"));
  SetSpeechBackend(speech.get());
}

// The race start and the race end as the balloon shows them and the voice gets them.
TEST_F(SpeakingTest, StartAndEndReadAsWritten) {
  setDrivers({QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Fahrer 4")});
  s().iRaceType = 0;
  s().iRaceLaps = 20;
  lane(1).iPlace = 2;
  lane(2).iPlace = 1;
  lane(3).iPlace = 3;
  ScriptRandom({0.0, 0.0});
  // Drivers and race settings were changed after loading, so the phrase has to be rebuilt before
  // it is spoken.
  InitAgnetTextfeld(ReporterEventRaceStart, 0, reporter->phraseCharacter());
  reporter->AgentSpeakField(ReporterEventRaceStart, 0, true, false, false);
  EXPECT_EQ(reporter->panel()->balloonText(),
            QStringLiteral("Am Start sind: Anna, Ben, Fahrer 4. Rennen über 20 Runden."));
  // Covers the three roster pauses of 250 ms, 750 ms together. The last piece begins with the full
  // stop of the rules text, which is dropped there, while in the balloon it replaces the comma
  // after "Fahrer 4".
  time->advanceMs(2000);
  EXPECT_EQ(speech->spoken,
            (QStringList{"Am Start sind : Anna,", "Ben,", "Fahrer 4,", "Rennen über 20 Runden."}));
  InitAgnetTextfeld(ReporterEventRaceEnd, 0, reporter->phraseCharacter());
  reporter->AgentSpeakField(ReporterEventRaceEnd, 0, true, false, false);
  EXPECT_EQ(reporter->panel()->balloonText(),
            QStringLiteral("Anna auf Platz 2. Ben auf Platz 1. Fahrer 4 auf Platz 3. Noch ein "
                           "Rennen?"));
  // The race end holds no pause tag, so the voice gets it as a single piece.
  EXPECT_EQ(speech->spoken.last(), QStringLiteral("Anna auf Platz 2 . Ben auf Platz 1 . Fahrer 4 "
                                                  "auf Platz 3 . Noch ein Rennen ?"));
}

// With speech off the calls must return before any effect: no text, no stop, no animation. The
// panel is hidden first so that an unwanted showing would be noticed.
TEST_F(SpeakingTest, SpeechOffIsSilent) {
  gReporterSpeechOn = false;
  reporter->panel()->hideByProgram();
  reporter->AgentSpeak(QStringLiteral("Hallo"), QString(), false, false);
  reporter->AgentSpeakField(ReporterEventRaceEnd, 0, false, false, true);
  EXPECT_TRUE(speech->spoken.isEmpty());
  EXPECT_EQ(speech->stops, 0);
  EXPECT_FALSE(reporter->panel()->isVisible());
  EXPECT_TRUE(reporter->panel()->currentAnimation().isEmpty());
}

TEST_F(SpeakingTest, PhraseWithAnimationAndAnUnknownAnimationOnlyLogged) {
  InitAgnetTextfeld(ReporterEventRaceEnd, 0, reporter->phraseCharacter());
  reporter->AgentSpeakField(ReporterEventRaceEnd, 0, true, false, true);
  EXPECT_EQ(reporter->panel()->currentAnimation(), QStringLiteral("Congratulate"));
  time->advanceMs(ReporterPanel::kAnimationMs);
  EXPECT_TRUE(reporter->panel()->currentAnimation().isEmpty());

  // A name the character does not have costs only the animation. The error is logged as 438, the
  // phrase is still spoken and the reporter stays loaded, unlike the bad index in the next test.
  gReporterPhrases[ReporterEventRaceEnd][0].sAnimation = QStringLiteral("Tanzen");
  reporter->AgentSpeakField(ReporterEventRaceEnd, 0, true, false, true);
  ASSERT_EQ(errorLog().size(), 1);
  EXPECT_TRUE(
      errorLog()[0].contains("Fehler im Unterprogramm: AgentSpeakField\tFehlernummer: 438"));
  EXPECT_TRUE(gReporterLoaded);
  EXPECT_EQ(speech->spoken.size(), 2);
}

TEST_F(SpeakingTest, Event13IsLoggedAndTurnsPhraseSpeakingOff) {
  // Two events outside the table and one variant too high for its event. All three end as error 9,
  // which switches the phrases off.
  for (auto [event, variant] : {std::pair{13, 0}, std::pair{-1, 0}, std::pair{1, 2}}) {
    // The round before has cleared the flag; set it again so that each bad pair starts from a
    // loaded reporter.
    gReporterLoaded = true;
    reporter->AgentSpeakField(event, variant, false, false, false);
    EXPECT_FALSE(gReporterLoaded) << event;
  }
  EXPECT_TRUE(speech->spoken.isEmpty());
  ASSERT_EQ(errorLog().size(), 1);  // three of one kind: one line with its count
  EXPECT_TRUE(
      errorLog()[0].contains("Fehler im Unterprogramm: AgentSpeakField\tFehlernummer: 9\t"));
  EXPECT_TRUE(errorLog()[0].contains("\tAnzahl: 3, zuletzt: "));
  // The failure goes to the log alone and no prompt interrupts the race.
  EXPECT_TRUE(prompts->asked().empty());

  // Phrases stay off until the next load; given texts are still spoken.
  reporter->AgentSpeakField(ReporterEventGreeting, 0, false, false, false);
  EXPECT_TRUE(speech->spoken.isEmpty());
  reporter->AgentSpeak(QStringLiteral("Anna im Ziel. Auf Platz 1"), QString(), false, false);
  EXPECT_EQ(speech->spoken, QStringList{"Anna im Ziel. Auf Platz 1"});
}

// Hiding by the user lasts only until the next announcement, which shows the panel and clears the
// flag as well.
TEST_F(SpeakingTest, SpeakingBringsBackAPanelTheUserHid) {
  reporter->panel()->hideByUser();
  EXPECT_TRUE(gReporterHiddenByUser);
  EXPECT_FALSE(reporter->panel()->isVisible());
  reporter->AgentSpeak(QStringLiteral("Ben macht einen Boxenstopp"), QString(), false, false);
  EXPECT_TRUE(reporter->panel()->isVisible());
  EXPECT_FALSE(gReporterHiddenByUser);
  // A hide of the program's own is no hiding by the user.
  reporter->panel()->hideByProgram();
  EXPECT_FALSE(gReporterHiddenByUser);
}
}  // namespace
