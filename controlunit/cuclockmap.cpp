#include "controlunit/cuclockmap.h"

#include <QString>
#include <algorithm>

#include "core/debuglines.h"

namespace {

// Frames of two cars may come a little out of order; a longer step back is a reset unit.
constexpr int64_t kStampStepBackMs = 1000;
// A crossing cannot lie ahead of its arrival by more than this: the unit's clock jumped.
constexpr Ticks kStampAhead = 1000 * kTicksPerMs;
// Stamps in order that turn out this much sooner than the offset said came after a held
// frame; beyond it the clock itself jumped.
constexpr Ticks kHeldAtMost = 300 * kTicksPerSecond;
// Stamps are whole ms.
constexpr Ticks kStampSlack = 20 * kTicksPerMs;
// Held crossings wait this long for a fresh frame after the first status frame, and this long
// at most from the first one held.
constexpr Ticks kFreshWait = 3 * kTicksPerSecond;
constexpr Ticks kHoldAtMost = 10 * kTicksPerSecond;
constexpr Ticks kNone = std::numeric_limits<Ticks>::min();
// A crossing read this soon after the poll the status frame before it answered pins the offset:
// a poll and two answers of 8 ms, and the machine's own delay.
constexpr Ticks kPinned = 40 * kTicksPerMs;

// Rule 6: a mapping whose offset may still fall further than this is loose.
constexpr Ticks kLooseAtMost = 60 * kTicksPerMs;
// Frames heard promptly this long that leave it loose will not pin it: the crossings go out on
// the mapping as it stands. A starved machine reads its frames late: its next prompt ones may,
// so they wait for it as long as the unit may hold crossings.
constexpr Ticks kWaitHeardPromptly = 2 * kTicksPerSecond;
constexpr Ticks kWaitAtMost = 10 * kTicksPerSecond;
// A lap frame read this soon after the poll of the status frame before it was polled as usual
// (a poll period of 100 ms and a half).
constexpr Ticks kFreshWithin = 150 * kTicksPerMs;

Ticks UnitTicks(int64_t stamp) { return stamp * kTicksPerMs; }

// The stamp fits a mapping whose offset is `offset` and whose last stamp was `last`.
bool Fits(int64_t stamp, Ticks offset, int64_t last, Ticks arrival) {
  return stamp >= last - kStampStepBackMs && UnitTicks(stamp) + offset <= arrival + kStampAhead;
}

}  // namespace

void CuClockMap::Reset() {
  clock_ = UnitClock();
  carClock_.fill(CarClock());
  lastStamp_.fill(-1);
  pollsOpen_.clear();
  polledAt_ = -1;
  statusPolledAt_ = -1;
  firstOnConnection_ = false;
  away_ = false;
  awayFrom_ = 0;
  lastFrameAt_ = 0;
  prevFrameAt_ = 0;
  lastSentAt_ = 0;
  prevSentAt_ = 0;
  lastPolledAt_ = -1;
  prevPolledAt_ = -1;
  quickestOnLine_ = std::numeric_limits<Ticks>::max();
  behindSince_ = -1;
  heldUntold_ = false;
  heardLateAt_ = -1;
  freshSince_ = 0;
  lastStatusAt_ = 0;
  provisional_ = false;
  provisionalSince_ = 0;
  held_.clear();
  clockInDoubt_ = false;
  holdLong_ = false;
  unpinned_ = false;
  waiting_.clear();
  waitingSince_ = 0;
  gapHeardAt_ = -1;
  freshWhileWaiting_ = false;
  offeredFresh_ = false;
  quickestAnswer_ = std::numeric_limits<Ticks>::max();
}

