// A control unit on the master side of a pseudo-terminal, for the whole-program script: it
// prints a link to the slave (the program opens it as its port) and plays one of two units.
//   cupeer on <ms>    switched on <ms> after the first poll: before that it takes in nothing and
//                     answers nothing; then its start light starts and releases a race, and
//                     cars 1 and 2 lap until <laps> crossings each (default 8)
//   cupeer pull <ms>  reads and never answers; its side is closed <ms> after the first poll
//   cupeer idle 0     answers every poll with a status frame, its start light off (or in the
//                     state CUPEER_IDLE_LIGHT names: 7 lights-out, 4 three lamps); with
//                     CUPEER_LIGHT_FILE=<path> the light is the file's first character as each
//                     poll finds it, and each "c" after it is one crossing of car 1 (made as
//                     it is first seen, reported on two polls as always)
//   cupeer replug <ms> <laps> <seconds> <link>
//                     races as "on" from the first poll, is pulled out <ms> after it and
//                     plugged back 5 s later on a new terminal, clock and held crossings kept;
//                     <link> is a symbolic link to its current terminal (printed in place of it)
//   cupeer lightpull <ms> <laps> <seconds> <link> <away ms>
//                     as replug, but pulled out <ms> after its first start lamp (a negative
//                     <ms>: before its start button) and plugged back <away ms> later; pulled
//                     after its first lamp, not before it has answered two lamps (a program
//                     polling late on a busy machine hears two lamps all the same)
//   cupeer restart <ms> <laps> <seconds> <link>
//                     as replug, but pulled out <ms> after lights-out, its clock restarted
//                     (power cycled: what it held is lost) 2 s later, plugged back 5.5 s after
//                     the pull
//   cupeer flap <ms> <laps> <seconds> <link> <flap seconds>
//                     a loose plug: as lightpull, but from <ms> after its first start lamp
//                     (negative: before it) pulled out for 500 ms and back for 500 ms, again
//                     and again for <flap seconds>, whatever is on the line; clock kept
//   cupeer stray 0 <laps> <seconds>
//                     as on, switched on 16 s after the first poll, but 4 s after the first
//                     poll one stray frame of its start light (3 lamps) while no race runs (12 s
//                     before its start button, however slowly a script looks), and 5 s
//                     after lights-out its lamps out of order in the race (5 lamps, then 2)
//   cupeer early <ms> <laps> <seconds>
//                     switched on before anyone polls it: its start light runs by the peer's own
//                     clock, lights-out <ms> after the peer started (the program still starting),
//                     and the cars lap from then on, whether polled or not; it answers every
//                     poll from the first
//   cupeer early <ms> <laps> <seconds> <link> <flap seconds>
//                     as early, but on a loose plug from 500 ms after the first poll, as flap
//   cupeer falsestart 0 <laps> <seconds>
//                     as on from the first poll, but its start light shows the false start (9)
//                     3 s after lights-out and keeps it; it answers every poll and command
// Every crossing is logged with the unit's stamp and the peer's own time ("real"); a light state
// first answered on a line that stayed in since the answer before with how many ms after it came
// ("heard <ms>") and how many ms before it came that answer before was ("after <ms>"): the
// program can place the change no closer than between the two.
// CUPEER_GO_AFTER_POLL=<ms> (early): lights-out <ms> after the first poll (negative: before it) in
// place of <ms> after the peer started; nobody saw its light before that poll, so it is the same
// unit, with its release placed where a slow start-up puts its first poll.
// CUPEER_STALL_PID=<pid> (or the path of a file holding it, read when the time comes): the
// program's machine stalls: the peer stops that process (SIGSTOP) at
// the first poll it reads from CUPEER_STALL_FROM_MS (default 0, negative: before) after its
// lights-out on, before it answers it, and lets it go on (SIGCONT) CUPEER_STALL_MS (default 2000)
// later. The answer to that poll waits on the line until the program runs again.
// CUPEER_CARS=<n> (1..6, the unit's car slots; default 2): that many cars lap.
// CUPEER_FIRST_MS=<ms>: car 1 crosses first that long after lights-out (default 1700), each
// other car 200 ms after the one before.
// CUPEER_LAP_MS=<ms>: car 1 laps in that many ms (default 2600), the others as much slower as
// they are by default.
// CUPEER_END_MS=<ms> with CUPEER_END_SIDES=<ms>,<ms>,...: a time race's end on the unit's clock
// (lights-out plus <ms>): each car's laps are moved (by less than half a lap) so that one of its
// crossings lies that many ms from the end (negative: before it), the first number for car 1;
// a car without a number laps as without the option. The end is logged ("end <ms>").
// CUPEER_EVERY_POLL=1: every poll it reads is logged ("poll <n>"), answered or not.
// CUPEER_RACING=<state>: its light shows lights-out (7) only for CUPEER_GO_SHOWN ms (default
// 200) and then that state while its race runs (0: at rest).
// CUPEER_SECOND_START=<ms>: no car crosses after its first lights-out; <ms> after it its light
// rests for 1 s, then shows its start button, five lamps 700 ms apart and lights-out (5.5 s after
// the rest began), and the cars lap from that one ("light 7 go" names it).
// CUPEER_GO_SHIFT_MS=<ms>: lights-out that much later than 6 s after switch-on; "mid": 50 ms
// after the first poll from 5.9 s on, halfway between two polls of a program polling every
// 100 ms, and the cars' crossings 45 ms later than from any other lights-out.
// CUPEER_PULL_AFTER_GO=<ms> (replug): pulled out <ms> after lights-out in place of after the
// first poll; CUPEER_AWAY_MS=<ms> (replug): plugged back after that long in place of 5 s.
// CUPEER_RESTART_SHIFT=<ms> (replug): restarted as it is pulled out, keeping what it held, its
// clock that much ahead of the old one (negative: behind): the crossings it makes while away are
// stamped on the new clock and held until it is plugged back.
// CUPEER_SWAP_SHIFT=<ms> (replug): swapped for another unit as it is pulled out, its clock that
// much ahead of the old one (negative: behind): what the old one held goes with it ("lost"), so
// do the crossings made until the new one is on the track, CUPEER_SWAP_ON_MS=<ms> after the pull
// (default: as it is plugged back); the new one holds what it stamps from then on until it is
// plugged back.
// A loose plug's pattern (flap, early with flap seconds):
// CUPEER_FLAP_AWAY_MS=<ms>[-<ms>], CUPEER_FLAP_BACK_MS=<ms>[-<ms>]: pulled out for that long
// (default 500), back for that long (default 500), each drawn anew from the range
// (CUPEER_SEED); CUPEER_FLAPS=<n>: no more than n pulls.
// CUPEER_PULL_AFTER_ANSWER=<us>: a pull that is due waits for the next answer and comes that
// many microseconds after it was written.
// CUPEER_ANSWER_LATE_MS=<ms>[-<ms>]: each poll is answered that long after it was read (a poll
// not yet answered when the plug goes is never answered).
// CUPEER_ANSWER_MS=<ms>: every poll answered that long after it was read, as a unit on a serial
// line takes to send its answer (16 characters at 19 200 baud: about 8 ms).
// CUPEER_LOG_WRITES=1: every frame written is logged ("wrote <frame> <us>", once it was all
// written), and every line's coming and going ("line <n> in", "line <n> out <us>", taken just
// before the line went), in microseconds of its clock.
// What it does goes to stderr, one line each. It ends after <seconds> (default 300).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point gStart = Clock::now();

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gStart).count();
}

