// The USB box's contact judge on its own, driven by a table of events on the box's clock: frames
// with when the reader last found the line empty and when it stamped them, the reader's looks
// at an empty line, stalls of the program (a long span between the two), the race's edges and
// the box going away. What goes to the race is written as lane@ms, "-" when untimed, "?" when
// provisional, and a verdict as "ok lane@ms" or "taken back lane@ms".
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "timing/usbjudge.h"

namespace {

class Recorder final : public UsbContactJudge::Sink {
 public:
  static QString At(int n, Ticks at) {
    return QString::number(n) + QLatin1Char('@') + QString::number(at / kTicksPerMs);
  }
  void Crossing(int n, int16_t, Ticks at, bool timed, bool provisional) override {
    got << At(n, at) + (timed ? "" : "-") + (provisional ? "?" : "");
  }
  void Settled(int n, int16_t, Ticks at, bool stands) override {
    got << (stands ? QStringLiteral("ok ") : QStringLiteral("taken back ")) + At(n, at);
  }
  void Stuck(int n, int16_t, Ticks at) override { got << QStringLiteral("stuck ") + At(n, at); }
  void Freed() override { got << QStringLiteral("free"); }
  QStringList got;
};

// One event, at `at` ms on the box's clock.
struct Ev {
  enum Kind { Frame, Heard, Race, NoRace, Settle, Away } kind;
  int at;
  int lane = 1;
  int from = -1;  // a frame: the reader last found the line empty (-1: 5 ms before `at`)
  bool waited = false;
};
Ev F(int lane, int at, int from = -1) { return {Ev::Frame, at, lane, from}; }
// A frame the reader read late after a stall: sent after `from`, read at `at`.
Ev Late(int lane, int from, int at) { return {Ev::Frame, at, lane, from}; }
Ev H(int at) { return {Ev::Heard, at}; }

// A contact repeating every `every` ms from..to, read as it comes.
std::vector<Ev> Repeats(int lane, int from, int to, int every) {
  std::vector<Ev> evs;
  for (int ms = from; ms <= to; ms += every) evs.push_back(F(lane, ms));
  return evs;
}

// The reader looks at the empty line every 100 ms from..to (none while a stall holds it).
std::vector<Ev> Looks(int from, int to) {
  std::vector<Ev> evs;
  for (int ms = from; ms <= to; ms += 100) evs.push_back(H(ms));
  return evs;
}

struct Case {
  const char* what;
  std::vector<std::vector<Ev>> events;  // joined in order
  QStringList expected;
  bool stuckAtEnd = false;
};

QStringList Play(const Case& c, bool* stuck) {
  Recorder sink;
  UsbContactJudge judge;
  judge.SetSink(&sink);
  const Ticks deadTime = 300 * kTicksPerMs;
  bool racing = true;
  for (const auto& part : c.events) {
    for (const Ev& e : part) {
      const Ticks at = e.at * kTicksPerMs;
      switch (e.kind) {
        case Ev::Frame: {
          const Ticks from = (e.from < 0 ? e.at - 5 : e.from) * kTicksPerMs;
          judge.Frame(e.lane, 0, {from, at, e.waited}, racing, deadTime);
          break;
        }
        case Ev::Heard: judge.Heard(at); break;
        case Ev::Race: racing = true; break;
        case Ev::NoRace: racing = false; break;
        case Ev::Settle: judge.SettleBefore(at); break;
        case Ev::Away: judge.BoxAway(); break;
      }
    }
  }
  *stuck = judge.IsStuck(1, 0);
  return sink.got;
}

TEST(UsbJudge, ContactsOnTheBoxsClock) {
  const std::vector<Case> cases = {
      {"a car's bounces are one crossing, shown at once, standing once quiet",
       {{F(1, 0), F(1, 2), F(1, 4), F(2, 700), F(2, 702)}, Looks(100, 1300)},
       {"1@0?", "2@700?", "ok 1@0", "ok 2@700"}},
      // The program's main thread lagged: it handed the frames in late and seldom heard the
      // line, but the reader stamped each as it came. Nothing is stuck, nothing lost.
      {"a car lapping alone on a busy machine",
       {{F(1, 0), F(1, 2100), H(2000), F(1, 4200), F(1, 6300), H(6400), H(6900)}},
       {"1@0?", "ok 1@0", "1@2100?", "ok 1@2100", "1@4200?", "ok 1@4200", "1@6300?",
        "ok 1@6300"}},
      {"stuck: its run's crossings are taken back, and it is free once quiet",
       {{F(1, 0)}, Repeats(1, 1000, 3000, 20), Looks(3100, 3600), {F(1, 5000)}, Looks(5100, 5600)},
       {"1@0?", "ok 1@0", "1@1000?", "stuck 1@1520", "taken back 1@1000", "free", "1@5000-?",
        "ok 1@5000"}},
      // The program stopped 20 ms after a crossing until 0,3 s after the next one: that
      // crossing is read with its time unknown within the stall. It counts, untimed, placed as
      // late as it may have come (no total comes out short), once a dead time has passed
      // without the car; the lap after it is untimed too.
      {"a stall from 20 ms after a crossing until after the next one",
       {{F(1, 0), Late(1, 20, 1800)}, Looks(1800, 2400), {F(1, 3000)}, Looks(3100, 3600),
        {F(1, 4500)}, Looks(4600, 5100)},
       {"1@0?", "ok 1@0", "1@1800-?", "ok 1@1800", "1@3000-?", "ok 1@3000", "1@4500?",
        "ok 1@4500"}},
      {"a stall from 400 ms after a crossing",
       {{F(1, 0), H(100), H(300), Late(1, 400, 1800)}, Looks(1800, 2400)},
       {"1@0?", "ok 1@0", "1@1800-?", "ok 1@1800"}},
      // Held 1,74 s from 0,465 s after its crossing: the crossing sent meanwhile is read late,
      // and the car's next one 0,3 s after that is a crossing, not a stuck contact.
      {"a long stall, then the car soon after",
       {{F(3, 0), H(100), H(400), Late(3, 465, 2205), F(3, 2512)}, Looks(2600, 3100)},
       {"3@0?", "ok 3@0", "3@2205-?", "3@2512-?", "ok 3@2205", "ok 3@2512"}},
      // The car's next crossing within a dead time of the reading: the one read late lies a
      // dead time before it, so that the race takes both.
      {"a long stall, then the car within a dead time",
       {{F(3, 0), H(100), H(400), Late(3, 465, 2205), H(2300), F(3, 2400)}, Looks(2500, 3000)},
       {"3@0?", "ok 3@0", "3@2100-?", "3@2400-?", "ok 3@2100", "ok 3@2400"}},
      {"two read late, the car right after: never before they may have come",
       {{F(3, 0), Late(3, 20, 700), Late(3, 20, 700), F(3, 880)}, Looks(900, 1400)},
       {"3@0?", "ok 3@0", "3@300-?", "3@600-?", "3@880-?", "ok 3@300", "ok 3@600",
        "ok 3@880"}},
      // Another car crossed twice while the program was held: both count, untimed, a dead time
      // apart up to the reading.
      {"two crossings of a car read together after a stall",
       {{F(2, 0), Late(2, 20, 1800), Late(2, 20, 1800)}, Looks(1800, 2400), {F(2, 3250)},
        Looks(3300, 3800)},
       {"2@0?", "ok 2@0", "2@1500-?", "2@1800-?", "ok 2@1500", "ok 2@1800", "2@3250-?",
        "ok 2@3250"}},
      {"a contact chattering through a stall repeats: no crossing, nothing stuck",
       {Repeats(1, 0, 140, 36), {Late(1, 150, 250), Late(1, 150, 250)}, Repeats(1, 252, 400, 36),
        Looks(500, 1000)},
       {"1@0?", "ok 1@0"}},
      {"a stuck contact stays stuck through a stall",
       {Repeats(1, 0, 1000, 20), {Late(1, 1010, 1600), Late(1, 1010, 1600)}, Repeats(1, 1620, 3000, 20),
        Looks(3100, 3600)},
       {"1@0?", "stuck 1@520", "taken back 1@0", "free"},
       false},
      // It sticks while the program is held: its repeats read after the stall go on the car's
      // run, which they make a stuck contact's.
      {"a contact that sticks during a stall",
       {{F(1, 0), H(100)}, std::vector<Ev>(10, Late(1, 150, 1500)), Repeats(1, 1520, 2600, 20),
        Looks(2700, 3200)},
       {"1@0?", "stuck 1@1520", "taken back 1@0", "free"}},
      {"frames that waited for the port to open count untimed",
       {{Ev{Ev::Frame, 1000, 1, 0, true}}, Looks(1100, 1600), {F(1, 2500)}, Looks(2600, 3100)},
       {"1@1000-?", "ok 1@1000", "1@2500-?", "ok 1@2500"}},
      {"before the race: a run's first frame at once, a stuck contact's repeats count nothing",
       {{Ev{Ev::NoRace, 0}, F(2, 0)}, Repeats(1, 100, 1200, 20), Looks(1300, 1800)},
       {"2@0", "1@100", "stuck 1@620", "free"}},
      {"a time race's end settles the crossings before it, untimed",
       {{F(1, 0), F(2, 100), Ev{Ev::Settle, 50}}, Looks(700, 800)},
       {"1@0?", "2@100?", "taken back 1@0", "ok 2@100"}},
      {"the box away: its next laps untimed, a stuck contact stuck until it is back and quiet",
       {Repeats(1, 0, 800, 20), {F(2, 900), Ev{Ev::Away, 950}}, Repeats(1, 3000, 3200, 20),
        Looks(3300, 3800), {F(2, 4000)}, Looks(4100, 4600)},
       {"1@0?", "stuck 1@520", "taken back 1@0", "2@900?", "taken back 2@900", "free",
        "2@4000-?", "ok 2@4000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool stuck = false;
    EXPECT_EQ(Play(c, &stuck), c.expected);
    EXPECT_EQ(stuck, c.stuckAtEnd);
  }
}

}  // namespace