Ticks CuClockMap::TakeAnsweredPoll(Ticks readAt) {
  // An answer not read within the slowest a unit gives, while the machine polled on (the next
  // poll written a period later, before this read), was lost on the line: this frame answers a
  // later poll. Kept, every later frame would pair with the poll before its own, and the polls
  // would never all be answered.
  // Only on a line that has answered within that while (one slow to answer, just plugged back,
  // loses nothing), and for a frame heard promptly after the one before: after a gap in hearing
  // the answers to the polls written meanwhile may all still come.
  const bool heardPromptly = lastFrameAt_ > 0 && readAt - lastFrameAt_ <= kCuPromptly;
  const bool behind = heardPromptly && readAt >= 0 && pollsOpen_.size() >= 2 &&
                      readAt - pollsOpen_[0] > kCuSlowestAnswer;
  if (!behind)
    behindSince_ = -1;
  else if (behindSince_ < 0)
    behindSince_ = readAt;
  const bool answersQuickly = quickestOnLine_ <= kCuSlowestAnswer ||
                              (behindSince_ >= 0 && readAt - behindSince_ >= kCuBehindAWhile);
  const bool prompt = answersQuickly && heardPromptly;
  // (Read much sooner after the later poll than the line has answered, it is the earlier
  // poll's answer read late by a starved machine.)
  const auto mayAnswer = [this, readAt](Ticks poll) {
    return quickestOnLine_ > kCuSlowestAnswer || readAt - poll >= quickestOnLine_ / 2;
  };
  while (prompt && readAt >= 0 && pollsOpen_.size() >= 2 && pollsOpen_[1] <= readAt &&
         mayAnswer(pollsOpen_[1]) &&
         pollsOpen_[1] - pollsOpen_[0] <= kCuPromptly &&
         readAt - pollsOpen_[0] > kCuSlowestAnswer)
    pollsOpen_.pop_front();
  // A poll left unanswered otherwise only makes the bound earlier, which is safe.
  polledAt_ = -1;
  if (!pollsOpen_.empty()) {
    polledAt_ = pollsOpen_.front();
    pollsOpen_.pop_front();
  }
  if (readAt >= 0 && polledAt_ >= 0)
    quickestOnLine_ = std::min(quickestOnLine_, readAt - polledAt_);
  return polledAt_;
}

void CuClockMap::FrameRead(Ticks now) {
  prevFrameAt_ = lastFrameAt_;
  lastFrameAt_ = now;
  prevPolledAt_ = lastPolledAt_;
  lastPolledAt_ = polledAt_;
  if (prevFrameAt_ > 0 && now - prevFrameAt_ > kCuPromptly) gapHeardAt_ = now;
  prevSentAt_ = lastSentAt_;
  lastSentAt_ = now;
  // The first frame read after a pause in reading, long after its poll, the last poll written
  // before a pause in polling: a stalled machine. (Polls written in a row and left open while
  // frames were read answered nothing, the unit off or unplugged: the frames answer later ones.)
  const bool firstAfterAPause = prevFrameAt_ <= 0 || now - prevFrameAt_ > kCuPromptly;
  const bool lastBeforeAPause = pollsOpen_.empty() || pollsOpen_.front() - polledAt_ > kCuPromptly;
  if (firstAfterAPause && lastBeforeAPause && polledAt_ >= 0 && now - polledAt_ > kCuPromptly)
    lastSentAt_ = std::min(now, polledAt_ + std::max<Ticks>(quickestAnswer(), 0));
  // Whatever poll it is paired with, a frame read long after the last poll written answered a
  // poll no later than that one, within the slowest answer (answers paired with earlier polls,
  // a unit switched on after the first poll, hide that it is stale).
  const Ticks lastPolled = pollsOpen_.empty() ? polledAt_ : pollsOpen_.back();
  if (firstAfterAPause && lastPolled >= 0 && now - lastPolled > kCuPromptly)
    lastSentAt_ = std::min(lastSentAt_, lastPolled + kCuSlowestAnswer);
  if (polledAt_ >= 0) quickestAnswer_ = std::min(quickestAnswer_, now - polledAt_);
  // Long after the frame before, long after the poll it answered (a stalled machine reads that
  // answer only as it runs again), or on a line new since.
  if (away_ || (prevFrameAt_ > 0 && now - prevFrameAt_ > kCuPromptly) ||
      (polledAt_ >= 0 && now - polledAt_ > kCuPromptly))
    heardLateAt_ = now;
}

Ticks CuClockMap::SaidAt(Ticks now) const {
  // One read after a gap in hearing may have been sent as the gap began: the crossings held
  // after it were held since then. One read long after its poll was sent as that poll was
  // answered.
  return std::min(prevFrameAt_ > 0 && now - prevFrameAt_ > kCuPromptly ? prevFrameAt_ : now,
                  lastSentAt_);
}

void CuClockMap::StatusRead(Ticks now, Ticks saidAt, bool staleAfterGap) {
  lastStatusAt_ = saidAt;
  statusPolledAt_ = polledAt_;
  if (away_ && !staleAfterGap) {
    away_ = false;
    freshSince_ = now;
  }
}