void Log(const std::string& what) {
  std::fprintf(stderr, "%lld %s\n", NowMs(), what.c_str());
  std::fflush(stderr);
}

// The frame with its check character and "$": the low four bits of the sum of every code but
// the first, as "0" + value.
std::string Checked(const std::string& text) {
  unsigned sum = 0;
  for (size_t i = 1; i < text.size(); ++i) sum += static_cast<unsigned char>(text[i]);
  return text + static_cast<char>('0' + (sum & 0xF)) + '$';
}

std::string Status(char light) { return Checked(std::string("?:>>>>>>00") + light + "5000"); }

// The unit's clock: four bytes, most significant first, each low nibble first.
std::string Lap(int car, long long ms) {
  std::string text = "?";
  text += static_cast<char>('0' + car);
  for (int shift = 24; shift >= 0; shift -= 8) {
    const int byte = static_cast<int>((ms >> shift) & 0xFF);
    text += static_cast<char>('0' + (byte & 0xF));
    text += static_cast<char>('0' + (byte >> 4));
  }
  return Checked(text + "1");
}

int gMaster = -1;

// A link of the peer's own for the modes without one: a terminal's /dev/pts path is handed to
// the next program that opens a terminal once this one is closed, so a program that looks for
// its unit again after a pull must not find somebody else's terminal there.
char gOwnDir[64] = "";
char gOwnLink[80] = "";

void RemoveOwnLink() {
  if (gOwnLink[0] != '\0') ::unlink(gOwnLink);
  if (gOwnDir[0] != '\0') ::rmdir(gOwnDir);
}

