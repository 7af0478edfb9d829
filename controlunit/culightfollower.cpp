#include "controlunit/culightfollower.h"

#include <algorithm>
#include <limits>

#include "controlunit/cuclockmap.h"

namespace {
// The frames read this soon after a gap may still show what the light was at its start (a
// stalled machine reads the answer to its last poll before the stall only as it runs again).
constexpr Ticks kAfterAGap = 2 * kCuPromptly;
constexpr Ticks kNone = std::numeric_limits<Ticks>::min();
// The quickest pace of lamps a unit shows.
constexpr Ticks kQuickestLampPace = kTicksPerSecond / 2;
// The slowest pace supposed: a lamp a second.
constexpr Ticks kSlowestLampPace = kTicksPerSecond;
}  // namespace

void CuLightFollower::FirstHeard(int state, bool raceActive) {
  const bool atRest = state == 0 || state == 8;
  if (state_ < 0) {
    atRestWhenHeard_ = atRest && !raceActive;
  } else if (state != state_) {
    atRestWhenHeard_ = false;
  }
}

void CuLightFollower::Heard(int state, Ticks now, Ticks prevFrameAt, bool away) {
  if (state == state_) return;
  const bool promptly = state_ >= 0 && now - prevFrameAt <= kCuPromptly;
  stateAt_ = now;
  if (state < 2 || state > 6) {
    paceFrom_ = -1;
    anchorLamp_ = -1;
    lateLamp_ = -1;
  } else if (away || !promptly) {
    lateLamp_ = state;
    lateLampAt_ = now;
  } else {
    const Ticks pace = paceFrom_ >= 2 && state > paceFrom_
                           ? (now - paceFromAt_) / (state - paceFrom_)
                           : -1;
    if (pace >= kQuickestLampPace) {
      lampPace_ = pace;
      paceHeard_ = true;
    } else {
      // (Quicker than any unit: answers read in a burst on a busy machine, no pace.)
      paceFrom_ = state;
      paceFromAt_ = now;
    }
    anchorLamp_ = state;
    anchorAt_ = now;
  }
  state_ = state;
}

bool CuLightFollower::JustAfterAGap(Ticks now) const {
  return gapEnd_ >= 0 && now - gapEnd_ <= kAfterAGap;
}

Ticks CuLightFollower::LightsOut(Ticks now, Ticks prevFrameAt, Ticks prevPolledAt,
                                 Ticks quickestAnswer) {
  if (prevFrameAt <= 0 || now - prevFrameAt > kCuPromptly) return now;
  // The unit went out after it sent the answer before and before it sent this one. The crossings
  // are mapped by when their frames were read, the quickest an answer's time after the unit sent
  // them, and so is this: it lies after the answer before was read, or, when that was read late,
  // after its poll and the quickest answer; and no later than this read. In their middle, it is
  // at most half of that from the unit's.
  // (A poll written long before, a stall between it and its answer's read, bounds nothing
  // closer: its answer may have been sent as the machine ran again.)
  Ticks from = prevFrameAt;
  if (prevPolledAt >= 0 && prevPolledAt <= prevFrameAt && now - prevPolledAt <= kCuPromptly &&
      quickestAnswer >= 0 && prevPolledAt + quickestAnswer < prevFrameAt)
    from = prevPolledAt + quickestAnswer;
  return from + (now - from) / 2;
}

Ticks CuLightFollower::EstimateRelease(bool late, bool heardRacing, Ticks at, Ticks heardBefore) {
  releaseOpen_ = false;
  firstCrossingSeen_ = false;
  // A lamp heard later than the anchor bounds the pace from above.
  const bool lateBound =
      paceFrom_ == anchorLamp_ && lateLamp_ > anchorLamp_ && lateLampAt_ > anchorAt_;
  // Only a pace heard (or bounded) carries the anchor on: one supposed put the release seconds
  // off (a lamp a second where they came 700 ms apart); without it the first laps settle it.
  if (late && anchorLamp_ >= 2 && (paceHeard_ || lateBound)) {
    // Its remaining lamps at the pace it showed them, after the last frame heard before.
    Ticks pace = lampPace_;
    if (lateBound) pace = std::min(pace, (lateLampAt_ - anchorAt_) / (lateLamp_ - anchorLamp_));
    const Ticks guess = anchorAt_ + (7 - anchorLamp_) * pace;
    return std::clamp(guess, std::min(heardBefore, at), at);
  }
  if (late) {
    // No lamp heard: the first lap settles it. Until then the least the unit's light still had
    // to show when it was last heard (nothing, when the unit was first heard racing).
    releaseOpen_ = true;
    releaseCeiling_ = at;
    const bool bounded = !heardRacing && state_ >= 0 && state_ <= 6;
    quickFloor_ =
        bounded ? heardBefore + (6 - state_) * std::min(lampPace_, kQuickestLampPace) : kNone;
    // At rest a pace only supposed is no bound either: a second a lamp put the release of a unit
    // whose lamps came 700 ms apart over a second late.
    releaseFloor_ = bounded && paceHeard_ ? heardBefore + (6 - state_) * lampPace_ : quickFloor_;
    // Its start button or a lamp: the rest of the light takes no longer than the slowest pace
    // from when that state was heard, and no less than the quickest. No pace was heard, so the
    // quickest bounds it from below (a pace supposed is no bound).
    counting_ = bounded && state_ >= 1;
    slowest_ = counting_ ? stateAt_ + (7 - state_) * std::max(lampPace_, kSlowestLampPace) : kNone;
    if (counting_) {
      releaseFloor_ = quickFloor_;
      // Until the laps tell: the middle of what the light leaves open.
      const Ticks middle = quickFloor_ + (std::max(slowest_, quickFloor_) - quickFloor_) / 2;
      return std::clamp(middle, std::min(heardBefore, at), at);
    }
    if (releaseFloor_ != kNone) return std::min(std::max(releaseFloor_, heardBefore), at);
  }
  return at;
}

