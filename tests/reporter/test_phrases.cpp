// The phrase table: every text exactly as the reporter hands it to the speaker.
#include "core/random.h"
#include "race/state.h"
#include "reporter/phrases.h"
#include "reporter/state.h"
#include "reportertest.h"

namespace {
// Quarter-second pause tag as it stands inside the built phrases. SplitPauses turns it into a
// pauseAfterMs of 250 when the phrase is spoken.
const QString P = QStringLiteral("\\Pau=250\\");

// Builds phrases without loading the reporter, so the expected strings depend only on the lanes,
// the race settings and the character given here.
class PhraseTest : public ReporterTest {
 protected:
  // Rebuilds one event and leaves the other phrases as they were. Lane 0 is no lane at all, so the
  // position event has to be given one.
  void build(int event, int lane = 0) { InitAgnetTextfeld(event, lane, merlin); }
  // The order of the animations counts: the idle test picks them by index, 0 being Congratulate, 2
  // Think and 3 Read.
  PhraseCharacter merlin{true,
                         QStringLiteral("MERLIN"),
                         {QStringLiteral("Congratulate"), QStringLiteral("Wave"),
                          QStringLiteral("Think"), QStringLiteral("Read")}};
};

// The bars separate four alternatives, and only the last one names the character. Pause tags and
// line breaks stay in the table; they are dealt with when the text is spoken.
TEST_F(PhraseTest, GreetingNamesTheProgramAndTheCharacter) {
  InitAgnetfeld(merlin);
  EXPECT_EQ(phrase(ReporterEventGreeting),
            QStringLiteral(
                "Hallo und Willkommen bei talmeko\r\n. \\Pau=500\\ Ich bin der Reporter "
                "und kommentiere das Rennen. \\Pau=500\\ Ich wünsche viel Spaß !"
                "|Hallo, ich glaube heute gibt es ein tolles Rennen!"
                "|Jetzt kann es wieder losgehen mit einem spannenden Rennen!"
                "|Hallo und Willkommen bei talmeko\r\n. \\Pau=500\\ Ich bin der Reporter "
                "MERLIN und kommentiere das Rennen. \\Pau=500\\ Ich wünsche euch viel Spaß !"));
}

// An inactive character holds back the greeting alone. The marker "alt" shows that its old text is
// neither cleared nor replaced. The position phrase stays empty after the full build, as it speaks
// of one particular lane.
TEST_F(PhraseTest, WithoutACharacterTheGreetingStaysAndTheOthersAreBuilt) {
  gReporterPhrases[ReporterEventGreeting][0].sText = QStringLiteral("alt");
  setDrivers({QStringLiteral("Anna")});
  InitAgnetfeld(PhraseCharacter{});
  EXPECT_EQ(phrase(ReporterEventGreeting), QStringLiteral("alt"));
  EXPECT_FALSE(phrase(ReporterEventRaceStart).isEmpty());
  EXPECT_FALSE(phrase(ReporterEventRaceEnd).isEmpty());
  EXPECT_FALSE(phrase(ReporterEventIdle).isEmpty());
  EXPECT_FALSE(phrase(ReporterEventTraining).isEmpty());
  EXPECT_FALSE(phrase(ReporterEventQualifying).isEmpty());
  EXPECT_TRUE(phrase(ReporterEventPosition).isEmpty());
}

TEST_F(PhraseTest, RaceStartRosterAndRules) {
  // A switched-off lane is left out; a lane without a driver is not.
  setDrivers({QStringLiteral("Anna"), QStringLiteral("Ben"), QString(), QStringLiteral("Dora")});
  lane(2).bInactive = true;
  // Lane 3 has no driver but is switched on, so its empty name still leaves a comma and a pause.
  // Ben in lane 2 is gone together with his.
  const QString roster = " Anna," + P + " ," + P + " Dora," + P;
  struct Case {
    int16_t type;
    int16_t laps;
    double seconds;
    bool firstFinish, allFinished, bestLap;
    QString rules;
  };
  // Both finish flags are set in two rows to show which one counts: a lap race speaks only of the
  // first finish, a timed race only of all drivers arriving. Durations are seconds said as minutes
  // with a decimal comma, so 150 becomes 2,5. Type 2 names neither its 10 laps nor its 300
  // seconds, and its sentence has no full stop in front.
  const Case cases[] = {
      {0, 10, 0, false, false, false, ". Rennen über 10 Runden."},
      {0, 10, 0, true, true, false,
       ". Rennen über 10 Runden. Wenn ein Fahrer die Runden erreicht hat ist das Rennen zu Ende."},
      {1, 10, 300, true, true, false,
       ". Zeitrennen  über 5 Minuten. Das Rennen ist erst zu Ende, wenn alle Fahrer das Ziel "
       "erreicht haben."},
      {1, 0, 150, false, false, true,
       ". Zeitrennen  über 2,5 Minuten. Der Fahrer mit der schnellsten Rundenzeit gewinnt!"},
      // 90,5 s as the options window stores it: minutes as its box shows them, no float noise.
      {1, 0, 90.4999999999998, false, false, false, ". Zeitrennen  über 1,508 Minuten."},
      {2, 10, 300, true, true, true, " Der Fahrer mit der schnellsten Rundenzeit gewinnt!"},
  };
  for (const Case& c : cases) {
    s().iRaceType = c.type;
    s().iRaceLaps = c.laps;
    s().dRaceDuration = c.seconds;
    s().bEndAtFirstFinish = c.firstFinish;
    s().bEndWhenAllFinished = c.allFinished;
    s().bBestLapRanking = c.bestLap;
    build(ReporterEventRaceStart);
    // Both alternatives carry the same roster and rules and differ only in their opening. The
    // rules text is printed on failure to tell which row broke.
    EXPECT_EQ(phrase(ReporterEventRaceStart),
              "Am Start sind : " + roster + c.rules + "|Auf der Bahn heute :" + roster + c.rules)
        << c.rules.toStdString();
  }
}

TEST_F(PhraseTest, PositionWithAndWithoutTheLead) {
  setDrivers({QStringLiteral("Anna"), QStringLiteral("B")});
  lane(2).iLaps = 5;
  struct Case {
    int16_t place, previous;
    QString text;
  };
  // Six more alternatives that are added only while the driver holds place 1, whether or not the
  // lead is new.
  const QString lead =
      "B ist ein Top Fahrer |Unglaublich diese Leistung von B|Ich glaube B wird "
      "der Gewinner!|Das Rennen ohne B wäre nur halb so schön!|B weiter so!|B in Führung!";
  // The sentence about taking the lead needs place 1 now and another place before. Staying first
  // gives 2 + 6 = 8 alternatives, moving up from 2 to 1 gives 2 + 1 + 6 = 9.
  const Case cases[] = {
      {2, 2, "B ist an Position 2|B Runde 5"},
      {2, 1, "B ist an Position 2|B Runde 5"},  // a place lost is no news
      {1, 1, "B ist an Position 1|B Runde 5|" + lead},
      {1, 2, "B ist an Position 1|Fahrer B ist in Führung |B Runde 5|" + lead},
  };
  for (const Case& c : cases) {
    lane(2).iPlace = c.place;
    // The previous place is looked up by lane number, so it has to be set for the same lane that
    // is built below.
    s().aPreviousPlace[2] = c.previous;
    build(ReporterEventPosition, 2);
    EXPECT_EQ(phrase(ReporterEventPosition), c.text);
  }
  // Still the phrase of the last row, the one with the fresh lead.
  EXPECT_EQ(phrase(ReporterEventPosition).split('|').size(), 9);
}

// Lanes count from 1, so 0 is as far outside as 9. Either call must return before it touches the
// text, or the marker would be lost.
TEST_F(PhraseTest, PositionOfALaneOutsideTheTableLeavesThePhrase) {
  gReporterPhrases[ReporterEventPosition][0].sText = QStringLiteral("alt");
  build(ReporterEventPosition, 9);
  build(ReporterEventPosition, 0);
  EXPECT_EQ(phrase(ReporterEventPosition), QStringLiteral("alt"));
}

// Drivers are named by lane and not by place, which is why A in second place comes before B in
// first. X has a name but its lane is switched off, so it is passed over like the lane without a
// driver.
TEST_F(PhraseTest, RaceEndInLaneOrderWithCongratulation) {
  setDrivers({QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("C"),
              QStringLiteral("X")});
  lane(1).iPlace = 2;
  lane(2).iPlace = 1;
  lane(3).iPlace = 4;
  lane(4).iPlace = 3;
  lane(5).bInactive = true;
  build(ReporterEventRaceEnd);
  // Lane 3 has no driver: nothing is said of it.
  const QString e = "A auf Platz 2 .B auf Platz 1 .C auf Platz 3 .";
  // The results are repeated in front of each closing remark, so whichever alternative is drawn
  // tells the whole result.
  EXPECT_EQ(phrase(ReporterEventRaceEnd),
            e + " Noch ein Rennen ?|" + e + " Ich glaube das gibt nochmal eine Wiederholung!|" + e +
                " Das war ein spannendes Rennen.|" + e + " Das war ein unglaublichliches Rennen.");
  EXPECT_EQ(gReporterPhrases[ReporterEventRaceEnd][0].sAnimation, QStringLiteral("Congratulate"));
}

// Place 0 means no result: "Fahrer 3" has a name and a running lane and is still left out, rather
// than being announced at place 0.
TEST_F(PhraseTest, RaceEndNamesNoPlaceForALaneWithoutOne) {
  setDrivers({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Fahrer 3"), QString()});
  lane(1).iPlace = 2;
  lane(2).iPlace = 1;
  lane(3).iPlace = 0;  // never crossed the line
  lane(4).iPlace = 0;  // no driver in this heat
  build(ReporterEventRaceEnd);
  EXPECT_EQ(phrase(ReporterEventRaceEnd).split('|').first(),
            "A auf Platz 2 .B auf Platz 1 . Noch ein Rennen ?");
}

TEST_F(PhraseTest, IdleTextIsRebuiltAlikeAndItsAnimationDrawnAnew) {
  setDrivers({QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")});
  lane(2).bInactive = true;
  // One value is used up by each of the three builds below. With four animations the index is the
  // whole part of 4 times the value: 0.0 gives 0, 0.99 gives 3 and 0.5 gives 2.
  ScriptRandom({0.0, 0.99, 0.5});
  build(ReporterEventIdle);
  const QString first = phrase(ReporterEventIdle);
  // The bar at the start makes the first alternative empty, so the idle reporter may also draw
  // silence. Ben's lane is off, and the names left are joined by blanks without commas.
  EXPECT_EQ(first,
            "| Wollen wir nochmal ein Rennen machen ?| Ich glaube das gibt nochmal eine "
            "Wiederholung!| Komm wir machen noch ein Rennen.| Ohne Rennen ist es mir sehr "
            "langweilig.|Anna Cleo  wollen wir noch ein Rennen machen?|Hallo! " +
                P + " Seit Ihr noch da ? ");
  EXPECT_EQ(gReporterPhrases[ReporterEventIdle][0].sAnimation, QStringLiteral("Congratulate"));
  build(ReporterEventIdle);
  EXPECT_EQ(phrase(ReporterEventIdle), first);
  EXPECT_EQ(gReporterPhrases[ReporterEventIdle][0].sAnimation, QStringLiteral("Read"));
  build(ReporterEventIdle);
  EXPECT_EQ(gReporterPhrases[ReporterEventIdle][0].sAnimation, QStringLiteral("Think"));

  // A character without animations names none.
  InitAgnetTextfeld(ReporterEventIdle, 0, PhraseCharacter{true, QStringLiteral("X"), {}});
  // With an empty list there is no index to draw, and the name must come out empty. Qt treats a
  // null and an empty string as equal here.
  EXPECT_EQ(gReporterPhrases[ReporterEventIdle][0].sAnimation, QString());
}

TEST_F(PhraseTest, TrainingQualifyingAndUnknownEvents) {
  build(ReporterEventTraining);
  build(ReporterEventQualifying);
  EXPECT_EQ(phrase(ReporterEventTraining),
            QStringLiteral("Das wir ein spannender Traininglauf | Viel Spaß beim Training"));
  EXPECT_EQ(phrase(ReporterEventQualifying),
            QStringLiteral("Das wird ein spanndes Qualifying | Viel Spaß "));
  // Building an event without a text, or one outside the table such as 13 or -1, must simply
  // return. The loop after it reads back only numbers that lie inside the table.
  for (int e : {0, 1, 4, 5, 6, 8, 9, 13, -1}) build(e);
  for (int e : {0, 4, 5, 6, 8, 9}) EXPECT_TRUE(phrase(e).isEmpty()) << e;
}
}  // namespace