// The program stopped by the peer: let go on whatever ends the peer.
volatile pid_t gStopped = 0;

void EndOnSignal(int) {
  if (gStopped > 0) ::kill(gStopped, SIGCONT);
  RemoveOwnLink();
  ::_exit(0);
}

// A new raw terminal pair; its slave's path in name.
bool OpenTerminal(int& slave, std::string& name) {
  char path[256] = {};
  if (::openpty(&gMaster, &slave, path, nullptr, nullptr) != 0) return false;
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  name = path;
  return true;
}

// The link points at the terminal, replaced in one step.
bool PointLink(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  ::unlink(fresh.c_str());
  return ::symlink(target.c_str(), fresh.c_str()) == 0 &&
         ::rename(fresh.c_str(), link.c_str()) == 0;
}

bool gLogWrites = false;

long long NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - gStart).count();
}

void Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(gMaster, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // When the whole frame was on the line, in microseconds.
  if (gLogWrites) Log("wrote " + bytes + " " + std::to_string(NowUs()));
}

constexpr long long kOff = -1000000000;

// A range "<a>[-<b>]" of milliseconds from the environment, or the default.
struct Range {
  long long low;
  long long high;
  long long Draw() const {
    return high <= low ? low : low + static_cast<long long>(std::rand() % (high - low + 1));
  }
};
Range RangeFrom(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return {fallback, fallback};
  const long long low = std::atoll(text);
  const char* dash = std::strchr(text + 1, '-');
  return {low, dash ? std::atoll(dash + 1) : low};
}

struct Unit {
  long long onAt = kOff;  // ms of the peer's clock when switched on
  int laps = 8;
  long long goAt = -1;
  char light = '0';
  long long falseStartAfter = -1;  // ms after lights-out
  bool stray = false;
  char racing = '7';         // its light while the race runs, from goShown ms after lights-out
  long long goShown = 200;
  long long goShift = 0;  // lights-out this much later than 6 s after switch-on
  // A second start (CUPEER_SECOND_START): from this many ms after the first lights-out its light
  // rests for 1 s, then its button, lamps and lights-out again; the cars lap only from that one.
  long long secondStart = -1;
  bool firstGoLogged = false;
  long long secondRestAt = 0;
  bool goMid = false;     // ... or halfway between two polls
  long long goMidAt = -1;
  // The clock restarted at this peer time: later crossings are stamped from 300 ms on it.
  long long restartAt = -1;
  // From this peer time on its clock runs `shift` ms off the old one.
  long long shiftFrom = -1;
  long long shift = 0;
  // Crossings made from `lostFrom` until `shiftFrom` no unit saw (a swapped unit).
  long long lostFrom = -1;
  int cars = 2;             // cars 1.. that lap
  long long firstMs = 1700;  // car 1's first crossing after lights-out
  long long lapShift = 0;    // added to every car's lap
  // Each car's crossings moved by this many ms (CUPEER_END_MS), once lights-out came.
  long long endMs = -1;
  long long endSide[7] = {0, 0, 0, 0, 0, 0, 0};
  bool endSideSet[7] = {false, false, false, false, false, false, false};
  long long carShift[7] = {0, 0, 0, 0, 0, 0, 0};
  int next[7] = {0, 0, 0, 0, 0, 0, 0};  // crossings made, by car
  struct Held {
    std::string frame;
    std::string what;  // for the log
  };
  std::deque<Held> queue;
  int repeats = 0;
  bool allReported = false;
  bool idle = false;               // answers with its start light off, nothing else
  char idleLight = '0';            // or showing this state
  std::string lightFile;           // or the state this file names, and crossings
  long long lapSentAt = -1000000;  // when a crossing last went out
  // The last answer, and when the line last came (back): a state first answered on a line that
  // was there since the answer before is logged with how late that answer came after it.
  long long answeredAt = -1;
  long long lineSince = 0;

  long long Stamp(long long at) const {
    if (restartAt >= 0 && at >= restartAt) return 300 + (at - restartAt);
    return 50000 + at + (shiftFrom >= 0 && at >= shiftFrom ? shift : 0);
  }

