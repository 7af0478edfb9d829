// The mapping of the unit's clock on its own: tables of polls written, frames read and the
// crossings that go out, on virtual time, without a port or a race.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "controlunit/cuclockmap.h"
#include "core/clock.h"

namespace {

// What goes out, and a race that takes everything.
class Recorder : public CuClockMap::Sink {
 public:
  void Count(const CuCrossing& c) override { out.push_back(c); }
  Ticks CountHeldFrom() override { return std::numeric_limits<Ticks>::min(); }
  bool MaySendStatusFrames() override { return true; }
  bool FixesMapping(const CuCrossing& c) override { return fixes && fixes(c); }
  bool RaceRunning() override { return true; }
  std::vector<CuCrossing> out;
  // Which crossings would fix their car's mapping (none when unset).
  std::function<bool(const CuCrossing&)> fixes;
};

// One event, at `ms` on the program's clock (from the test's origin).
struct Event {
  enum Kind { Poll, Lap, Status, NewLine } kind;
  int64_t ms;
  int car = 0;
  int64_t stamp = 0;  // the unit's clock, ms
};

class CuClockMapTest : public ::testing::Test {
 protected:
  VirtualTime time;
  Recorder sink;
  CuClockMap map{sink};
  const Ticks origin = time.now();

  Ticks at(int64_t ms) const { return origin + ms * kTicksPerMs; }
  // Plays the events as the receiver does: each frame answers the oldest poll still open.
  void play(const std::vector<Event>& events) {
    for (const Event& e : events) {
      time.advanceTo(at(e.ms));
      const Ticks now = at(e.ms);
      switch (e.kind) {
        case Event::Poll: map.PollWritten(now); break;
        case Event::NewLine: map.NewConnection(true); break;
        case Event::Status:
          map.TakeAnsweredPoll(now);
          map.FrameRead(now);
          map.FlushIfDue(now, false);
          map.TakeTheLastOfABacklog(now);
          map.StatusRead(now, map.SaidAt(now), false);
          break;
        case Event::Lap: {
          map.TakeAnsweredPoll(now);
          map.FrameRead(now);
          map.FlushIfDue(now, false);
          if (map.Repeats(e.car, e.stamp)) break;
          const auto bounds = map.BoundsOf(e.stamp, now);
          if (map.Offer(e.car, e.stamp, true, now, bounds) == CuClockMap::Verdict::Taken)
            map.Take(e.car, e.stamp, true);
          break;
        }
      }
    }
  }
  // The crossings out, in ms from the origin.
  std::vector<int64_t> outMs() const {
    std::vector<int64_t> ms;
    for (const CuCrossing& c : sink.out) ms.push_back((c.at - origin) / kTicksPerMs);
    return ms;
  }
};

// Polls every 100 ms, answered 8 ms later: a status frame, or a lap frame of `car` at `stamp`.
std::vector<Event> Polled(std::vector<Event> answers, int64_t from = 0) {
  std::vector<Event> events;
  int64_t t = from;
  for (Event a : answers) {
    events.push_back({Event::Poll, t});
    a.ms = t + 8;
    events.push_back(a);
    t += 100;
  }
  return events;
}

constexpr int64_t kBase = 500000;  // the unit's clock at the origin

TEST_F(CuClockMapTest, TheOffsetIsTheSmallestDelayAndEarlierCrossingsMoveAlong) {
  // Car 1 crosses at 40 ms (read at 108: 68 ms late), car 2 at 190 (read at 208: 18 ms),
  // car 1 again at 300 (read at 308: 8 ms). Every crossing lies on the last, best mapping.
  play(Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 40},
               {Event::Lap, 0, 2, kBase + 190}, {Event::Lap, 0, 1, kBase + 300}}));
  ASSERT_EQ(sink.out.size(), 3U);
  EXPECT_EQ(outMs(), (std::vector<int64_t>{108, 208, 308}));
  // Car 1's second crossing moved its first one along: the lap is the stamps' difference.
  EXPECT_EQ(sink.out[2].shift, -60 * kTicksPerMs);
  EXPECT_TRUE(sink.out[2].timed);
}

