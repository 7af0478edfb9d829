#pragma once
// The judge of the USB box's contacts: which of a contact's frames are crossings, which
// crossings count timed, and which contact is stuck. The rules, once:
//  1. A frame was sent between `from` (its reader last found the line empty) and `at` (the
//     reader stamped it as it came in). Its crossing is `at`. It is timed where the two lie
//     within kBound and it did not wait in the port for the port to open; otherwise the lap it
//     ends and the lap it starts count untimed (a frame within a dead time after it is its
//     bounce and leaves the lap after untimed as well). When the program handles the frame
//     plays no part: the reader is not held up by a busy main thread.
//  2. A contact's frames (by number and contact kind) make a run until the contact has surely
//     been quiet half a second: the reader heard the line empty, or read a frame sent no earlier
//     than, half a second after the run's last frame came in.
//  3. A run's first frame is a crossing, and so is a frame surely sent a burst gap (half the
//     dead time, 10 to 100 ms) after the run's frame before it; closer ones are its bounces.
//  4. A run that surely lasts half a second is a stuck contact, however slowly it repeats: it
//     counts nothing more, and is named until its run ends. Its run's crossings (the lap it
//     ended, those its repeats made) count untimed, and so does the lap it left open.
//  5. A stall is no repeat of a contact. Frames read together after the reader was held up
//     (`from` more than kBound before `at`) may have been sent any time in between, and are
//     judged once their reading is in. The box sends a frame per crossing: a contact's frames
//     there are crossings as long as they fit a dead time apart between its last frame before
//     and the reading (they end its run and begin a new one, and count untimed). More than fit
//     repeat (a chattering or stuck contact): they go on its run, which neither the stall's
//     quiet ends nor its length makes stuck, or begin one at their first frame. A stuck
//     contact's frames go on its run.
//  6. A crossing read late is placed as late as it may have come: at its reading, several a
//     dead time apart before it, so that a lane's total is never short. They wait for the
//     car's next crossing or a dead time: a crossing read within a dead time of them moves them
//     back to lie a dead time before it (never before they may have come), so that no crossing
//     the box sent falls into the dead time of one whose time was never known.
//  7. Crossings go to the race in the order they came in. Before the race runs, a run's first
//     frame goes at once when nothing waits (a false start is told as it happens), and a stuck
//     contact's crossings count nothing (no false start, no start of a training). In the race
//     a crossing goes at once as provisional, and its run's verdict follows: it stands, or
//     its run turned out a stuck contact and the lap it ended counts untimed.
//  8. The race's edges (a time race's end, a pause, a stop) settle the crossings before them
//     now: those whose run is not judged yet count untimed.
//  9. The box away: crossings not judged yet count untimed, each number's next lap counts
//     untimed, a stuck contact stays stuck until the box is back and it has been quiet half a
//     second, and every other run ends.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "core/clock.h"
#include "core/lanelimit.h"

// When a frame may have been sent (rule 1).
struct UsbFrameTime {
  Ticks from = 0;
  Ticks at = 0;
  bool waited = false;  // it waited in the port's buffer for the port to open
};

