#pragma once
// The control unit's start light as the program follows it: the state it last showed, the pace
// of its lamps, when it released the race (heard, or estimated when it was missed), and whether
// the unit's race is the one taken up here. The rules:
//  1. Lamps count for the pace only when heard as they came on (the frame before came
//     promptly); one heard after a gap came on somewhere in that gap and only bounds the pace.
//  2. Lights-out heard promptly released the race between the answer before it and the one
//     that shows it, taken in their middle (as read: the crossings are mapped so too); missed
//     (away, in a gap, or the light already at rest), the release is the anchor lamp plus the
//     remaining lamps at its pace (heard, never supposed; one quicker than any unit's came from
//     answers read in a burst), or, with no pace heard, settled by the first laps: after what
//     the light still had to show (its button or a lamp heard: between the rest of it at the
//     quickest pace and at the slowest; at rest: after the whole light at the quickest pace),
//     at most one lap of the car before its first crossing, no later than the frame that showed
//     it released: lights-out seen only after a gap began somewhere in the while it shows.
//  3. A start missed (lamps or lights-out after being away, or after rest with a gap in
//     hearing) is taken up as if the start button had been heard; a race stopped here is not
//     taken up again until the unit's light goes to rest or to its start button.
//  4. A port search closes the line and opens it again: the director's act, not the unit away.
//     Until the first status frame after it, what the unit held starts no race here, and its
//     light back at rest releases none (a start here in its light stays waiting); the light
//     that frame shows starts nothing for as long as it stands. Lights-out or a crossing still
//     releases a race the director started here before the search.
#include <cstdint>

#include "core/clock.h"

class CuLightFollower {
 public:
  // Back to the start state: no light heard.
  void Reset() { *this = CuLightFollower(); }

  // The light's state as last heard (-1: none yet) and the pace of its lamps.
  int state() const { return state_; }
  Ticks lampPace() const { return lampPace_; }
  // A status frame read at `now` showing `state`; `away`: the unit was away before it.
  // `prevFrameAt`: when the frame before was read.
  void Heard(int state, Ticks now, Ticks prevFrameAt, bool away);
  // Whether the unit was at rest when first heard and stayed so, called before Heard.
  void FirstHeard(int state, bool raceActive);

  // A gap in hearing while the race waited in the unit's light, from the last frame before to
  // the first after.
  void Gap(Ticks from, Ticks end) {
    gapFrom_ = from;
    gapEnd_ = end;
  }
  Ticks gapFrom() const { return gapFrom_; }
  bool JustAfterAGap(Ticks now) const;
  // Lights-out read at `now`, the answer before (still showing a lamp) read at `prevFrameAt`
  // answering the poll written at `prevPolledAt` (-1: not known), the quickest answer heard
  // (read minus poll; -1: none): in the middle of what the two answers allow when that one came
  // promptly, else as read.
  static Ticks LightsOut(Ticks now, Ticks prevFrameAt, Ticks prevPolledAt, Ticks quickestAnswer);

  // The release. EstimateRelease gives its time: `at` when it was heard, or for a missed one
  // (`late`) an estimate no earlier than `heardBefore` (the last frame heard before it);
  // `heardRacing`: the unit was first heard racing at rest, its light tells nothing.
  Ticks EstimateRelease(bool late, bool heardRacing, Ticks at, Ticks heardBefore);
  // The latest the release may lie: when it was heard, or for one still open the frame that
  // showed it released and, its button or a lamp heard, the rest of the light at the slowest
  // pace; else the greatest Ticks.
  Ticks LatestOpenRelease() const;
  // The release as the race takes it; `estimated`: its first laps have no stamps to time them.
  void Released(Ticks at, bool estimated) {
    releaseAt_ = at;
    releaseEstimated_ = estimated;
  }
  Ticks releaseAt() const { return releaseAt_; }
  bool releaseEstimated() const { return releaseEstimated_; }
  void ClearEstimate() { releaseEstimated_ = false; }
  // A crossing at `crossing` of a car (started: it crossed since the release; its laps, its
  // last contact) while the release waits for the first laps. True when it settled the release
  // (releaseAt() then tells it).
  bool SettleByCrossing(bool started, int laps, Ticks lastContact, Ticks crossing);

  // A port search closed the line (rule 4).
  void Searched() { searched_ = true; }
  // A status frame showing `state` acts on nothing (rule 4): it is the first after a search
  // and no race here follows a change of the light, or the light still stands as that frame
  // showed it.
  bool StandsSinceSearch(int state, bool raceActive) const {
    if (searched_) return !raceActive || state == state_;
    return lightAfterSearch_ >= 0 && state == lightAfterSearch_;
  }
  // A status frame showing `state` was evaluated.
  void StatusHeard(int state) {
    if (searched_) {
      searched_ = false;
      lightAfterSearch_ = state;
    } else if (state != lightAfterSearch_) {
      lightAfterSearch_ = -1;
    }
  }