void CuClockMap::MarkAway(Ticks from) {
  if (away_) return;
  away_ = true;
  awayFrom_ = from;
  if (clock_.known) unpinned_ = true;
}

void CuClockMap::NewConnection(bool statusFrames) {
  // The bound of the last status frame holds for any crossing reported after it, whichever
  // unit sends it.
  pollsOpen_.clear();
  quickestOnLine_ = std::numeric_limits<Ticks>::max();
  behindSince_ = -1;
  lastPolledAt_ = -1;
  firstOnConnection_ = true;
  clock_.jumpPending = false;
  MarkAway(lastFrameAt_);
  if (clock_.known) unpinned_ = true;
  // What it held comes before its first status frame: on the old clock, or on a new one.
  if (clock_.known && !provisional_ && statusFrames) {
    clockInDoubt_ = true;
    holdLong_ = true;
  }
}

void CuClockMap::Provisional() {
  if (provisional_ || !away_) return;
  if (!sink_.MaySendStatusFrames()) return;
  provisional_ = true;
  provisionalSince_ = CurrentTimeBackend().now();
}

int64_t CuClockMap::Unwrapped(int64_t raw) const {
  if (!clock_.known || raw < 0) return raw;
  const auto step = static_cast<int32_t>(static_cast<uint32_t>(raw) -
                                         static_cast<uint32_t>(clock_.lastStamp));
  const int64_t stamp = clock_.lastStamp + step;
  return stamp < 0 ? raw : stamp;
}

bool CuClockMap::Repeats(int car, int64_t stamp) const {
  return lastStamp_[static_cast<size_t>(car)] == stamp ||
         (clock_.jumpPending && clock_.jumpCar == car && clock_.jumpStamp == stamp);
}

CuClockMap::Bounds CuClockMap::BoundsOf(int64_t stamp, Ticks now) const {
  return {lastStatusAt_ > 0 ? now - lastStatusAt_ : kHeldAtMost,
          statusPolledAt_ >= 0 ? statusPolledAt_ - UnitTicks(stamp) : kNone};
}

// A frame in order after the stamps before that came sooner than the offset says: the frames
// that set it were held longer (a backlog the unit drains at a slow machine's polls).
bool CuClockMap::CameSooner(int64_t stamp, Ticks offset) const {
  return stamp >= clock_.lastStamp - kStampStepBackMs && offset < clock_.offset;
}

// A frame with this offset (its most) and floor (its least) came sooner than the mapped
// crossings can have come, or its crossing would lie before the unit last held nothing.
bool CuClockMap::OtherClock(Ticks offset, Ticks floor) const {
  return (clock_.floor != kNone && offset < clock_.floor - kStampSlack) ||
         (floor != kNone && floor > clock_.offset + kStampSlack);
}

// Back on a new line, a frame in order after one that no offset of the old clock allowed
// confirms that one, though it agrees with the old clock as well: a clock set back less than
// the crossing's hold leaves only the crossings made soon after the unit last held nothing
// outside the old clock's bounds.
bool CuClockMap::ConfirmsAnotherClock(int64_t stamp) const {
  return clockInDoubt_ && clock_.jumpPending && OtherClock(clock_.jumpOffset, clock_.jumpFloor) &&
         stamp >= clock_.jumpStamp - kStampStepBackMs;
}

// A fresh frame read soon after the unit last held nothing, while the mapping is loose: its
// crossing lies between the two (rule 5).
bool CuClockMap::Pins(Ticks offset, Ticks floor) const {
  return unpinned_ && !away_ && floor != kNone && offset >= floor && offset - floor <= kPinned;
}

// The offset a frame tells: the delay it showed, or halfway between its bounds when it pins the
// mapping (the read comes an answer's time after the unit sent it).
Ticks CuClockMap::Told(Ticks offset, Ticks floor) const {
  return Pins(offset, floor) ? floor + (offset - floor) / 2 : offset;
}

