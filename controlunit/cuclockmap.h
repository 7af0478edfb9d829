#pragma once
// The control unit's clock mapped onto the program's. The rules, once:
//  1. A crossing's time here is its stamp plus the offset. The offset is the smallest delay
//     (read minus stamp) seen so far: no frame arrives before its crossing. It is bounded
//     below by the floor: a crossing came after the poll that the status frame before it
//     answered (the unit sends a status frame only while it holds no crossing).
//  2. When a quicker frame lowers the offset, each car's crossings before move along at its
//     next one, so its laps stay differences of its stamps and all cars lie on one mapping.
//  3. A frame that fits no bound (ahead of its arrival, far behind the stamps before, or
//     outside the offset's bounds) moves nothing on its own: a second frame in order after it
//     confirms it. Then it either came sooner (the offset mends) or shows another clock (a
//     restarted or swapped unit): a lap across two clocks has no stamp difference.
//  4. After being away (a lost line, a gap in hearing) what the unit held has its hold in its
//     delay: those crossings wait until a fresh frame after the first status frame sets the
//     offset, or at most a while, and then go out in order. Back on a new line with a settled
//     mapping, the clock itself is in doubt until a fresh frame tells which one it is. A frame
//     a stalled machine reads long after its poll was sent as that poll was answered: a status
//     frame tells that the unit held nothing then, not when it was read, and what comes after
//     it was heard across a gap.
//  5. Then the offset is only as close as the polls around the first fresh crossings: a
//     crossing lies between the poll the status frame before it answered and the read of its
//     own frame. Until one frame pins it within a few answers' time (its crossing taken
//     halfway between the two), the unit is polled as fast as it answers: a time race's end
//     may come before the next poll.
//  6. Loose is also a mapping whose bounds still lie far apart (a starved machine read its
//     first frames late). A crossing that fixes a car's mapping (its first lap, its first on
//     another clock: the race tells which) waits while the mapping is loose, the car's later
//     ones behind it, since a later frame may still lower the offset and the car keeps the
//     mapping of that crossing: until the mapping is tight or pinned, a fresh frame polled as
//     usual leaves it loose, or a while has passed. Unpinned on a line whose answers can pin it,
//     only the pin will do (a loaded machine reads fresh frames late). They go out on the
//     mapping as it stands.
//  7. A time race ends on the unit's clock: its release plus the race time. Which side of the
//     end a crossing lies on follows the mapping as it stands when it goes out (MappedNow), while
//     its car's laps stay on the mapping its first lap was timed on.
//  8. A poll whose answer has not come within the slowest a unit answers, while the machine
//     polled on and heard the unit promptly, was lost on the line: it is given up, so later
//     frames pair with their own polls and the polls are all answered again. Only on a line
//     that has answered within that while, or whose oldest open poll has stayed older than it
//     at every frame heard promptly for kCuBehindAWhile (polls written before a unit switched
//     on late listened, or lost before any answer paired: every answer would look a poll late).
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "core/clock.h"
#include "core/lanelimit.h"

// A frame read within this of the one before was heard as the unit sent it (it answers every
// poll); a longer gap in hearing may hide what the unit did.
constexpr Ticks kCuPromptly = 250 * kTicksPerMs;

// The slowest a unit answers a poll (16 characters at 19 200 baud take about 8 ms): an answer
// not read by then, while the program polled on, is lost.
constexpr Ticks kCuSlowestAnswer = 90 * kTicksPerMs;

// Answers that all look later than that for this long are paired with polls nobody answered
// (a unit slow to answer only does so for a moment after it is plugged in).
constexpr Ticks kCuBehindAWhile = 2 * kTicksPerSecond;

// One crossing as it goes out to the race: its time on the program's clock, whether its lap
// from the car's crossing before is a difference of stamps on one clock, and how far the
// mapping moved since that crossing (its lap's start and last contact move along).
struct CuCrossing {
  int car = 0;
  int64_t stamp = 0;
  bool crossed = false;
  Ticks at = 0;
  bool timed = true;
  Ticks shift = 0;
  // Which of the unit's clocks stamped it (each restart is a new one).
  int clock = 0;
};