class UsbContactJudge {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    // A crossing for the race. provisional: its run's verdict follows through Settled.
    virtual void Crossing(int n, int16_t contact, Ticks at, bool timed, bool provisional) = 0;
    // A provisional crossing's verdict: it stands as it went, or (stands false) its lap counts
    // untimed after all.
    virtual void Settled(int n, int16_t contact, Ticks at, bool stands) = 0;
    // Rule 4: the contact was found stuck.
    virtual void Stuck(int n, int16_t contact, Ticks at) = 0;
    // A stuck contact has been quiet: it counts again.
    virtual void Freed() = 0;
  };

  static constexpr Ticks kBound = 20 * kTicksPerMs;
  static constexpr Ticks kQuiet = 500 * kTicksPerMs;
  static constexpr Ticks kStuckAfter = 500 * kTicksPerMs;
  static constexpr int kContactKinds = 10;  // the frame's digit
  static constexpr Ticks kLongAgo = -(Ticks{1} << 62);

  void SetSink(Sink* sink) { sink_ = sink; }
  // A frame of number n (1..8) and contact kind (0..9). racing: the race runs (released, no
  // pause); deadTime: no lap is shorter.
  void Frame(int n, int16_t contact, const UsbFrameTime& t, bool racing, Ticks deadTime);
  // The frames of the reading handed in last are all in (rule 5).
  void ReadingDone();
  // Everything the box sent before upTo has been handed in (rule 2).
  void Heard(Ticks upTo);
  // Rule 8: the crossings that came in before `before`.
  void SettleBefore(Ticks before = kFarAhead);
  // Crossings that came in before tEnd still wait for their verdict.
  bool HoldsBefore(Ticks tEnd) const;
  // Rule 9.
  void BoxAway();
  // A run goes on or a crossing waits for its verdict: Heard is wanted.
  bool Watching() const;
  bool IsStuck(int n, int16_t contact) const;
  void Reset();

 private:
  static constexpr Ticks kFarAhead = Ticks{1} << 62;
  enum class Verdict { Open, Crossing, Stuck };
  struct Contact {
    bool open = false;  // its run goes on: not yet surely quiet half a second
    bool stuck = false;
    Ticks first = 0;  // the run's first frame came in
    Ticks last = 0;   // its latest came in (kFarAhead: the box is away)
    uint64_t run = 0;
    // The reading its last frame came with.
    Ticks readFrom = kLongAgo;
    Ticks readAt = kLongAgo;
    // Rule 5: frames of a reading after a stall, judged once it is in.
    int lateFrames = 0;
    Ticks lateAt = 0;
    Ticks lateFrom = 0;
    int lateN = 0;
    int16_t lateContact = 0;
    bool lateRacing = false;
    Ticks lateDeadTime = 0;
  };
  struct Held {
    int n;
    int16_t contact;
    Ticks at;
    bool timed;
    bool racing;  // the race ran when it came in
    bool sent;    // it went to the race already, provisional
    uint64_t run;
    Verdict verdict;
    Ticks earliest;   // it may have come this early (rule 1)
    bool placing;     // rule 6: it waits for the car's next crossing or a dead time
    Ticks deadTime;
  };

  Contact& At(int n, int16_t contact);
  const Contact& At(int n, int16_t contact) const;
  void StartRun(Contact& c, Ticks at);
  // The run is over: its crossings stand, or are a stuck contact's. True when it was stuck.
  bool EndRun(Contact& c);
  void Judge(const Contact& c, Verdict verdict);
  void Stick(int n, int16_t contact, Contact& c, Ticks at);
  // Rule 1 for a crossing, and where it goes.
  void Crossed(int n, int16_t contact, Contact& c, Ticks at, bool bounded, bool runFirst,
               bool racing, Ticks deadTime, Ticks earliest);
  // Rule 6: number n's crossings read late take their places; next: its crossing read in time
  // (none: they stay where they are).
  void Place(int n, std::optional<Ticks> next);
  // Rule 5 for the reading that is in.
  void JudgeLateFrames();
  // Hands on what may go, in order (forced: also what is not judged, before `before`).
  void HandOn(bool forced = false, Ticks before = kFarAhead);

  Sink* sink_ = nullptr;
  std::array<Contact, (kMaxLanes + 1) * kContactKinds> contacts_{};
  uint64_t runs_ = 0;
  bool lateFrames_ = false;  // a contact holds frames of a reading after a stall, this one:
  Ticks lateFrom_ = 0;
  Ticks lateAt_ = 0;
  std::deque<Held> held_;
  // By number: its next lap starts at a crossing without a time of its own, which came in at
  // untimedFrom_ (rule 1).
  std::array<bool, kMaxLanes + 1> lapUntimed_{};
  std::array<Ticks, kMaxLanes + 1> untimedFrom_{};
};