Ticks CuLightFollower::LatestOpenRelease() const {
  if (releaseAt_ > 0 && !releaseEstimated_) return releaseAt_;
  if (!releaseOpen_) return std::numeric_limits<Ticks>::max();
  return counting_ ? std::min(releaseCeiling_, std::max(slowest_, quickFloor_)) : releaseCeiling_;
}

bool CuLightFollower::SettleByCrossing(bool started, int laps, Ticks lastContact, Ticks crossing) {
  if (!releaseOpen_) return false;
  if (!started) {
    firstCrossing_ = firstCrossingSeen_ ? std::min(firstCrossing_, crossing) : crossing;
    firstCrossingSeen_ = true;
    return false;
  }
  if (laps != 0 || crossing <= lastContact) return false;
  // Between what the light left open and the first crossing: at least one of the car's laps
  // before its first crossing (a standing start is no quicker), the middle of what is left.
  releaseOpen_ = false;
  const Ticks first = lastContact;
  Ticks latest =
      std::min(firstCrossingSeen_ ? std::min(firstCrossing_, first) : first, releaseCeiling_);
  // The rest of the light at the slowest pace bounds it too (never below the quickest).
  if (counting_) latest = std::min(latest, std::max(slowest_, quickFloor_));
  // A floor past the first crossing came from a pace the unit's lamps did not keep.
  const Ticks floor = releaseFloor_ <= latest ? releaseFloor_ : quickFloor_;
  const Ticks earliest = std::min(std::max(floor, first - (crossing - first)), latest);
  releaseAt_ = earliest + (latest - earliest) / 2;
  return true;
}

void CuLightFollower::NoteStop(bool raceActive) {
  if (raceTakenUp_ && !raceActive) {
    raceTakenUp_ = false;
    stoppedHere_ = true;
    endedForAnotherMode_ = startMode_ >= 0 && startMode_ != mode_;
  }
}

bool CuLightFollower::GoOnInTheNewMode(bool raceActive) {
  NoteStop(raceActive);
  if (!endedForAnotherMode_ || raceActive) return false;
  endedForAnotherMode_ = false;
  stoppedHere_ = false;
  return true;
}

void CuLightFollower::StartedHere(bool active, int mode) {
  raceTakenUp_ = active;
  startMode_ = active ? mode : -1;
}

bool CuLightFollower::MissedStart(int state, bool away, bool raceActive, bool controlUnit) {
  NoteStop(raceActive);
  if (stoppedHere_ || searched_) return false;
  // state_ < 0: the unit is heard for the first time (the program started while its race was
  // in its light or running): a Control Unit's race is taken up as it stands.
  if (!away || raceActive || state_ > 6) return false;
  if (state_ < 0 && !controlUnit) return false;
  return state >= 2 && state <= 7;
}

bool CuLightFollower::StartMissedAtRest(int state, bool raceActive, Ticks heardLateAt,
                                        Ticks prevFrameAt) {
  NoteStop(raceActive);
  if (stoppedHere_ || raceActive || searched_) return false;
  if ((state_ != 0 && state_ != 8) || state < 2 || state > 7) return false;
  return heardLateAt >= prevFrameAt;
}

bool CuLightFollower::MissedRelease(int state, bool raceActive, bool paused, bool released,
                                    bool away, Ticks now) const {
  if (!raceActive || paused || released) return false;
  const bool gap = away || JustAfterAGap(now);
  if (state == 7) return gap;
  // Lamps, then the light out without lights-out heard: it was shown between two polls (not
  // across a search: the director may have set the unit back meanwhile).
  if (searched_) return false;
  if (state == 0 || state == 8) return (state_ >= 2 && state_ <= 6) || (gap && state_ == 1);
  return false;
}

bool CuLightFollower::TakeUpRacing(bool raceActive) {
  NoteStop(raceActive);
  if (!atRestWhenHeard_ || stoppedHere_ || raceActive || searched_) return false;
  atRestWhenHeard_ = false;
  return true;
}