  // The start light by time since switch-on.
  void Light(long long now) {
    const long long t = now - onAt;
    char state = '0';
    if (t >= 1500) state = '1';
    for (int lamp = 0; lamp < 5; ++lamp)
      if (t >= 2500 + 700 * lamp) state = static_cast<char>('2' + lamp);
    // Halfway between two polls: 50 ms after the first poll from 5.9 s on.
    if (goMid && goMidAt < 0 && t >= 5900) goMidAt = t + 50;
    long long go = !goMid ? 6000 + goShift : goMidAt < 0 ? 1LL << 40 : goMidAt;
    if (t >= go) state = t >= go + goShown ? racing : '7';
    if (falseStartAfter >= 0 && t >= 6000 + falseStartAfter) state = '9';
    if (secondStart >= 0) {
      // The first lights-out passes with no car crossing; the director's start follows.
      const long long t2 = t - go - secondStart;
      if (t2 >= 0) {
        state = t2 < 1000 ? '0' : '1';
        for (int lamp = 0; lamp < 5; ++lamp)
          if (t2 >= 2000 + 700 * lamp) state = static_cast<char>('2' + lamp);
        if (t2 >= 5500) state = t2 >= 5500 + goShown ? racing : '7';
      }
      if (t2 < 0) {
        if (t >= go && !firstGoLogged) {
          firstGoLogged = true;
          Log("first lights-out " + std::to_string(onAt + go) + ", no car crossing");
        }
        if (state == light) return;
        light = state;
        Log(std::string("before the director's start: light ") + state);
        return;
      }
      secondRestAt = onAt + go + secondStart;
      go += secondStart + 5500;
    }
    // Lights-out came, whether or not anyone saw it.
    if (t >= go && goAt < 0) {
      goAt = onAt + go;
      if (state != '7') Log("light 7 go " + std::to_string(goAt));
      if (endMs >= 0) PlaceAroundTheEnd();
    }
    if (stray && t >= -12000 && t < -11800) state = '4';
    if (stray && t >= 11000 && t < 11200) state = '6';
    if (stray && t >= 11200 && t < 11400) state = '3';
    if (state == light) return;
    light = state;
    // When the state came: how late the program heard it, by the peer's clock (what a
    // script's margin is measured from).
    long long since = -1;
    if (state == '1') since = onAt + 1500;
    if (state >= '2' && state <= '6') since = onAt + 2500 + 700 * (state - '2');
    if (state == '7') since = goAt;
    if (state == '9') since = onAt + 6000 + falseStartAfter;
    if (secondStart >= 0 && state >= '1' && state <= '6') {
      since = state == '1' ? secondRestAt + 1000 : secondRestAt + 2000 + 700 * (state - '2');
    }
    const bool heard = since >= 0 && answeredAt >= lineSince && answeredAt <= since;
    Log(std::string("light ") + state + (state == '7' ? " go " + std::to_string(goAt) : "") +
        (heard ? " heard " + std::to_string(now - since) + " after " +
                     std::to_string(since - answeredAt)
               : ""));
  }

  static long long LapMs(int car, long long lapShift) {
    static const long long kLapMs[7] = {0, 2600, 2900, 2700, 3000, 2800, 3100};
    return lapShift + kLapMs[car];
  }
  // Car's crossing n (0: the first), ms after lights-out.
  long long CrossingAfterGo(int car, int n) const {
    return (goMid ? 45 : 0) + firstMs + 200 * (car - 1) + carShift[car] + LapMs(car, lapShift) * n;
  }
  // Each car named in CUPEER_END_SIDES crosses its number of ms from the end.
  void PlaceAroundTheEnd() {
    for (int car = 1; car <= cars; ++car) {
      if (!endSideSet[car]) continue;
      const long long lap = LapMs(car, lapShift);
      const long long want = endMs + endSide[car];
      const long long from = CrossingAfterGo(car, 0);
      const long long n = (want - from + lap / 2) / lap;
      carShift[car] = want - (from + lap * n);
    }
    Log("end " + std::to_string(goAt + endMs));
  }

  // Every crossing due, in the order the cars crossed (a unit holds them while unplugged).
  void Due(long long now) {
    for (;;) {
      int first = 0;
      long long firstAt = 0;
      for (int car = 1; goAt >= 0 && car <= cars; ++car) {
        // Halfway lights-out: the crossings 45 ms behind its phase, as a car crosses at any
        // moment between two polls.
        const long long at = goAt + CrossingAfterGo(car, next[car]);
        if (next[car] < laps && at <= now && (first == 0 || at < firstAt)) {
          first = car;
          firstAt = at;
        }
      }
      if (first == 0) return;
      ++next[first];
      const std::string what = "car " + std::to_string(first) + " " + std::to_string(next[first]) +
                               " at " + std::to_string(Stamp(firstAt)) + " real " +
                               std::to_string(firstAt);
      if (lostFrom >= 0 && firstAt >= lostFrom && firstAt < shiftFrom) {
        Log("lost " + what);
        continue;
      }
      queue.push_back({Lap(first, Stamp(firstAt)), what});
      Log("crossing " + what);
    }
  }