// Which poll a status frame answers when one before it got no answer. Given up only where it
// cannot come any more: on a line that answers promptly, the frame heard promptly after the one
// before, the later poll written in the poll period after it.
TEST_F(CuClockMapTest, AnAnswerLostOnTheLineIsGivenUp) {
  struct Case {
    const char* name;
    std::vector<Event> events;  // ending with the frame asked about
    int64_t pairedWith;         // the poll it is taken to answer (ms)
    size_t open;                // polls still open after it
  };
  const Event s{Event::Status, 0};
  // Polls from 0 every 100 ms; from `on` on each answered 8 ms later, up to the one at `last`.
  auto switchedOnLate = [](int64_t on, int64_t last) {
    std::vector<Event> events;
    for (int64_t t = 0; t <= last; t += 100) {
      events.push_back({Event::Poll, t});
      if (t >= on) events.push_back({Event::Status, t + 8});
    }
    return events;
  };
  auto with = [](std::vector<Event> a, std::vector<Event> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      // Answers in 8 ms, the one to the poll at 200 lost: the frame at 308 answers 300.
      {"one lost", with(Polled({s, s}), {{Event::Poll, 200}, {Event::Poll, 300}, {Event::Status, 308}}),
       300, 0},
      // Two lost in a row: the frame after a gap in hearing keeps the oldest; the next one
      // gives both up.
      {"two lost, then heard on",
       with(Polled({s, s}), {{Event::Poll, 200}, {Event::Poll, 300}, {Event::Poll, 400},
                             {Event::Status, 408}, {Event::Poll, 500}, {Event::Status, 508}}),
       500, 0},
      // The answer to the poll at 200 read late (a starved reader), just after the next poll
      // went out: sooner than any answer came, so not that poll's. Its own answer comes next.
      {"read late", with(Polled({s, s}), {{Event::Poll, 200}, {Event::Poll, 300}, {Event::Status, 301}}),
       200, 1},
      {"read late, then the next", with(Polled({s, s}), {{Event::Poll, 200}, {Event::Poll, 300},
                                                        {Event::Status, 301}, {Event::Status, 309}}),
       300, 0},
      // A slow answer, read before the next poll: its own.
      {"slow", with(Polled({s, s}), {{Event::Poll, 200}, {Event::Status, 290}}), 200, 0},
      // A line that never answered promptly (its first answers 600 ms late): nothing given up.
      {"a slow line", {{Event::Poll, 0}, {Event::Poll, 100}, {Event::Poll, 200}, {Event::Poll, 300},
                       {Event::Poll, 400}, {Event::Poll, 500}, {Event::Poll, 600},
                       {Event::Status, 600}, {Event::Status, 700}},
       100, 5},
      // A unit switched on a second after the first poll, then answering each in 8 ms: the
      // polls nobody heard are given up once its answers have all looked late for a while.
      {"switched on late", switchedOnLate(1000, 3200), 3200, 0},
      {"switched on late, not yet a while", switchedOnLate(1000, 3000), 2000, 10},
      // The first poll lost before anything answered: every answer looks a poll late.
      {"the first poll lost", switchedOnLate(100, 2300), 2300, 0},
      // A stalled machine wrote no poll for 5 s: the stale answer is the poll's before it.
      {"stalled", with(Polled({s, s}), {{Event::Poll, 200}, {Event::Poll, 5200}, {Event::Status, 5200}}),
       200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.Reset();
    play(c.events);
    EXPECT_EQ(map.polledAt(), at(c.pairedWith));
    EXPECT_EQ(map.pollsOpen(), c.open);
  }
}

TEST_F(CuClockMapTest, AFrameThatDoesNotFitWaitsForASecondFrame) {
  struct Case {
    const char* name;
    int64_t jump;       // the second clock ahead of the first by this many ms
    bool confirmed;     // a second frame in order after it
    size_t counted;
  };
  const Case cases[] = {
      // Ahead of its arrival by more than the unit can have held it: garbled, however many.
      {"frames far ahead are noise", 5000, true, 1},
      // Far behind the stamps before: a restarted unit, once a second frame agrees.
      {"one frame far behind waits", -5000, false, 1},
      {"two frames far behind are a new clock", -5000, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.out.clear();
    map.Reset();
    std::vector<Event> answers = {{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 100},
                                  {Event::Lap, 0, 2, kBase + c.jump + 200}};
    if (c.confirmed) answers.push_back({Event::Lap, 0, 1, kBase + c.jump + 300});
    play(Polled(answers, static_cast<int64_t>(&c - cases) * 100000));
    ASSERT_EQ(sink.out.size(), c.counted);
    if (c.counted == 3) {
      // Car 2 had no crossing on the old clock: its first is timed; car 1's lap spans two.
      EXPECT_TRUE(sink.out[1].timed);
      EXPECT_FALSE(sink.out[2].timed);
    }
  }
}

TEST_F(CuClockMapTest, CrossingsHeldOnANewLineWaitForAFreshFrame) {
  // Settled on 8 ms; the line goes at 400 ms, back at 2000: the unit sends what it held
  // (crossings at 900 and 1500 on its clock), then a status frame, then a fresh crossing.
  std::vector<Event> events =
      Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 100}, {Event::Status, 0}});
  events.push_back({Event::NewLine, 400});
  const auto back = Polled({{Event::Lap, 0, 1, kBase + 900}, {Event::Lap, 0, 2, kBase + 1500},
                            {Event::Status, 0}, {Event::Lap, 0, 2, kBase + 2292}},
                           2000);
  events.insert(events.end(), back.begin(), back.end());
  play(events);
  // Nothing of the held ones went out before the fresh frame, then all in order on the old
  // clock (the fresh one agrees with it).
  ASSERT_EQ(sink.out.size(), 4U);
  EXPECT_EQ(outMs(), (std::vector<int64_t>{108, 908, 1508, 2300}));
  EXPECT_FALSE(map.HoldsCrossings());
}