CuClockMap::Verdict CuClockMap::Offer(int car, int64_t stamp, bool crossed, Ticks arrival,
                                      Bounds bounds) {
  UnitClock& c = clock_;
  const Ticks offset = arrival - UnitTicks(stamp);
  const Ticks hold = bounds.hold;
  const Ticks floor = bounds.floor;
  offeredFresh_ = floor != kNone && offset - floor <= kFreshWithin;
  if (offeredFresh_) heldUntold_ = false;
  bool pinned = false;
  if (!c.known) {
    c.known = true;
    c.offset = offset;
    c.hold = hold;
    c.floor = floor;
    firstOnConnection_ = false;
    Provisional();
    heldUntold_ = provisional_ && !offeredFresh_;
  } else if (c.offset - offset > std::min(c.hold, kHeldAtMost) + kStampAhead &&
             !firstOnConnection_) {
    // Time has not passed for it: a frame garbled on the way with a right check character.
    return Verdict::Noise;
  } else if ((Fits(stamp, c.offset, c.lastStamp, arrival) ||
              (provisional_ && !clockInDoubt_ && stamp >= c.lastStamp - kStampStepBackMs)) &&
             !OtherClock(offset, floor) && !ConfirmsAnotherClock(stamp)) {
    // While the mapping is provisional every frame in order came sooner than the held ones
    // before it: it lowers the offset.
    c.jumpPending = false;
    // Behind its own car's last crossing: the frame contradicts the car's stamps.
    if (stamp < lastStamp_[static_cast<size_t>(car)]) return Verdict::Noise;
    // A frame that was held less than the ones before tells the offset better.
    const Ticks told = Told(offset, floor);
    if (told < c.offset) {
      c.offset = told < offset ? std::max(told, c.floor) : told;
      c.hold = hold;
    }
    pinned = Pins(offset, floor);
    c.floor = std::max(c.floor, floor);
    firstOnConnection_ = false;
  } else if (c.jumpPending &&
             (Fits(stamp, c.jumpOffset, c.jumpStamp, arrival) ||
              (away_ && stamp >= c.jumpStamp - kStampStepBackMs) ||
              (CameSooner(c.jumpStamp, c.jumpOffset) && CameSooner(stamp, offset) &&
               (car == c.jumpCar ? stamp > c.jumpStamp
                                 : stamp >= c.jumpStamp - kStampStepBackMs)))) {
    // Held frames come in a burst after being away: one in order after the waiting one
    // confirms it, however far its stamp lies ahead of that one's arrival. So does one that
    // came sooner as well, each held less than the one before while a backlog drains.
    // Two frames agree. Each takes the smaller delay it showed.
    c.jumpPending = false;
    const Ticks mended = std::min(c.jumpOffset, offset);
    const Ticks mendedFloor = std::max(c.jumpFloor, floor);
    const bool sooner = c.jumpStamp >= c.lastStamp - kStampStepBackMs && mended < c.offset &&
                        c.offset - mended <= kHeldAtMost && !OtherClock(mended, mendedFloor);
    // Within the burst after a new line, what came before the jump is of the old clock, and
    // what comes from it on waits for a fresh frame as long.
    const bool newClockInTheBurst = !sooner && clockInDoubt_ && away_;
    if (newClockInTheBurst) Flush();
    if (!sooner && clockInDoubt_ && !away_) SettleTheBacklogBefore(c.jumpStamp);
    if (!sooner) {
      // The unit's clock did jump: a new clock.
      ++c.clock;
      lastStamp_.fill(-1);
      unpinned_ = true;
    }
    const Ticks told = std::min(Told(c.jumpOffset, c.jumpFloor), Told(offset, floor));
    pinned = Pins(c.jumpOffset, c.jumpFloor) || Pins(offset, floor);
    c.hold = mended == offset ? hold : c.jumpHold;
    c.floor = sooner ? std::max(c.floor, mendedFloor) : mendedFloor;
    c.offset = told < mended ? std::max(told, c.floor) : mended;
    firstOnConnection_ = false;
    if (!sooner) Provisional();
    if (newClockInTheBurst) holdLong_ = provisional_;
    TakeCrossing(c.jumpCar, c.jumpStamp, c.jumpCrossed);
  } else {
    c.jumpPending = true;
    c.jumpCar = car;
    c.jumpStamp = stamp;
    c.jumpOffset = offset;
    c.jumpHold = hold;
    c.jumpFloor = floor;
    c.jumpCrossed = crossed;
    return Verdict::Waits;
  }
  if (pinned) unpinned_ = false;
  return Verdict::Taken;
}

