// The follower of the unit's start light on its own: tables of the light as status frames show
// it, read at times on the program's clock, and what it makes of the release.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "controlunit/culightfollower.h"
#include "core/clock.h"

namespace {

constexpr Ticks Ms(int64_t ms) { return ms * kTicksPerMs; }

// The light read at each time (ms), the frame before read 100 ms earlier unless said.
struct Heard {
  int64_t ms;
  int state;
  int64_t prevMs = -1;  // when the frame before was read (-1: 100 ms earlier)
};

void Play(CuLightFollower& light, const std::vector<Heard>& frames) {
  for (const Heard& h : frames)
    light.Heard(h.state, Ms(h.ms), Ms(h.prevMs >= 0 ? h.prevMs : h.ms - 100), false);
}

TEST(CuLightFollowerTest, AMissedLightsOutIsTheLastLampHeardAsItCameOnPlusThePace) {
  struct Case {
    const char* name;
    std::vector<Heard> frames;
    int64_t missedAt;  // lights-out missed, its frame read then
    int64_t expected;  // the release estimated
  };
  const Case cases[] = {
      // Lamps every 800 ms heard as they came on: the release is one pace after lamp 5 (6).
      {"all lamps", {{1000, 1}, {2000, 2}, {2800, 3}, {3600, 4}, {4400, 5}, {5200, 6}}, 9000, 6000},
      // One lamp heard as it came on, then a gap: lamp 4 heard late bounds the pace (at most
      // 2 s for 3 lamps).
      {"one lamp, then a gap", {{1000, 1}, {2000, 2}, {4000, 5, 2000}}, 9000, 5333},
      // Two heard in turn give the pace; one heard late does not change it.
      {"two lamps, then a gap", {{1000, 1}, {2000, 2}, {2800, 3}, {5900, 6, 2800}}, 9000, 6000},
      // Never before the last frame heard before it nor after its own frame.
      {"bounded by the frame", {{1000, 1}, {2000, 2}, {2800, 3}}, 4000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CuLightFollower light;
    Play(light, c.frames);
    const Ticks at = light.EstimateRelease(true, false, Ms(c.missedAt), Ms(c.frames.back().ms));
    EXPECT_NEAR(static_cast<double>(at), static_cast<double>(Ms(c.expected)), Ms(1));
  }
}

// Lights-out missed (a port search over it) with no pace heard: one lamp heard as it came on
// (a second a lamp, supposed, put the release 1,5 s late where they came 700 ms apart), or two
// read in a burst on a busy machine, quicker than any unit's lamps (it put the release at the
// last frame before the search). The rest of the light at the quickest and the slowest pace,
// and a lap before the first crossing, bound it; the first laps settle it in their middle.
TEST(CuLightFollowerTest, AMissedLightsOutWithoutAPaceHeardIsLeftToTheFirstLaps) {
  struct Case {
    const char* name;
    std::vector<Heard> frames;
    int64_t heardBefore;  // the last frame before the search
    int64_t firstCrossing, secondCrossing;
    int64_t settled;
  };
  const Case cases[] = {
      // Between max(2300 + 4 x 500, 7200 - 2600) and min(7200, 2000 + 5 x 1000).
      {"one lamp", {{1000, 1}, {2000, 2}}, 2300, 7200, 9800, 5800},
      // Between max(3000 + 3 x 500, 6900 - 2600) and min(6900, 2100 + 4 x 1000).
      {"two lamps in a burst", {{1000, 1}, {2000, 2}, {2100, 3}}, 3000, 6900, 9500, 5300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CuLightFollower light;
    Play(light, c.frames);
    light.Released(light.EstimateRelease(true, false, Ms(9000), Ms(c.heardBefore)), true);
    EXPECT_FALSE(light.SettleByCrossing(false, 0, 0, Ms(c.firstCrossing)));
    EXPECT_TRUE(light.SettleByCrossing(true, 0, Ms(c.firstCrossing), Ms(c.secondCrossing)));
    EXPECT_EQ(light.releaseAt(), Ms(c.settled));
  }
}

TEST(CuLightFollowerTest, WithNoLampHeardTheFirstLapsSettleTheRelease) {
  // Heard at its start button (1), then nothing until racing: no pace was heard, so the release
  // lies between the five lamps still to come at the quickest pace (500 ms) and the rest of the
  // light at the slowest (a second each, from the button heard), and at most a lap before the
  // first crossing, no later than it. Heard at rest (0), nothing bounds when its button came:
  // the whole light at the quickest pace from the last frame heard is the floor until the laps
  // tell (a second a lamp supposed is none).
  struct Case {
    const char* name;
    int heard;
    int64_t firstCrossing, secondCrossing;
    int64_t open, settled;
  };
  const Case cases[] = {
      // Between max(3500, 7500 - 1500) and min(7500, 7000): the middle.
      {"the slowest light bounds it", 1, 7500, 9000, 5250, 6500},
      // Between max(3500, 6000 - 2500) and 6000.
      {"the first crossing bounds it", 1, 6000, 8500, 5250, 4750},
      // Between max(4000, 8000 - 2000) and 8000.
      {"at rest, a lap bounds it", 0, 8000, 10000, 4000, 7000},
      // Between max(4000, 8000 - 5000) and 8000.
      {"at rest, the light bounds it", 0, 8000, 13000, 4000, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CuLightFollower light;
    Play(light, {{1000, c.heard}});
    const Ticks open = light.EstimateRelease(true, false, Ms(12000), Ms(1000));
    EXPECT_EQ(open, Ms(c.open));  // until the laps tell
    light.Released(open, true);
    EXPECT_FALSE(light.SettleByCrossing(false, 0, 0, Ms(c.firstCrossing)));
    EXPECT_TRUE(light.SettleByCrossing(true, 0, Ms(c.firstCrossing), Ms(c.secondCrossing)));
    EXPECT_EQ(light.releaseAt(), Ms(c.settled));
    // Settled once.
    EXPECT_FALSE(light.SettleByCrossing(true, 0, Ms(c.firstCrossing), Ms(c.secondCrossing + 1000)));
  }
}

TEST(CuLightFollowerTest, ARaceStartOrReleaseMissed) {
  struct Case {
    const char* name;
    std::vector<Heard> frames;
    int state;  // shown now
    bool away, raceActive;
    bool missedStart, missedRelease;
  };
  const Case cases[] = {
      {"lamps after being away, no race here", {{1000, 0}}, 4, true, false, true, false},
      {"lamps heard in turn", {{1000, 0}}, 4, false, false, false, false},
      {"lights-out after being away in a race", {{1000, 3}}, 7, true, true, false, true},
      {"lights-out heard in turn", {{1000, 6}}, 7, false, true, false, false},
      {"lamps, then rest", {{1000, 6}}, 0, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CuLightFollower light;
    Play(light, c.frames);
    EXPECT_EQ(light.MissedStart(c.state, c.away, c.raceActive, true), c.missedStart);
    EXPECT_EQ(light.MissedRelease(c.state, c.raceActive, false, false, c.away, Ms(1100)),
              c.missedRelease);
  }
}

TEST(CuLightFollowerTest, ARaceStoppedHereIsNotTakenUpAgainUntilRestOrTheButton) {
  CuLightFollower light;
  Play(light, {{1000, 1}});
  light.StartedHere(true, 0);
  light.NoteStop(false);  // stopped here (the race's end)
  EXPECT_FALSE(light.MissedStart(7, true, false, true));
  light.RestOrButton(0);
  Play(light, {{2000, 0}});
  EXPECT_TRUE(light.MissedStart(7, true, false, true));
}

}  // namespace

// Lights-out lies between the answer before it (still showing a lamp) and the one that shows
// it: the release is taken in the middle of what they allow, unless a gap in hearing lies
// between them. The answer before read late (a busy machine) was sent no sooner than its poll
// and the quickest answer.
TEST(CuLightFollowerTest, LightsOutLiesInTheMiddleOfWhatTheAnswersAroundItAllow) {
  struct Case {
    const char* name;
    int64_t nowMs, prevFrameMs, prevPolledMs, quickestMs, wantMs;
  };
  const std::vector<Case> cases = {
      {"quick polls: the middle of the reads", 10'016, 10'008, 10'000, 8, 10'012},
      {"the answer before read 37 ms late: from its poll and the quickest answer", 10'078,
       10'060, 10'000, 8, 10'043},
      {"its poll not known: the middle of the reads", 10'016, 10'008, -1, 8, 10'012},
      {"no answer timed yet: the middle of the reads", 10'016, 10'008, 10'000, -1, 10'012},
      {"polls 210 ms apart (a busy machine): the middle of the reads", 10'200, 10'150, 10'142, 8,
       10'175},
      {"the answer before to a poll 4,4 s earlier (a stall): the middle of the reads", 14'480,
       14'400, 10'000, 8, 14'440},
      {"a gap before this frame: as read", 10'500, 10'000, 9'990, 8, 10'500},
      {"nothing heard before: as read", 10'500, 0, -1, -1, 10'500},
  };
  for (const Case& c : cases) {
    const Ticks polled = c.prevPolledMs >= 0 ? Ms(c.prevPolledMs) : -1;
    const Ticks quickest = c.quickestMs >= 0 ? Ms(c.quickestMs) : -1;
    EXPECT_EQ(CuLightFollower::LightsOut(Ms(c.nowMs), Ms(c.prevFrameMs), polled, quickest),
              Ms(c.wantMs))
        << c.name;
  }
}
