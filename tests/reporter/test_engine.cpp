// The reporter plugged into the race engine: a race driven through the engine's lap events is
// announced, closed with the results and a congratulation, and followed by idle chatter.
#include "core/paths.h"
#include "core/random.h"
#include "race/state.h"
#include "reporter/panel.h"
#include "reporter/service.h"
#include "reporter/state.h"
#include "tests/race/racetest.h"

namespace {
class EngineReporterTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    ResetReporterState();
    SetProgramFolder(QString());  // the shipped character beside the test program
    reporter = std::make_unique<ReporterService>();
    SetReporter(reporter.get());
    gReporterOn = true;
    gReporterSpeechOn = true;
    gReporterCharacterFile = QStringLiteral("merlin.acs");
    reporter->Load();
    ASSERT_TRUE(gReporterLoaded);
  }
  void TearDown() override {
    SetReporter(nullptr);
    reporter.reset();
    ResetReporterState();
    RaceTest::TearDown();
  }
  std::unique_ptr<ReporterService> reporter;
};

TEST_F(EngineReporterTest, ARaceIsAnnouncedAndClosed) {
  setUpRace(2, 3);
  startAndRelease();
  firstCrossings();

  ScriptRandom({0.0});
  lap(1, 10);
  EXPECT_EQ(speech->spoken.last(), QStringLiteral("Anna ist an Position 1"));
  EXPECT_EQ(reporter->panel()->balloonText(), QStringLiteral("Anna ist an Position 1"));
  lap(2, 11);
  lap(1, 10);
  EXPECT_EQ(speech->spoken.last(), QStringLiteral("Anna ist in der letzten Runde."));
  lap(2, 11);
  lap(1, 10);
  EXPECT_EQ(speech->spoken.last(), QStringLiteral("Anna im Ziel. Auf Platz 1"));

  ScriptRandom({0.0});
  lap(2, 11);  // the last lane: the race stops
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(speech->spoken.last(),
            QStringLiteral("Anna auf Platz 1 . Ben auf Platz 2 . Noch ein Rennen ?"));
  EXPECT_EQ(reporter->panel()->currentAnimation(), QStringLiteral("Congratulate"));

  // The stop lets the idle chatter run.
  EXPECT_TRUE(reporter->idleTimer().enabled());
  speech->spoken.clear();
  ScriptRandom({0.0, 0.0, 0.99});
  time->advanceMs(ReporterService::kIdleIntervalAtLoad);
  EXPECT_EQ(speech->spoken, QStringList{"Hallo!"});
  EXPECT_EQ(reporter->panel()->currentAnimation(), reporter->character()->animations.front());
}
}  // namespace