void CuClockMap::Take(int car, int64_t stamp, bool crossed) {
  // A fresh frame polled as usual since crossings began to wait (not the one whose offer let
  // them out of the hold).
  if (!waiting_.empty() && waitingSince_ < lastFrameAt_ && !away_ && !HoldsCrossings() &&
      offeredFresh_)
    freshWhileWaiting_ = true;
  TakeCrossing(car, stamp, crossed);
}

void CuClockMap::TakeCrossing(int car, int64_t stamp, bool crossed) {
  // The while of a doubt runs from the first crossing held: the line may be back long before
  // the unit answers on it.
  if (clockInDoubt_ && away_) Provisional();
  if (provisional_ && away_) {
    lastStamp_[static_cast<size_t>(car)] = stamp;
    clock_.lastStamp = stamp;
    held_.push_back({car, stamp, crossed});
    return;
  }
  Flush();
  Count(car, stamp, crossed);
}

void CuClockMap::Count(int car, int64_t stamp, bool crossed) {
  lastStamp_[static_cast<size_t>(car)] = stamp;
  clock_.lastStamp = stamp;
  CarClock& own = carClock_[static_cast<size_t>(car)];
  CuCrossing out{car, stamp, crossed, 0, true, 0, clock_.clock};
  // The car's first crossing on a new clock: its lap from the old one has no stamp difference.
  if (own.clock != clock_.clock) {
    out.timed = own.clock < 0;
    own.clock = clock_.clock;
    own.offset = clock_.offset;
  } else if (own.offset != clock_.offset) {
    out.shift = clock_.offset - own.offset;
    own.offset = clock_.offset;
  }
  out.at = UnitTicks(stamp) + own.offset;
  Out(out);
}

bool CuClockMap::CarWaits(int car) const {
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [car](const WaitingCrossing& w) { return w.crossing.car == car; });
}

// What waits goes first, so the cars' crossings go out in the order the unit sent them; a
// crossing that fixes its car's mapping waits while it is loose, and the car's later ones behind.
void CuClockMap::Out(CuCrossing out) {
  const bool carWaited = CarWaits(out.car);
  LetWaitingGo(lastFrameAt_);
  // The car's waiting crossings went out on the mapping as it stands, and so does this one.
  if (carWaited && waiting_.empty()) out.shift = 0;
  if (!CarWaits(out.car) && !(sink_.FixesMapping(out) && Loose(kLooseAtMost))) {
    sink_.Count(out);
    return;
  }
  if (waiting_.empty()) {
    waitingSince_ = lastFrameAt_;
    freshWhileWaiting_ = false;
  }
  waiting_.push_back({out, clock_.clock});
  StampLine(QStringLiteral("lap car %1 stamp %2 waits").arg(out.car).arg(out.stamp),
            lastFrameAt_);
}

void CuClockMap::LetAllGo(Ticks now) {
  if (HoldsCrossings()) Flush();
  LetWaitingGo(now, true);
}

void CuClockMap::LetWaitingGo(Ticks now, bool atOnce) {
  if (waiting_.empty()) return;
  // Heard late, the unit's backlog drains until it sends a status frame: no frame before tells
  // its delay. After being away or on another clock only a fresh frame can pin it.
  const bool draining = lastStatusAt_ < gapHeardAt_;
  const Ticks prompt = std::max(waitingSince_, gapHeardAt_);
  // Unpinned on a line whose answers came quickly enough to pin it: a fresh frame read late
  // (a loaded machine) leaves the mapping as loose as its lateness, so only the pin will do.
  const bool waitForThePin = unpinned_ && quickestAnswer_ <= kPinned / 2;
  if (!atOnce && sink_.RaceRunning() && Loose(kLooseAtMost) && now - waitingSince_ < kWaitAtMost &&
      (draining || waitForThePin ||
       (!freshWhileWaiting_ && (unpinned_ || now - prompt < kWaitHeardPromptly))))
    return;
  const std::vector<WaitingCrossing> out = std::move(waiting_);
  waiting_.clear();
  std::array<bool, kMaxLanes + 1> rebased{};
  for (WaitingCrossing w : out) {
    CuCrossing& x = w.crossing;
    Ticks offset = 0;
    if (w.clock == clock_.clock && Rebase(x.car, offset)) {
      const Ticks at = UnitTicks(x.stamp) + offset;
      // The car's start crossing moves along with its first lap; its later ones are on the
      // mapping from here.
      bool& first = rebased[static_cast<size_t>(x.car)];
      x.shift = !first && x.timed ? at - x.at + x.shift : 0;
      first = true;
      x.at = at;
    }
    sink_.Count(x);
  }
}