  // Power cycled: the crossings it held and had not sent are lost.
  void Restart(long long now) {
    Light(now);
    Due(now);
    for (size_t i = repeats > 0 ? 1 : 0; i < queue.size(); ++i) Log("lost " + queue[i].what);
    queue.clear();
    repeats = 0;
    restartAt = now;
    Log("clock restarted");
  }

  // Each crossing is reported on two polls; a status frame when none waits.
  std::string Answer(long long now) {
    if (idle && !lightFile.empty()) {
      if (FILE* f = std::fopen(lightFile.c_str(), "r")) {
        char text[64] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        if (n > 0 && text[0] >= '0' && text[0] <= '9' && text[0] != idleLight) {
          idleLight = text[0];
          Log(std::string("light ") + idleLight);
        }
        const int crossings = n > 1 ? static_cast<int>(std::count(text + 1, text + n, 'c')) : 0;
        for (; next[1] < crossings; ++next[1]) {
          const std::string what = "car 1 " + std::to_string(next[1] + 1) + " at " +
                                   std::to_string(Stamp(now)) + " real " + std::to_string(now);
          queue.push_back({Lap(1, Stamp(now)), what});
          Log("crossing " + what);
        }
      }
      if (!queue.empty()) {
        const Held held = queue.front();
        if (++repeats == 1) Log("sent " + held.what);
        if (repeats == 2) {
          queue.pop_front();
          repeats = 0;
        }
        return held.frame;
      }
    }
    if (idle) return Status(idleLight);
    Light(now);
    answeredAt = now;
    Due(now);
    if (queue.empty()) {
      bool all = true;
      for (int car = 1; car <= cars; ++car) all = all && next[car] == laps;
      if (!allReported && all) {
        allReported = true;
        Log("all reported");
      }
      return Status(light);
    }
    const Held held = queue.front();
    lapSentAt = now;
    if (++repeats == 1) Log("sent " + held.what);
    if (repeats == 2) {
      queue.pop_front();
      repeats = 0;
    }
    return held.frame;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: cupeer on|pull|idle|replug|lightpull|restart|falsestart <ms> [laps] "
                 "[seconds] [link] [away ms]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const long long delay = std::atoll(argv[2]);
  Unit unit;
  if (argc > 3) unit.laps = std::atoi(argv[3]);
  const bool everyPoll = std::getenv("CUPEER_EVERY_POLL") != nullptr;
  if (const char* cars = std::getenv("CUPEER_CARS")) unit.cars = std::clamp(std::atoi(cars), 1, 6);
  if (const char* lap = std::getenv("CUPEER_LAP_MS"); lap && *lap)
    unit.lapShift = std::max(300LL, std::atoll(lap)) - 2600;
  if (const char* first = std::getenv("CUPEER_FIRST_MS"); first && *first)
    unit.firstMs = std::max(0LL, std::atoll(first));
  if (const char* racing = std::getenv("CUPEER_RACING"); racing && *racing) unit.racing = *racing;
  if (const char* end = std::getenv("CUPEER_END_MS"); end && *end) {
    unit.endMs = std::max(0LL, std::atoll(end));
    const char* sides = std::getenv("CUPEER_END_SIDES");
    for (int car = 1; sides && *sides && car <= 6; ++car) {
      unit.endSide[car] = std::atoll(sides);
      unit.endSideSet[car] = true;
      sides = std::strchr(sides, ',');
      if (sides) ++sides;
    }
  }
  if (const char* shown = std::getenv("CUPEER_GO_SHOWN")) unit.goShown = std::atoll(shown);
  if (const char* second = std::getenv("CUPEER_SECOND_START"); second && *second)
    unit.secondStart = std::atoll(second);
  if (const char* shift = std::getenv("CUPEER_GO_SHIFT_MS")) {
    unit.goMid = std::strcmp(shift, "mid") == 0;
    unit.goShift = std::atoll(shift);
  }
  unit.idle = mode == "idle";
  if (const char* l = std::getenv("CUPEER_IDLE_LIGHT"); l && *l) unit.idleLight = *l;
  if (const char* f = std::getenv("CUPEER_LIGHT_FILE"); f && *f) unit.lightFile = f;
  const long long endMs = (argc > 4 ? std::atoll(argv[4]) : 300) * 1000;

  int slave = -1;
  std::string name;
  if (!OpenTerminal(slave, name)) {
    std::perror("openpty");
    return 1;
  }
  const bool early = mode == "early";
  const bool flap = mode == "flap" || (early && argc > 6);
  const bool replug = mode == "replug" || mode == "lightpull" || mode == "restart" || flap;
  const std::string link = replug && argc > 5 ? argv[5] : "";
  long long awayMs = mode == "lightpull" && argc > 6 ? std::atoll(argv[6])
                           : flap                          ? 500
                                                           : 5000;
  gLogWrites = std::getenv("CUPEER_LOG_WRITES") != nullptr;
  if (const char* seed = std::getenv("CUPEER_SEED")) std::srand(static_cast<unsigned>(std::atoll(seed)));
  const Range flapAway = RangeFrom("CUPEER_FLAP_AWAY_MS", 500);
  const Range flapBack = RangeFrom("CUPEER_FLAP_BACK_MS", 500);
  const Range answerLate = RangeFrom("CUPEER_ANSWER_LATE_MS", 0);
  const char* answerMsText = std::getenv("CUPEER_ANSWER_MS");
  const long long answerMs = answerMsText && *answerMsText ? std::atoll(answerMsText) : 0;
  const char* flapsText = std::getenv("CUPEER_FLAPS");
  const int flapsAtMost = flapsText && *flapsText ? std::atoi(flapsText) : -1;
  const char* afterAnswer = std::getenv("CUPEER_PULL_AFTER_ANSWER");
  const long long pullAfterAnswerUs = afterAnswer && *afterAnswer ? std::atoll(afterAnswer) : -1;
  int flaps = 0;
  int lines = 1;
  // Polls read and not yet answered, with when their answers are due.
  std::deque<long long> answersDue;
  bool answered = false;  // an answer was just written
  const long long flapMs = flap && argc > 6 ? std::atoll(argv[6]) * 1000 : 0;
  const char* pullAfterGo = mode == "replug" ? std::getenv("CUPEER_PULL_AFTER_GO") : nullptr;
  if (const char* away = std::getenv("CUPEER_AWAY_MS"); away && mode == "replug")
    awayMs = std::atoll(away);
  const char* restartShift = mode == "replug" ? std::getenv("CUPEER_RESTART_SHIFT") : nullptr;
  const char* swapShift = mode == "replug" ? std::getenv("CUPEER_SWAP_SHIFT") : nullptr;
  if (swapShift && !*swapShift) swapShift = nullptr;
  const char* swapOn = std::getenv("CUPEER_SWAP_ON_MS");
  // lightpull, flap: switched on 8 s after the first poll, so that it can be pulled before its
  // light.
  const long long onAfter = mode == "stray"                 ? 16000
                            : mode == "lightpull" || flap ? 8000
                                                          : 0;
  long long flapUntil = -1;
  if (mode == "falsestart") unit.falseStartAfter = 3000;
  unit.stray = mode == "stray";
  long long restartAt = -1;
  // Its light by its own clock: the button 4.5 s before lights-out.
  if (early) unit.onAt = delay - 6000;
  if (replug && (link.empty() || !PointLink(link, name))) {
    std::fprintf(stderr, "replug needs a link path\n");
    return 2;
  }
  if (!replug) {
    std::strcpy(gOwnDir, "/tmp/cupeer.XXXXXX");
    if (::mkdtemp(gOwnDir) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    std::snprintf(gOwnLink, sizeof gOwnLink, "%s/unit", gOwnDir);
    if (::symlink(name.c_str(), gOwnLink) != 0) {
      std::perror("symlink");
      RemoveOwnLink();
      return 1;
    }
    std::atexit(RemoveOwnLink);
    std::signal(SIGTERM, EndOnSignal);
    std::signal(SIGINT, EndOnSignal);
  }
  std::printf("%s\n", replug ? link.c_str() : gOwnLink);
  std::fflush(stdout);
  // Where its milliseconds start on the monotonic clock, the one the program stamps with.
  char origin[32];
  std::snprintf(origin, sizeof origin, "clock %.4f",
                std::chrono::duration<double>(gStart.time_since_epoch()).count());
  Log(origin);

  long long firstPoll = -1;
  int polls = 0;
  std::string pending;
  long long backAt = -1;
  long long flapNext = -1;
  bool pulled = false;
  const char* stallPid = std::getenv("CUPEER_STALL_PID");
  pid_t stallOf = 0;
  const char* stallFrom = std::getenv("CUPEER_STALL_FROM_MS");
  const long long stallAfterGo = stallFrom ? std::atoll(stallFrom) : 0;
  const char* stallFor = std::getenv("CUPEER_STALL_MS");
  const long long stallMs = stallFor ? std::atoll(stallFor) : 2000;
  bool stallDone = stallPid == nullptr || *stallPid == '\0';
  if (!stallDone) {
    std::signal(SIGTERM, EndOnSignal);
    std::signal(SIGINT, EndOnSignal);
  }
  long long continueAt = -1;
  while (NowMs() < endMs) {
    if (continueAt >= 0 && NowMs() >= continueAt) {
      ::kill(stallOf, SIGCONT);
      gStopped = 0;
      continueAt = -1;
      Log("program continued");
    }
    if (backAt >= 0) {
      if (restartAt >= 0 && NowMs() >= restartAt) {
        restartAt = -1;
        unit.Restart(NowMs());
      }
      if (NowMs() < backAt) {
        ::usleep(10000);
        continue;
      }
      backAt = -1;
      if (!OpenTerminal(slave, name) || !PointLink(link, name)) {
        Log("could not plug back");
        return 1;
      }
      unit.lineSince = NowMs();
      Log("plugged back on " + name);
      if (gLogWrites) Log("line " + std::to_string(++lines) + " in");
      // A loose plug: out again a while after it came back, until its time or its pulls are up.
      if (flap && NowMs() < flapUntil && (flapsAtMost < 0 || flaps < flapsAtMost)) {
        pulled = false;
        flapNext = NowMs() + flapBack.Draw();
      }
    }
    // Late answers that are due go out.
    while (!answersDue.empty() && NowMs() >= answersDue.front()) {
      answersDue.pop_front();
      Send(unit.Answer(NowMs()));
      answered = true;
    }
    pollfd p{gMaster, POLLIN, 0};
    const int ready = answered && pullAfterAnswerUs >= 0 ? 0 : ::poll(&p, 1, answersDue.empty() ? 10 : 1);
    const long long now = NowMs();
    long long pullAt = firstPoll < 0 ? -1 : firstPoll + delay;
    if (mode == "lightpull" || flap) pullAt = firstPoll < 0 ? -1 : unit.onAt + 2500 + delay;
    if (mode == "lightpull" && delay >= 0 && (unit.light < '3' || unit.light > '7')) pullAt = -1;
    if (early) pullAt = firstPoll < 0 ? -1 : firstPoll + 500;
    if (flap && flapNext >= 0) pullAt = flapNext;
    if (mode == "restart") pullAt = unit.goAt < 0 ? -1 : unit.goAt + delay;
    if (pullAfterGo) pullAt = unit.goAt < 0 ? -1 : unit.goAt + std::atoll(pullAfterGo);
    // Not while a crossing is on the line: what the program has not read yet would go with the
    // line, and the script counts what was sent.
    const bool pullAfterAnswer = flap && pullAfterAnswerUs >= 0;
    if (pullAfterAnswer && answered && replug && !pulled && pullAt >= 0 && now >= pullAt &&
        pullAfterAnswerUs > 0)
      ::usleep(static_cast<useconds_t>(pullAfterAnswerUs));
    const bool afterAnswer = !pullAfterAnswer || std::exchange(answered, false);
    if (replug && !pulled && pullAt >= 0 && now >= pullAt && afterAnswer &&
        (flap || (unit.queue.empty() && now - unit.lapSentAt >= 300))) {
      // Unplugged: the line goes, the unit runs on and holds its crossings. Its device goes
      // too, so that the program looking for it cannot open the next terminal that takes the
      // old number.
      const long long goneUs = NowUs();
      ::close(gMaster);
      ::close(slave);
      ::unlink(link.c_str());
      pulled = true;
      if (flap && flapUntil < 0) flapUntil = now + flapMs;
      pending.clear();
      answersDue.clear();
      if (flap) {
        ++flaps;
        awayMs = flapAway.Draw();
      }
      backAt = now + (mode == "restart" ? 5500 : awayMs);
      if (mode == "restart") restartAt = now + 2000;
      Log("pulled out after " + std::to_string(polls) + " polls");
      if (restartShift && unit.shiftFrom < 0) {
        // What it held before is sent: the crossings made from now on are on the new clock.
        unit.Light(now);
        unit.Due(now);
        unit.shiftFrom = now;
        unit.shift = std::atoll(restartShift);
        Log("clock shifted " + std::to_string(unit.shift));
      }
      if (swapShift && unit.lostFrom < 0) {
        // Another unit in its place: what the old one held goes with it, and it sees the cars
        // only once it is on the track.
        unit.Light(now);
        unit.Due(now);
        for (size_t i = unit.repeats > 0 ? 1 : 0; i < unit.queue.size(); ++i)
          Log("lost " + unit.queue[i].what);
        unit.queue.clear();
        unit.repeats = 0;
        unit.lostFrom = now;
        unit.shiftFrom = now + (swapOn && *swapOn ? std::clamp(std::atoll(swapOn), 0LL, awayMs)
                                                   : awayMs);
        unit.shift = std::atoll(swapShift);
        Log("swapped, clock " + std::to_string(unit.shift) + " on the track at " +
            std::to_string(unit.shiftFrom));
      }
      if (gLogWrites) Log("line " + std::to_string(lines) + " out " + std::to_string(goneUs));
      continue;
    }
    if (mode == "pull" && firstPoll >= 0 && now >= firstPoll + delay) {
      ::close(gMaster);
      ::close(slave);
      ::unlink(gOwnLink);  // the device is gone with its line
      Log("pulled out after " + std::to_string(polls) + " polls");
      // Nothing more to say; the script ends the peer.
      while (NowMs() < endMs) ::usleep(100000);
      return 0;
    }
    if (ready <= 0 || !(p.revents & POLLIN)) continue;
    char buf[512];
    const ssize_t n = ::read(gMaster, buf, sizeof buf);
    if (n <= 0) continue;
    const bool answers = mode == "on" || mode == "idle" || mode == "falsestart" ||
                         mode == "stray" || mode == "early" || replug;
    if (firstPoll < 0 &&
        std::string(buf, static_cast<size_t>(n)).find("\"?") != std::string::npos) {
      firstPoll = now;
      Log("first poll");
      if (const char* go = std::getenv("CUPEER_GO_AFTER_POLL"); early && go && *go)
        unit.onAt = firstPoll + std::atoll(go) - 6000;
      if (answers && !early)
        unit.onAt = firstPoll + (replug || mode == "falsestart" || unit.stray ? onAfter : delay);
    }
    // An idle unit answers its first poll too (a port search probes with one or two only), and
    // so does one switched on before anyone polled it.
    if (answers && unit.onAt != kOff && (now > firstPoll || unit.idle || early))
      pending.append(buf, static_cast<size_t>(n));
    if (!answers || unit.onAt == kOff ||
        (now < unit.onAt && mode != "lightpull" && !flap && !unit.stray)) {
      // Switched off (or never answering): what comes is lost.
      pending.clear();
      for (ssize_t i = 0; i + 1 < n; ++i)
        if (buf[i] == '"' && buf[i + 1] == '?') {
          ++polls;
          if (everyPoll) Log("poll " + std::to_string(polls));
        }
      continue;
    }
    for (;;) {
      if (pending.rfind("\"?", 0) == 0) {
        pending.erase(0, 2);
        if (++polls % 100 == 0) Log(std::to_string(polls) + " polls");
        if (everyPoll) Log("poll " + std::to_string(polls));
        if (!stallDone && unit.onAt != kOff && now >= unit.onAt + 6000 + stallAfterGo) {
          stallDone = true;
          long long pid = std::atoll(stallPid);
          if (*stallPid == '/') {
            if (FILE* f = std::fopen(stallPid, "r")) {
              if (std::fscanf(f, "%lld", &pid) != 1) pid = 0;
              std::fclose(f);
            }
          }
          stallOf = static_cast<pid_t>(pid);
          if (stallOf > 0 && ::kill(stallOf, SIGSTOP) == 0) {
            gStopped = stallOf;
            continueAt = now + stallMs;
            Log("program stopped " + std::to_string(now - unit.onAt - 6000) +
                " ms after lights-out");
          }
        }
        if (answerLate.high > 0) {
          answersDue.push_back(now + answerLate.Draw());
        } else if (answerMs > 0) {
          answersDue.push_back(now + answerMs);
        } else {
          Send(unit.Answer(now));
          answered = true;
        }
        continue;
      }
      if (pending.rfind("\"J", 0) == 0) {
        if (pending.size() < 8) break;
        Log("command " + pending.substr(0, 8));
        pending.erase(0, 8);
        Send("J");
        continue;
      }
      if (pending.size() == 1 && pending[0] == '"') break;
      // Anything else (the rest of a command, another device's probe) up to the next message.
      const size_t next = pending.find('"', 1);
      if (next == std::string::npos) {
        pending.clear();
        break;
      }
      pending.erase(0, next);
    }
  }
  if (gStopped > 0) ::kill(gStopped, SIGCONT);
  return 0;
}