  // The unit's race and the program's.
  // The program's mode as the frame being evaluated finds it.
  void SetMode(int mode) { mode_ = mode; }
  // The program's race stopped: a race taken up here is then stopped here; when the mode
  // changed with the stop (the mode window's Ok ended it), it ended for another mode.
  void NoteStop(bool raceActive);
  // The race here ended for another mode (the unit's start button came while the mode window
  // was open): true once, when the unit's start is to go on in the new mode.
  bool GoOnInTheNewMode(bool raceActive);
  // A new race here from the unit's start button: what an earlier release left open is not its.
  void StartOver() {
    releaseEstimated_ = false;
    releaseOpen_ = false;
    firstCrossingSeen_ = false;
  }
  // The unit's start button while the race here is released, not paused, and no car has
  // crossed (`driven` false): taken up past its release (first heard at lights-out) or with the
  // light at rest since, nothing of it was driven, and the button is the director's start, not
  // a pause.
  bool ButtonStartsAfresh(bool released, bool paused, bool driven) const {
    return released && !paused && !driven &&
           (releaseEstimated_ || state_ == 0 || state_ == 8);
  }
  // The unit's start button started a race here (active) in `mode`.
  void StartedHere(bool active, int mode);
  // Back after being away (`away`): the unit shows a start the program missed.
  bool MissedStart(int state, bool away, bool raceActive, bool controlUnit);
  // At rest when last heard, now lamps or lights-out, with a gap in hearing at either frame.
  bool StartMissedAtRest(int state, bool raceActive, Ticks heardLateAt, Ticks prevFrameAt);
  // Lights-out missed: heard only after being away or a gap, or lamps then rest.
  bool MissedRelease(int state, bool raceActive, bool paused, bool released, bool away,
                     Ticks now) const;
  // A change to rest or to the start button ends a race stopped here.
  void RestOrButton(int state) {
    if ((state == 0 || state == 1) && state != state_) stoppedHere_ = false;
  }
  // A unit first heard at rest that reports a crossing is racing: true once, when its race
  // is to be taken up.
  bool TakeUpRacing(bool raceActive);
  bool atRestWhenHeard() const { return atRestWhenHeard_; }

 private:
  int state_ = -1;
  // When the light was first heard in its state.
  Ticks stateAt_ = 0;
  Ticks lampPace_ = kTicksPerSecond;
  // The pace was heard (two lamps as they came on), not supposed.
  bool paceHeard_ = false;
  // The first lamp of this light heard as it came on: the pace runs from it to the latest.
  int paceFrom_ = -1;
  Ticks paceFromAt_ = 0;
  // The latest lamp heard as it came on: the release is estimated from it.
  int anchorLamp_ = -1;
  Ticks anchorAt_ = 0;
  // The latest lamp heard only after a gap: it came on before, which bounds the pace.
  int lateLamp_ = -1;
  Ticks lateLampAt_ = 0;
  Ticks gapFrom_ = 0;
  Ticks gapEnd_ = -1;

  Ticks releaseAt_ = 0;
  bool releaseEstimated_ = false;
  // No lamp heard: the release lies after releaseFloor_ (what the light still had to show),
  // no later than releaseCeiling_ (the frame that showed it released) and before the first
  // crossing after it.
  bool releaseOpen_ = false;
  Ticks releaseFloor_ = 0;
  // The same with the quickest lamps a unit shows: the floor when a first crossing came before
  // releaseFloor_ (the unit's lamps were quicker than the pace supposed).
  Ticks quickFloor_ = 0;
  Ticks releaseCeiling_ = 0;
  // The light was counting down (its button or a lamp) when last heard: the release lies no
  // later than slowest_, what it still had to show at the slowest pace.
  bool counting_ = false;
  Ticks slowest_ = 0;
  bool firstCrossingSeen_ = false;
  Ticks firstCrossing_ = 0;

  // The unit's race taken up here, and whether the program stopped it.
  bool raceTakenUp_ = false;
  bool stoppedHere_ = false;
  // The program's mode when the unit's start button last started a race here (-1: none since).
  int startMode_ = -1;
  int mode_ = 0;
  bool endedForAnotherMode_ = false;
  // First heard at rest (or a state with no meaning here), unchanged since: it may be at rest
  // or racing after a brief lights-out; its crossings tell.
  bool atRestWhenHeard_ = false;
  bool searched_ = false;
  // The light the first status frame after a search showed, while it stands (-1: none).
  int lightAfterSearch_ = -1;
};