bool CuClockMap::Rebase(int car, Ticks& offset) {
  CarClock& own = carClock_[static_cast<size_t>(car)];
  offset = clock_.offset;
  if (!clock_.known || own.clock != clock_.clock) return false;
  own.offset = clock_.offset;
  return true;
}

bool CuClockMap::HeldACrossing() const {
  return std::any_of(held_.begin(), held_.end(), [](const HeldCrossing& h) { return h.crossed; });
}

void CuClockMap::Flush() {
  clockInDoubt_ = false;
  holdLong_ = false;
  if (!provisional_) return;
  provisional_ = false;
  const std::vector<HeldCrossing> held = std::move(held_);
  held_.clear();
  if (heldUntold_) LatestByTheFirstLaps(held);
  heldUntold_ = false;
  const Ticks from = sink_.CountHeldFrom();
  for (const HeldCrossing& h : held) {
    if (UnitTicks(h.stamp) + clock_.offset < from) {
      lastStamp_[static_cast<size_t>(h.car)] = h.stamp;
      continue;
    }
    Count(h.car, h.stamp, h.crossed);
  }
}

void CuClockMap::LatestByTheFirstLaps(const std::vector<HeldCrossing>& held) {
  // Every crossing held over a stall, none read as it came (the race's last ones among them):
  // the least hold still maps them up to seconds late. Each car crossed first no later than a
  // lap of its own after the latest release its light allows (as the first laps settle the
  // release).
  const Ticks latest = sink_.LatestRelease();
  if (latest == std::numeric_limits<Ticks>::max()) return;
  std::array<int64_t, kMaxLanes + 1> first{}, second{};
  first.fill(-1);
  second.fill(-1);
  for (const HeldCrossing& h : held) {
    const auto car = static_cast<size_t>(h.car);
    if (!h.crossed || car >= first.size()) continue;
    if (first[car] < 0)
      first[car] = h.stamp;
    else if (second[car] < 0)
      second[car] = h.stamp;
  }
  Ticks cap = std::numeric_limits<Ticks>::max();
  for (size_t car = 0; car < first.size(); ++car)
    if (second[car] > first[car] && first[car] >= 0)
      cap = std::min(cap, latest + UnitTicks(second[car]) - 2 * UnitTicks(first[car]));
  if (cap >= clock_.offset) return;
  clock_.offset = clock_.floor != kNone ? std::max(cap, clock_.floor) : cap;
}

void CuClockMap::FlushIfDue(Ticks now, bool noRaceYet) {
  if (provisional_ && ((!away_ && !holdLong_ && now - freshSince_ > kFreshWait) ||
                       (now - provisionalSince_ > kHoldAtMost && !noRaceYet))) {
    Flush();
  }
}

// Fresh frames showed another clock: the held crossings in order up to the first of them were
// stamped on it too and wait for its mapping; those before a step back count on the old one.
void CuClockMap::SettleTheBacklogBefore(int64_t stamp) {
  size_t from = held_.size();
  for (int64_t next = stamp; from > 0 && held_[from - 1].stamp <= next + kStampStepBackMs;
       --from)
    next = std::min(next, held_[from - 1].stamp);
  std::vector<HeldCrossing> onTheNewClock(held_.begin() + static_cast<std::ptrdiff_t>(from),
                                          held_.end());
  held_.resize(from);
  Flush();
  provisional_ = !onTheNewClock.empty();
  held_ = std::move(onTheNewClock);
}

void CuClockMap::TakeTheLastOfABacklog(Ticks statusAt) {
  UnitClock& c = clock_;
  if (!c.jumpPending || !CameSooner(c.jumpStamp, c.jumpOffset) ||
      OtherClock(c.jumpOffset, c.jumpFloor))
    return;
  if (statusAt - (UnitTicks(c.jumpStamp) + c.jumpOffset) > kCuPromptly) return;
  c.jumpPending = false;
  c.offset = c.jumpOffset;
  c.hold = c.jumpHold;
  c.floor = std::max(c.floor, c.jumpFloor);
  TakeCrossing(c.jumpCar, c.jumpStamp, c.jumpCrossed);
}