TEST_F(CuClockMapTest, AFrameBelowTheFloorOfTheLastStatusFrameIsAnotherClock) {
  // The status frame at 208 answered the poll at 200: the unit held nothing then, so a
  // crossing reported after it came after 200. One stamped as if at 150 on the mapped clock
  // (a unit put in its place, 450 ms behind) waits; a second confirms the other clock.
  play(Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 100}, {Event::Status, 0},
               {Event::Lap, 0, 2, kBase - 450 + 300}, {Event::Lap, 0, 1, kBase - 450 + 400}}));
  ASSERT_EQ(sink.out.size(), 3U);
  EXPECT_EQ(outMs(), (std::vector<int64_t>{108, 308, 408}));
  EXPECT_FALSE(sink.out[2].timed);  // car 1's lap spans the two clocks
}

TEST_F(CuClockMapTest, AStatusFrameReadLateBoundsNoCrossingMadeAfterItWasSent) {
  // The answer to the poll at 200 (sent at 208) is read only at 291, just after the next poll: a
  // starved machine. The crossing at 250 comes with the answer to that next poll. It lies
  // after the status frame was sent, not after that poll, and counts on the clock as mapped.
  std::vector<Event> events = Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 100}});
  events.insert(events.end(), {{Event::Poll, 200}, {Event::Poll, 290}, {Event::Status, 291},
                               {Event::Lap, 298, 1, kBase + 250}});
  play(events);
  EXPECT_EQ(outMs(), (std::vector<int64_t>{108, 258}));
}

TEST_F(CuClockMapTest, AfterANewLineAFrameReadSoonAfterTheLastStatusPinsTheOffsetHalfway) {
  // Settled on 8 ms. Then, on a new line or not, a status frame answers the poll at 2000 and
  // the next answers are lap frames of crossings at 2012 and 2014 (on the old clock, or on a
  // unit's put in its place whose clock runs 600 ms ahead), read `quick` ms apart: polled as
  // fast as the unit answers, or at the timer's 100 ms. A crossing lies between the poll the
  // status frame answered and its own read: after a new line, one read soon pins the mapping
  // halfway; slow polls leave it loose at the smallest delay; on a line that stayed, the
  // smallest delay it is.
  struct Case {
    const char* name;
    bool newLine;
    int64_t ahead;
    int64_t quick;
    std::vector<int64_t> out;
    bool unpinned;
  };
  const Case cases[] = {
      {"another unit, polled fast", true, 600, 8, {108, 2008, 2010}, false},
      {"another unit, polled slowly", true, 600, 100, {108, 2108, 2110}, true},
      {"the same unit, polled fast", true, 0, 8, {108, 2008, 2010}, false},
      {"a line that stayed", false, 0, 8, {108, 2016, 2018}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.out.clear();
    map.Reset();
    const int64_t from = static_cast<int64_t>(&c - cases) * 100000;
    std::vector<Event> events =
        Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + from + 100}, {Event::Status, 0}},
               from);
    if (c.newLine) events.push_back({Event::NewLine, from + 400});
    const int64_t t = from + 2000;
    const int64_t stamp = kBase + c.ahead + from + 2012;
    const int64_t q = c.quick;
    for (const Event& e : std::vector<Event>{
             {Event::Poll, t}, {Event::Status, t + 8}, {Event::Poll, t + 8},
             {Event::Lap, t + 8 + q, 2, stamp}, {Event::Poll, t + 8 + q},
             {Event::Lap, t + 8 + 2 * q, 1, stamp + 2}})
      events.push_back(e);
    play(events);
    std::vector<int64_t> out;
    for (int64_t ms : outMs()) out.push_back(ms - from);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(map.Unpinned(), c.unpinned);
  }
}

}  // namespace

