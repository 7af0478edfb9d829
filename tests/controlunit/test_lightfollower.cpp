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

TEST(CuLightFollowerTest, WithNoLampHeardTheFirstLapsSettleTheRelease) {
  // Heard at its start button, then nothing until racing: the release lies after the five lamps
  // still to come at the default pace (1 s each) and at least a lap before the first crossing.
  CuLightFollower light;
  Play(light, {{1000, 1}});
  const Ticks open = light.EstimateRelease(true, false, Ms(12000), Ms(1000));
  EXPECT_EQ(open, Ms(6000));  // the floor until the laps tell
  light.Released(open, true);
  // Car 1 crosses at 7500 (its first crossing) and at 9000: a lap of 1,5 s. The release lies
  // between max(floor 6000, 7500 - 1500) and 7500: the middle.
  EXPECT_FALSE(light.SettleByCrossing(false, 0, 0, Ms(7500)));
  EXPECT_TRUE(light.SettleByCrossing(true, 0, Ms(7500), Ms(9000)));
  EXPECT_EQ(light.releaseAt(), Ms(6750));
  // Settled once.
  EXPECT_FALSE(light.SettleByCrossing(true, 0, Ms(7500), Ms(10000)));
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

// Lights-out lies after the poll that the answer before it (still showing a lamp) answered, but
// that poll bounds it closely only while the light is polled as fast as the unit answers.
TEST(CuLightFollowerTest, LightsOutAtTheEarliestTrustsOnlyAPromptAnswersPoll) {
  struct Case {
    const char* name;
    int64_t nowMs, prevFrameMs, prevPolledMs, wantMs;
  };
  const std::vector<Case> cases = {
      {"prompt answer: its poll", 10'010, 10'002, 10'000, 10'000},
      {"poll not known: the frame before", 10'010, 10'002, -1, 10'002},
      {"answer held 4,4 s: the frame before", 7'452, 7'252, 2'851, 7'252},
      {"polls 210 ms apart (a busy machine): the frame before", 10'200, 10'150, 9'990, 10'150},
      {"a gap before this frame: as read", 10'500, 10'000, 9'990, 10'500},
  };
  for (const Case& c : cases) {
    const Ticks prevPolled = c.prevPolledMs >= 0 ? Ms(c.prevPolledMs) : -1;
    EXPECT_EQ(CuLightFollower::LightsOutAtTheEarliest(Ms(c.nowMs), Ms(c.prevFrameMs), prevPolled),
              Ms(c.wantMs))
        << c.name;
  }
}