class CuClockMap {
 public:
  // Where the crossings go, and what the map needs to know of the race.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void Count(const CuCrossing& crossing) = 0;
    // Held crossings before this time are from before the race here (a lap counter's free
    // driving); the least Ticks when none is.
    virtual Ticks CountHeldFrom() = 0;
    // The unit may tell by a status frame that it holds nothing (a Control Unit, or a unit whose
    // light has not been heard yet).
    virtual bool MaySendStatusFrames() = 0;
    // Rule 6: counted now, the crossing would fix its car's mapping (its first lap, or its first
    // crossing on another clock, in a race running here).
    virtual bool FixesMapping(const CuCrossing& crossing) = 0;
    // A race runs here: crossings may wait for the mapping.
    virtual bool RaceRunning() = 0;
    // The latest the unit's release may lie by what its light showed (none: the greatest Ticks).
    virtual Ticks LatestRelease() { return std::numeric_limits<Ticks>::max(); }
  };
  explicit CuClockMap(Sink& sink) : sink_(sink) { lastStamp_.fill(-1); }

  // Back to the start state: the clock unknown, nothing held, nothing heard.
  void Reset();

  // Polls and answers. The unit answers every poll with one frame, in order, never before it
  // read the poll.
  void PollWritten(Ticks at) { pollsOpen_.push_back(at); }
  // The frame read at `readAt` answers the oldest poll still open (-1: not known) whose answer
  // can still come.
  Ticks TakeAnsweredPoll(Ticks readAt = -1);
  Ticks polledAt() const { return polledAt_; }
  size_t pollsOpen() const { return pollsOpen_.size(); }
  void SetPolledAt(Ticks at) { polledAt_ = at; }

  // Hearing: a sound frame read at `now`.
  void FrameRead(Ticks now);
  Ticks prevFrameAt() const { return prevFrameAt_; }
  // When the unit sent the frame being evaluated, and the one before: as read, or at its poll
  // (plus the quickest answer) when a stalled machine read it long after that: the unit
  // answers at once, and that frame tells what it showed then.
  Ticks sentAt() const { return lastSentAt_; }
  Ticks prevSentAt() const { return prevSentAt_; }
  // The poll that the frame before answered (-1: not known): that frame was sent after it.
  Ticks prevPolledAt() const { return prevPolledAt_; }
  Ticks heardLateAt() const { return heardLateAt_; }
  // The quickest answer heard (read minus poll; -1: none yet).
  Ticks quickestAnswer() const {
    return quickestAnswer_ == std::numeric_limits<Ticks>::max() ? -1 : quickestAnswer_;
  }
  // A status frame read at `now` (after it was evaluated): the unit held nothing when it sent
  // it, at `saidAt` (SaidAt, taken as it was read: frames read while it was evaluated come
  // between). One that shows a gap in hearing answered the poll before the gap and ends no
  // being away.
  Ticks SaidAt(Ticks now) const;
  void StatusRead(Ticks now, Ticks saidAt, bool staleAfterGap);
  Ticks lastStatusAt() const { return lastStatusAt_; }

  // The unit away since `from` (the last frame heard before): what comes next may be held.
  void MarkAway(Ticks from);
  bool away() const { return away_; }
  Ticks awayFrom() const { return awayFrom_; }
  // A new line: the polls before went with it; with a settled mapping the clock is in doubt.
  void NewConnection(bool statusFrames);
  // Away, on a new line or on another clock since a crossing last pinned the offset (rule 5).
  bool Unpinned() const { return unpinned_; }
  // Rule 6: unpinned, or the offset may still fall by more than `margin`. Only with the polls
  // known: without them nothing tells a bound.
  bool Loose(Ticks margin) const {
    return clock_.known && statusPolledAt_ >= 0 &&
           (unpinned_ || (clock_.floor != std::numeric_limits<Ticks>::min() &&
                          clock_.offset - clock_.floor > margin));
  }
  // The crossing's time on the mapping as it stands now (the closest the frames told so far),
  // whatever its car's laps keep; false when it was stamped on another clock.
  bool MappedNow(const CuCrossing& crossing, Ticks& at) const {
    if (!clock_.known || crossing.clock != clock_.clock) return false;
    at = crossing.stamp * kTicksPerMs + clock_.offset;
    return true;
  }
  // The car's crossings are mapped from here on the offset as it stands; false (nothing
  // changed) when its last crossing was on another clock. `offset` is the offset now.
  bool Rebase(int car, Ticks& offset);
  // Crossings wait for the mapping (rule 6); they go out when it is tight or pinned, when a
  // fresh frame polled as usual leaves it loose (unpinned on a line that can pin it: not), after
  // a while heard promptly (not while the unit drains what it held over a gap in hearing), at
  // most after a longer one, or when no race runs here any more. `now`: the frame being read,
  // or the poll timer's call.
  bool Waiting() const { return !waiting_.empty(); }
  void LetWaitingGo(Ticks now) { LetWaitingGo(now, false); }
  // The race stops: what was read goes out now, held or waiting, on the mapping as it stands.
  void LetAllGo(Ticks now);

  // Lap frames.
  bool known() const { return clock_.known; }
  // The stamp nearest the last one among the readings of the unit's 32-bit ms clock.
  int64_t Unwrapped(int64_t raw) const;
  // The unit repeats a frame on several polls: the car's last stamp, or the frame that waits.
  bool Repeats(int car, int64_t stamp) const;
  int64_t lastStampOf(int car) const { return lastStamp_[static_cast<size_t>(car)]; }
  // What a frame with this stamp read at `now` tells of the mapping's bounds: how long it can
  // have been held, and the least offset its crossing allows. Taken before the frame is offered
  // (a release it causes may let later frames in).
  struct Bounds {
    Ticks hold = 0;
    Ticks floor = 0;
  };
  Bounds BoundsOf(int64_t stamp, Ticks now) const;
  enum class Verdict { Noise, Waits, Taken };
  // A lap frame read at `arrival`: noise, waiting for a second frame, or taken (then Take it).
  Verdict Offer(int car, int64_t stamp, bool crossed, Ticks arrival, Bounds bounds);
  // A taken crossing goes out, or waits while the mapping is provisional (or loose: rule 6).
  void Take(int car, int64_t stamp, bool crossed);

  // Held crossings.
  // Goes out when a fresh frame has not come for a while, or the hold lasted too long (not
  // before a race is under way when nothing is racing yet).
  void FlushIfDue(Ticks now, bool noRaceYet);
  // The held crossings go out in order, on the mapping as it stands.
  void Flush();
  // A status frame read at `statusAt` right after a frame that came sooner: it was the last of
  // a backlog, not noise.
  void TakeTheLastOfABacklog(Ticks statusAt);
  bool HeldACrossing() const;
  bool HoldsCrossings() const { return provisional_ && HeldACrossing(); }
  // A crossing off the mapping waits for a frame after it to tell another clock from noise.
  bool CrossingOnTrial() const { return clock_.jumpPending && clock_.jumpCrossed; }

 private:
  struct UnitClock {
    bool known = false;
    int64_t lastStamp = 0;
    Ticks offset = 0;  // program clock minus unit clock
    int clock = 0;     // counts the unit's clocks: each restart is a new one
    // How long the frame that gave the offset can have been held at most: no longer than since
    // the status frame before it. A stamp further ahead of its arrival than that is no crossing.
    Ticks hold = 0;
    Ticks floor = std::numeric_limits<Ticks>::min();
    // The frame that does not fit, waiting for a second one.
    bool jumpPending = false;
    int jumpCar = 0;
    int64_t jumpStamp = 0;
    Ticks jumpOffset = 0;
    Ticks jumpHold = 0;
    Ticks jumpFloor = std::numeric_limits<Ticks>::min();
    bool jumpCrossed = false;
  };
  // Each car's mapping: the clock of its first crossing on it and the offset its crossings so
  // far were mapped with.
  struct CarClock {
    int clock = -1;
    Ticks offset = 0;
  };
  struct HeldCrossing {
    int car;
    int64_t stamp;
    bool crossed;
  };
  // Caps the mapping of crossings held since it was first told by what the first laps allow.
  void LatestByTheFirstLaps(const std::vector<HeldCrossing>& held);

  void TakeCrossing(int car, int64_t stamp, bool crossed);
  void LetWaitingGo(Ticks now, bool atOnce);
  void Count(int car, int64_t stamp, bool crossed);
  void Out(CuCrossing crossing);
  bool CarWaits(int car) const;
  void Provisional();
  bool CameSooner(int64_t stamp, Ticks offset) const;
  bool OtherClock(Ticks offset, Ticks floor) const;
  bool ConfirmsAnotherClock(int64_t stamp) const;
  bool Pins(Ticks offset, Ticks floor) const;
  Ticks Told(Ticks offset, Ticks floor) const;
  void SettleTheBacklogBefore(int64_t stamp);

  Sink& sink_;
  UnitClock clock_;
  std::array<CarClock, kMaxLanes + 1> carClock_{};
  // The last stamp of each car (-1: none).
  std::array<int64_t, kMaxLanes + 1> lastStamp_{};

  // When each poll written on this line and not yet answered was written, oldest first.
  std::deque<Ticks> pollsOpen_;
  Ticks polledAt_ = -1;        // the poll of the frame being evaluated
  // The quickest answer on this line (read minus poll).
  Ticks quickestOnLine_ = std::numeric_limits<Ticks>::max();
  // Since when every frame heard promptly found the oldest open poll older than the slowest
  // answer, with a later one open (-1: the last did not).
  Ticks behindSince_ = -1;
  Ticks statusPolledAt_ = -1;  // the poll that the last status frame answered
  // No lap frame taken since the line was connected again: a stamp far ahead of its arrival
  // waits for a second frame (another unit) in place of being dropped.
  bool firstOnConnection_ = false;

  bool away_ = false;
  Ticks awayFrom_ = 0;      // the last frame heard before
  Ticks lastFrameAt_ = 0;
  Ticks prevFrameAt_ = 0;
  Ticks lastSentAt_ = 0;
  Ticks prevSentAt_ = 0;
  Ticks lastPolledAt_ = -1;
  Ticks prevPolledAt_ = -1;
  Ticks heardLateAt_ = -1;  // the last frame read after a gap in hearing
  Ticks freshSince_ = 0;    // the first status frame after being away
  Ticks lastStatusAt_ = 0;  // the last status frame: the unit held no crossing then

  bool provisional_ = false;
  Ticks provisionalSince_ = 0;
  std::vector<HeldCrossing> held_;
  // The held crossings are the first the clock was mapped by, and no fresh frame told it since:
  // their least hold only bounds the mapping from above.
  bool heldUntold_ = false;
  // Back on a new line with a settled mapping: held crossings wait for a fresh frame to tell
  // the clock, however long (up to the hold's while).
  bool clockInDoubt_ = false;
  bool holdLong_ = false;
  bool unpinned_ = false;

  // Rule 6: crossings waiting for the mapping, in the order they came, each with the clock it
  // was stamped on; since when the first waits; the last frame read after a gap in hearing;
  // whether a fresh frame polled as usual came since the first began to wait, and whether the
  // frame offered last was one.
  struct WaitingCrossing {
    CuCrossing crossing;
    int clock;
  };
  std::vector<WaitingCrossing> waiting_;
  Ticks waitingSince_ = 0;
  Ticks gapHeardAt_ = -1;
  bool freshWhileWaiting_ = false;
  bool offeredFresh_ = false;
  // The quickest answer heard since the start (read minus poll): whether the line can pin the
  // mapping at all. Kept across lines: the unit or its cable may be swapped, the machine not.
  Ticks quickestAnswer_ = std::numeric_limits<Ticks>::max();
};