namespace {

// Rule 6: the mapping is loose while the offset may still fall far (its least delay against the
// latest poll a crossing came after), or while it is unpinned; without polls nothing tells.
TEST_F(CuClockMapTest, TheMappingIsLooseWhileItsBoundsLieFarApart) {
  constexpr Ticks kMargin = 60 * kTicksPerMs;
  // Nothing polled: no bound, never loose.
  play({{Event::Lap, 300, 1, kBase + 100}});
  EXPECT_FALSE(map.Loose(kMargin));
  map.Reset();
  sink.out.clear();
  // Car 1 at 1040 ms read at 1108 after a status frame polled at 1000: it lies anywhere in
  // 108 ms.
  play(Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 1040}}, 1000));
  EXPECT_TRUE(map.Loose(kMargin));
  // Car 2 at 1295 read at 1308: a delay of 13 ms, and car 1 came after the poll at 1000: the
  // offset may fall 53 ms more at most.
  play(Polled({{Event::Status, 0}, {Event::Lap, 0, 2, kBase + 1295}}, 1200));
  EXPECT_FALSE(map.Loose(kMargin));
  // Car 1's crossings from here on the mapping as it stands: its next one moves nothing back
  // (it would have moved its first crossing 55 ms along).
  Ticks offset = 0;
  ASSERT_TRUE(map.Rebase(1, offset));
  EXPECT_EQ((kBase + 1295) * kTicksPerMs + offset, at(1308));
  play(Polled({{Event::Lap, 0, 1, kBase + 2295}}, 2300));
  ASSERT_EQ(sink.out.size(), 3U);
  EXPECT_EQ(sink.out.back().shift, 0);
  EXPECT_EQ(sink.out.back().at, at(2308));
  EXPECT_FALSE(map.Waiting());
  // A new line leaves it unpinned, so loose, until a fresh crossing read soon after the last
  // status frame's poll pins it.
  map.NewConnection(true);
  play(Polled({{Event::Status, 0}, {Event::Status, 0}}, 3000));
  EXPECT_TRUE(map.Loose(kMargin));
  play({{Event::Poll, 3200}, {Event::Status, 3208}, {Event::Poll, 3220},
        {Event::Lap, 3228, 2, kBase + 3215}});
  EXPECT_FALSE(map.Unpinned());
  EXPECT_FALSE(map.Loose(kMargin));
}

// A crossing that fixes its car's mapping (its first lap) waits while the mapping is loose, the
// car's next one behind it; a frame that narrows the mapping lets them out on it, before the
// crossing it came with, the car's start crossing moved along.
TEST_F(CuClockMapTest, AFirstLapWaitsWhileTheMappingIsLoose) {
  sink.fixes = [](const CuCrossing& c) { return c.car == 1 && c.stamp == kBase + 960; };
  // After a status frame polled at 800: car 1's start at 850 read at 908, its first lap at 960
  // read at 1008 (the offset may still fall 98 ms: it waits), its next at 1090 behind it.
  play(Polled({{Event::Status, 0}, {Event::Lap, 0, 1, kBase + 850}, {Event::Lap, 0, 1, kBase + 960},
               {Event::Lap, 0, 1, kBase + 1090}},
              800));
  ASSERT_EQ(sink.out.size(), 1U);
  EXPECT_TRUE(map.Waiting());
  // Car 2 at 1300 read at 1308: 8 ms, and car 1 came after the poll at 800: 58 ms apart.
  play(Polled({{Event::Status, 0}, {Event::Lap, 0, 2, kBase + 1300}}, 1200));
  EXPECT_FALSE(map.Waiting());
  ASSERT_EQ(sink.out.size(), 4U);
  EXPECT_EQ(sink.out[1].car, 1);
  EXPECT_EQ(sink.out[1].at, at(968));
  // Its start crossing (mapped at 908) moves along with it to 858.
  EXPECT_EQ(sink.out[1].shift, -50 * kTicksPerMs);
  EXPECT_EQ(sink.out[2].at, at(1098));
  EXPECT_EQ(sink.out[2].shift, 0);
  EXPECT_EQ(sink.out[3].car, 2);
  EXPECT_EQ(sink.out[3].at, at(1308));
}

}  // namespace
