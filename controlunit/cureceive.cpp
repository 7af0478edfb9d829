#include "controlunit/cureceive.h"

#include <QString>
#include <QTime>
#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <vector>

#include "controlunit/cucommands.h"
#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "core/basic.h"
#include "core/clock.h"
#include "core/colors.h"
#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/pitstop.h"
#include "race/services.h"
#include "race/start.h"
#include "race/state.h"
#include "race/trace.h"

namespace {

constexpr int16_t kDarkLamp = 1;
constexpr int16_t kLitLamp = 2;
constexpr int kLampCount = 5;
constexpr int kFuelCars = 6;

int DigitValue(const QString& frame, int position) {
  if (frame.size() < position) return 0;
  const QChar c = frame.at(position - 1);
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

// The unit's clock mapped onto the program's, so the laps are the differences of the unit's
// own stamps, whatever the frames met on their way. The mapping outlives a reconnect: a unit
// that kept its clock goes on with its stamps, and the crossings it held meanwhile are timed by
// them, not by their late arrival. The offset is the smallest delay seen; when a later,
// quicker frame lowers it, each car's crossings before move along with it at its next one, so
// its laps stay stamp differences and all cars lie on one mapping. A frame that does not fit (ahead of its arrival, or far
// behind the stamps before it) moves something only when a further frame confirms it: stamps
// in order that only came sooner than a held one mend the offset; anything else is a new clock
// (a restarted unit), and a lap from a crossing on the old clock to one on the new has no
// stamp difference to time it.
struct UnitClock {
  bool known = false;
  int64_t lastStamp = 0;
  Ticks offset = 0;  // program clock minus unit clock
  int clock = 0;     // counts the unit's clocks: each restart is a new one
  // How long the frame that gave the offset can have been held at most: the unit sends a
  // status frame only while it holds no crossing, so no longer than since the status frame
  // before it. Its clock cannot run faster than time: a stamp further ahead of its arrival
  // than that is no crossing, however many frames agree.
  Ticks hold = 0;
  // The least the offset can be: a crossing came after the poll that the status frame before
  // its frame answered (the unit held nothing then), so no offset lies below that poll's write
  // less its stamp. The offset itself, the smallest delay seen, is the most it can be. A frame
  // whose own bounds miss these is from another clock (a unit put in the place of another).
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
UnitClock gUnitClock;
// Each car's mapping: the clock of its first crossing on it and the offset its crossings so far
// were mapped with.
struct CarClock {
  int clock = -1;
  Ticks offset = 0;
};
std::array<CarClock, kMaxLanes + 1> gCarClock;
// The last stamp of each car: the unit repeats a timer frame on several polls.
std::array<int64_t, kMaxLanes + 1> gLastStamp = [] {
  std::array<int64_t, kMaxLanes + 1> none;
  none.fill(-1);
  return none;
}();

// Frames of two cars may come a little out of order; a longer step back is a reset unit.
constexpr int64_t kStampStepBackMs = 1000;
// A crossing cannot lie ahead of its arrival by more than this: the unit's clock jumped.
constexpr Ticks kStampAhead = 1000 * kTicksPerMs;
// Stamps in order that turn out this much sooner than the offset said came after a held
// frame; beyond it the clock itself jumped.
constexpr Ticks kHeldAtMost = 300 * kTicksPerSecond;

Ticks UnitTicks(int64_t stamp) { return stamp * kTicksPerMs; }

// When the end of the frame being evaluated was read (-1: now).
Ticks gReadAt = -1;

// When each poll written on this connection and not yet answered was written, oldest first. The
// unit answers every poll with one frame, in order, and never before it read the poll: a frame
// was sent no earlier than the oldest poll still open. (A poll left unanswered only makes that
// bound earlier, which is safe.)
std::deque<Ticks> gPollsOpen;
// The poll of the frame being evaluated (-1: not known).
Ticks gPolledAt = -1;
// The poll that the last status frame answered (-1: not known): the unit held no crossing when
// it sent that frame, so every crossing it reports later came after that poll was written.
Ticks gStatusPolledAt = -1;
// Stamps are whole ms.
constexpr Ticks kStampSlack = 20 * kTicksPerMs;
// No lap frame taken on the mapping since the line was connected again: a unit put in the place
// of the one before may run its clock far ahead of that one's, so a stamp far ahead of its
// arrival waits for a second frame to confirm a new clock, in place of being dropped.
bool gFirstOnConnection = false;
Ticks Now() { return gReadAt >= 0 ? gReadAt : CurrentTimeBackend().now(); }

// The link lost the unit (pulled out, declared lost, a new connection): what comes next may
// have been held by the unit, and what its start light did meanwhile was not seen. Away ends
// with the first status frame after it: the unit sends one only when it holds no crossing, so
// the crossings after it are fresh.
bool gAway = false;
Ticks gAwayFrom = 0;       // the last frame heard before
Ticks gLastFrameAt = 0;
Ticks gFreshSince = 0;     // the first status frame after being away
Ticks gLastStatusAt = 0;   // the last status frame: the unit held no crossing then

// The unit's start light as last heard: its state, since when, and the pace of its lamps.
int gLightState = -1;  // none heard yet
Ticks gLightSince = 0;
Ticks gLampPace = kTicksPerSecond;
// Lamps count for the timing only when heard as they came on: the frame before came at most
// kPromptly earlier (the unit repeats its status frame at every poll). One heard after a gap (a loose plug, a stalled machine) came on
// somewhere in that gap.
constexpr Ticks kPromptly = 250 * kTicksPerMs;
Ticks gPrevFrameAt = 0;
// The last gap in hearing while the race waited in the unit's light: the last frame before it
// and the first after. A stalled machine reads the answer to its last poll before the stall
// only as it runs again, so the frames read shortly after a gap may show what the light was
// at its start: a change heard then came somewhere in the gap.
Ticks gGapFrom = 0;
Ticks gGapEnd = -1;
constexpr Ticks kAfterAGap = 2 * kPromptly;
// The last frame read after a gap in hearing: long after the frame before, long after the poll
// it answered (a stalled machine reads that answer only as it runs again), or on a line new
// since (a port that failed in the stall and was opened again forgets the polls before).
Ticks gHeardLateAt = -1;
bool JustAfterAGap() { return gGapEnd >= 0 && Now() - gGapEnd <= kAfterAGap; }
// A change of the light read now came after the unit answered the poll before: the read of that
// answer, when it came promptly, is the change's earliest moment.
Ticks LightsOutAtTheEarliest() {
  const Ticks now = Now();
  return gPrevFrameAt > 0 && now - gPrevFrameAt <= kPromptly ? gPrevFrameAt : now;
}
// The first lamp of this light heard as it came on, and when: the pace is taken from it to
// the latest such lamp, so one frame heard late moves it little.
int gPaceFrom = -1;
Ticks gPaceFromAt = 0;
// The latest lamp heard as it came on: the release is estimated from it.
int gAnchorLamp = -1;
Ticks gAnchorAt = 0;
// The latest lamp heard only after a gap: it came on before it was heard, which bounds the
// pace when a single lamp was heard as it came on.
int gLateLamp = -1;
Ticks gLateLampAt = 0;
// The release happened while the link was away: its time is estimated, so the first lap of
// each car (from the release) is no lap of the unit's stamps.
bool gReleaseEstimated = false;
// No lamp was heard as it came on: the release is settled by the first lap counted, from the
// cars' stamps. It lies after `gReleaseFloor` (the light the unit still had to show when last
// heard) and before the first crossing after it; a car's first crossing comes at most one lap
// of its own after the release.
bool gReleaseOpen = false;
Ticks gReleaseFloor = 0;
// ... and no later than the frame that showed it released was read.
Ticks gReleaseCeiling = 0;
bool gFirstCrossingSeen = false;
Ticks gFirstCrossing = 0;

// A clock mapped only by frames that arrived after being away has the hold in its offset: its
// crossings wait until a fresh frame, the least delayed, sets the mapping (or a while has
// passed without one). Only a unit that sends status frames tells when its held ones are out.
struct HeldCrossing {
  int car;
  int64_t stamp;
  bool crossed;
};
bool gProvisional = false;
Ticks gProvisionalSince = 0;
std::vector<HeldCrossing> gHeld;
constexpr Ticks kFreshWait = 3 * kTicksPerSecond;
constexpr Ticks kHoldAtMost = 10 * kTicksPerSecond;
// Back on a new line with a settled mapping: the unit may have been restarted while away, its
// new clock so near the old one's that the crossings it held agree with either. They wait until
// a fresh frame (after the first status frame) tells the clock, or for the hold's while.
bool gClockInDoubt = false;
// What it held after a new line waits for a fresh frame that long, on whichever clock: at a time
// race's end the next crossing may come a lap or more after its first status frame.
bool gHoldLong = false;

void Provisional() {
  // A unit heard for the first time may be a Control Unit whose crossings come before its
  // first status frame: they wait for it too (or for the while).
  if (gProvisional || !gAway) return;
  if (Live().iControlUnitKind != kCuStatusFrames && gLightState >= 0) return;
  gProvisional = true;
  gProvisionalSince = CurrentTimeBackend().now();
}

void MarkAway(Ticks from) {
  if (gAway) return;
  gAway = true;
  gAwayFrom = from;
}

// The stamp fits a mapping whose offset is `offset` and whose last stamp was `last`.
bool Fits(int64_t stamp, Ticks offset, int64_t last, Ticks arrival) {
  return stamp >= last - kStampStepBackMs && UnitTicks(stamp) + offset <= arrival + kStampAhead;
}

void Noise(const QString& frame) {
  if (Live().bDebug) DrzTrace(QStringLiteral("$ ; ") + frame);
}

// The release as estimated goes to the lanes whose first lap is still to come, and to the
// race clock. The engine's own release sets them to the moment it runs, and lets crossings in
// while its go picture shows: they are counted from the estimate too.
Ticks gReleaseAt = 0;
bool gReleasing = false;

void ApplyRelease() {
  SettingsRecord& s = Live();
  if (!s.bRaceReleased) return;
  const Ticks deadTime = SecondsToTicks(s.dDeadTime);
  for (int lane = 1; lane <= kMaxLanes; ++lane) {
    LaneRecord& l = gLanes[lane];
    if (l.iLaps != 0) continue;
    l.dLapStart = gReleaseAt;
    if (!l.bStarted) l.dLastContact = TicksMinus(gReleaseAt, deadTime);
  }
  s.dRaceStartTime = TicksToSeconds(gReleaseAt);
}

// The release between what the light left open and the first crossing: at least one of the
// car's laps before its first crossing (a standing start is no quicker), the middle of what is
// left.
void SettleRelease(int car, Ticks secondCrossing) {
  gReleaseOpen = false;
  const Ticks first = gLanes[car].dLastContact;
  const Ticks latest =
      std::min(gFirstCrossingSeen ? std::min(gFirstCrossing, first) : first, gReleaseCeiling);
  const Ticks earliest =
      std::min(std::max(gReleaseFloor, first - (secondCrossing - first)), latest);
  gReleaseAt = earliest + (latest - earliest) / 2;
  ApplyRelease();
}

void CountCrossing(int car, int64_t stamp, bool crossed) {
  gLastStamp[car] = stamp;
  gUnitClock.lastStamp = stamp;
  CarClock& own = gCarClock[car];
  // The car's first crossing on a new clock: its lap from the old one has no stamp difference.
  bool timed = true;
  if (own.clock != gUnitClock.clock) {
    timed = own.clock < 0;
    own.clock = gUnitClock.clock;
    own.offset = gUnitClock.offset;
  } else if (own.offset != gUnitClock.offset) {
    // Every car takes the best estimate, so that all crossings lie on one mapping of the unit's
    // clock and a time race's end falls between them as their stamps say. The car's crossings
    // before move along (its last contact, and its lap's start once that is a crossing and no
    // longer the release), so its laps stay the stamps' differences.
    const Ticks shift = gUnitClock.offset - own.offset;
    LaneRecord& l = gLanes[car];
    if (l.bStarted) l.dLastContact += shift;
    if (l.iLaps != 0) l.dLapStart += shift;
    own.offset = gUnitClock.offset;
  }
  // The first lap runs from the release: when that was estimated, the lap has no stamps.
  if (gReleaseEstimated && gLanes[car].bStarted && gLanes[car].iLaps == 0) timed = false;
  const Ticks crossing = UnitTicks(stamp) + own.offset;
  const auto index = static_cast<int16_t>(car);
  if (crossed && gReleasing) ApplyRelease();
  if (crossed && gReleaseOpen && Live().bRaceReleased) {
    if (!gLanes[car].bStarted) {
      gFirstCrossing = gFirstCrossingSeen ? std::min(gFirstCrossing, crossing) : crossing;
      gFirstCrossingSeen = true;
    } else if (gLanes[car].iLaps == 0 && crossing > gLanes[car].dLastContact) {
      SettleRelease(car, crossing);
    }
  }
  if (crossed) {
    NotifyCuLap(index);
    Step([&] { CarEventAt(index, crossing, 0, timed); });
  }
  gControlUnit[1].aPitStopAnnounced[car] = false;
}

void Flush();

// A crossing goes to the engine, or waits while the mapping of its clock is provisional.
void Crossing(int car, int64_t stamp, bool crossed) {
  // The while of a doubt runs from the first crossing held: the line may be back long before
  // the unit answers on it.
  if (gClockInDoubt && gAway) Provisional();
  if (gProvisional && gAway) {
    gLastStamp[car] = stamp;
    gUnitClock.lastStamp = stamp;
    gHeld.push_back({car, stamp, crossed});
    return;
  }
  Flush();
  CountCrossing(car, stamp, crossed);
}

bool HeldACrossing() {
  return std::any_of(gHeld.begin(), gHeld.end(), [](const HeldCrossing& h) { return h.crossed; });
}

void Flush() {
  gClockInDoubt = false;
  gHoldLong = false;
  if (!gProvisional) return;
  gProvisional = false;
  const std::vector<HeldCrossing> held = std::move(gHeld);
  gHeld.clear();
  // A lap counter (no status frame ever) held what its cars drove before a race started here:
  // none of that is a crossing of this race.
  const SettingsRecord& s = Live();
  const bool before = gLightState < 0 && !gControlUnit[1].bRaceActive && s.bRaceReleased;
  for (const HeldCrossing& h : held) {
    if (before && UnitTicks(h.stamp) + gUnitClock.offset < SecondsToTicks(s.dRaceStartTime)) {
      gLastStamp[h.car] = h.stamp;
      continue;
    }
    CountCrossing(h.car, h.stamp, h.crossed);
  }
}

// Fresh frames showed another clock: the held crossings in order up to the first of them were
// stamped on it too and wait for its mapping; those before a step back count on the old one.
void SettleTheBacklogBefore(int64_t stamp) {
  size_t from = gHeld.size();
  for (int64_t next = stamp; from > 0 && gHeld[from - 1].stamp <= next + kStampStepBackMs;
       --from)
    next = std::min(next, gHeld[from - 1].stamp);
  std::vector<HeldCrossing> onTheNewClock(gHeld.begin() + static_cast<std::ptrdiff_t>(from),
                                          gHeld.end());
  gHeld.resize(from);
  Flush();
  gProvisional = !onTheNewClock.empty();
  gHeld = std::move(onTheNewClock);
}

void StartLight(int state);

// The unit released the race: here at once, timed from the estimate when it happened while
// the link was away or between two polls. A unit first heard with its light at rest while it
// raced tells nothing of its light: the first laps alone settle the release.
void ReleaseFromUnit(bool late, bool heardRacing = false) {
  SettingsRecord& s = Live();
  // Lights-out heard, its release timer still to run: the release is when it was heard.
  Ticks at = !late && gReleaseHeardAt >= 0 ? std::min(gReleaseHeardAt, Now()) : Now();
  // The last frame heard before the release was missed.
  const Ticks heardBefore = gAway ? gAwayFrom : JustAfterAGap() ? gGapFrom : gPrevFrameAt;
  gReleaseOpen = false;
  gFirstCrossingSeen = false;
  if (late && gAnchorLamp >= 2) {
    // Its remaining lamps at the pace it showed them, after the last frame heard before.
    Ticks pace = gLampPace;
    if (gPaceFrom == gAnchorLamp && gLateLamp > gAnchorLamp && gLateLampAt > gAnchorAt)
      pace = std::min(pace, (gLateLampAt - gAnchorAt) / (gLateLamp - gAnchorLamp));
    const Ticks guess = gAnchorAt + (7 - gAnchorLamp) * pace;
    at = std::clamp(guess, std::min(heardBefore, at), at);
  } else if (late) {
    // No lamp heard: the first lap settles it. Until then the least the unit's light still had
    // to show when it was last heard (nothing, when the unit was first heard racing).
    gReleaseOpen = true;
    gReleaseCeiling = at;
    gReleaseFloor = !heardRacing && gLightState >= 0 && gLightState <= 6
                        ? heardBefore + (6 - gLightState) * gLampPace
                        : std::numeric_limits<Ticks>::min();
    if (gReleaseFloor != std::numeric_limits<Ticks>::min())
      at = std::min(std::max(gReleaseFloor, heardBefore), at);
  }
  ClearStartLamps();
  s.bStartPhase = true;
  TimerZufallAmpel().setEnabled(false);
  SetFunctionButton(2, true);
  gReleaseEstimated = late;
  gReleaseAt = at;
  gReleaseHeardAt = -1;
  // Timed by when its frame was read, not by when the program got to it.
  const bool moved = late || at < CurrentTimeBackend().now();
  gReleasing = moved;
  Step([] { TimerZufallAmpel_Timer(); });
  gReleasing = false;
  if (moved) ApplyRelease();
}

// The unit's race as taken up here, and whether the program stopped it (the director, the
// race's end, a false start): a unit that comes back still in that race, its light or its
// laps, is not taken up again; its next start button or its light going to rest ends that.
bool gRaceTakenUp = false;
bool gStoppedHere = false;
// The program's mode when the unit's start button last started a race here (-1: none since).
int gStartMode = -1;
// The unit's first status frame since the program started showed its light at rest (or a
// state with no meaning here), and it has not changed since: the unit may be at rest or racing
// after a lights-out it showed only briefly. Its crossings tell: it counts none before a
// release. (Once its light was seen, a race it starts shows its lamps.)
bool gAtRestWhenHeard = false;

void NoteStop() {
  if (gRaceTakenUp && !gControlUnit[1].bRaceActive) {
    gRaceTakenUp = false;
    gStoppedHere = true;
  }
}

// What the unit shows after being away, while its race is not released here: the start
// missed (its lamps or its release seen, the light off or running before), the release missed
// (its lamps out, or its light back at rest after lamps, or a crossing).
bool MissedStart(int state) {
  const ControlUnitRecord& cu = gControlUnit[1];
  NoteStop();
  if (gStoppedHere) return false;
  // gLightState < 0: the unit is heard for the first time (the program started while its race
  // was in its light or running): a Control Unit's race is taken up as it stands.
  if (!gAway || cu.bRaceActive || gLightState > 6) return false;
  if (gLightState < 0 && Live().iControlUnitKind != kCuStatusFrames) return false;
  return state >= 2 && state <= 7;
}

// At rest when last heard and now showing its lamps or lights-out, no race here, with a gap in
// hearing at either frame: its start button came meanwhile (a start-up that polls nothing for
// seconds, a machine that stalled). What it showed then was not seen, as if it had been away.
// Heard without a gap, a lamp at rest is a stray frame; and a crossing alone while at rest may be
// free driving: neither is a start seen.
bool StartMissedAtRest(int state) {
  NoteStop();
  if (gStoppedHere || gControlUnit[1].bRaceActive) return false;
  if ((gLightState != 0 && gLightState != 8) || state < 2 || state > 7) return false;
  if (gHeardLateAt < gPrevFrameAt) return false;
  MarkAway(gPrevFrameAt);
  return true;
}

bool MissedRelease(int state) {
  const ControlUnitRecord& cu = gControlUnit[1];
  if (!cu.bRaceActive || cu.bPaused || Live().bRaceReleased) return false;
  const bool gap = gAway || JustAfterAGap();
  if (state == 7) return gap;
  // Lamps, then the light out without lights-out heard: it was shown between two polls.
  if (state == 0 || state == 8)
    return (gLightState >= 2 && gLightState <= 6) || (gap && gLightState == 1);
  return false;
}

// A unit first heard at rest that reports a crossing is racing: its race is taken
// up, released as its first laps tell.
bool TakeUpRacingUnit() {
  NoteStop();
  if (!gAtRestWhenHeard || gStoppedHere || gControlUnit[1].bRaceActive) return false;
  gAtRestWhenHeard = false;
  StartLight(1);
  if (!gControlUnit[1].bRaceActive) return false;
  // Nobody saw it start: it may be free driving. The director decides at its end. (Its first
  // laps may count while the release runs.)
  gRaceTakenUpByItself = true;
  ReleaseFromUnit(true, true);
  Step([] {
    ShowMessage(QStringLiteral("Rennen ohne Startampel übernommen - zählt nur, wenn es am Ende "
                               "behalten wird"),
                colour::kRed);
    Screen().SetStatusBar();
  });
  return true;
}

// The unit's clock counts ms in 32 bits and wraps after 49.7 days: a stamp is read as the one
// of its readings nearest the last stamp, so a lap across the wrap is the difference modulo 2^32.
int64_t Unwrapped(int64_t raw) {
  const UnitClock& c = gUnitClock;
  if (!c.known || raw < 0) return raw;
  const auto step = static_cast<int32_t>(static_cast<uint32_t>(raw) -
                                         static_cast<uint32_t>(c.lastStamp));
  const int64_t stamp = c.lastStamp + step;
  return stamp < 0 ? raw : stamp;
}

// A frame in order after the stamps before that came sooner than the offset says: the frames
// that set it were held longer (a backlog the unit drains at a slow machine's polls). The ones
// too far ahead for that were dropped as noise before.
bool CameSooner(int64_t stamp, Ticks offset) {
  const UnitClock& c = gUnitClock;
  return stamp >= c.lastStamp - kStampStepBackMs && offset < c.offset;
}

// The least offset of a crossing with this stamp reported now: it came after the last status
// frame's poll.
Ticks FloorOf(int64_t stamp) {
  return gStatusPolledAt >= 0 ? gStatusPolledAt - UnitTicks(stamp)
                              : std::numeric_limits<Ticks>::min();
}
// A frame with this offset (its most) and floor (its least) is no frame of the clock mapped so
// far: it came sooner than the mapped crossings can have come, or its crossing would lie before
// the unit last held nothing. The unit's clock moved (another unit in its place, a new base).
bool OtherClock(Ticks offset, Ticks floor) {
  const UnitClock& c = gUnitClock;
  const Ticks none = std::numeric_limits<Ticks>::min();
  return (c.floor != none && offset < c.floor - kStampSlack) ||
         (floor != none && floor > c.offset + kStampSlack);
}

// Back on a new line, a frame in order after one that no offset of the old clock allowed
// confirms that one, though it agrees with the old clock as well: a clock set back less than
// the crossing's hold leaves only the crossings made soon after the unit last held nothing
// outside the old clock's bounds.
bool ConfirmsAnotherClock(int64_t stamp) {
  const UnitClock& c = gUnitClock;
  return gClockInDoubt && c.jumpPending && OtherClock(c.jumpOffset, c.jumpFloor) &&
         stamp >= c.jumpStamp - kStampStepBackMs;
}

// The waiting frame came sooner and the unit has told since that it holds nothing more (a status
// frame at once after it): it was the last of a backlog, not noise. It sets the offset.
void TakeTheLastOfABacklog(Ticks statusAt) {
  UnitClock& c = gUnitClock;
  if (!c.jumpPending || !CameSooner(c.jumpStamp, c.jumpOffset) ||
      OtherClock(c.jumpOffset, c.jumpFloor))
    return;
  if (statusAt - (UnitTicks(c.jumpStamp) + c.jumpOffset) > kPromptly) return;
  c.jumpPending = false;
  c.offset = c.jumpOffset;
  c.hold = c.jumpHold;
  c.floor = std::max(c.floor, c.jumpFloor);
  Crossing(c.jumpCar, c.jumpStamp, c.jumpCrossed);
}

void LapFrame(const QString& frame) {
  const int car = DigitValue(frame, 2);
  const int64_t stamp = Unwrapped(CuLapStamp(frame));
  // Only cars the lane records know; any other digit would index past them.
  if (car < 1 || car > kMaxLanes || stamp < 0) {
    Noise(frame);
    return;
  }
  if (gLastStamp[car] == stamp) return;
  UnitClock& c = gUnitClock;
  // The unit repeats the frame that does not fit as well: that is no second frame.
  if (c.jumpPending && c.jumpCar == car && c.jumpStamp == stamp) return;
  const bool crossed = frame.at(10) == QLatin1Char('1');
  // What this frame tells of the unit is taken before a release below lets later frames in.
  const Ticks hold = gLastStatusAt > 0 ? Now() - gLastStatusAt : kHeldAtMost;
  const Ticks floor = FloorOf(stamp);
  if (crossed) {
    // The unit counts crossings only after its release: one that comes while its race is in
    // its start light here tells that the release was missed.
    // So does one while its light shows lamps here: lights-out was missed.
    const ControlUnitRecord& cu = gControlUnit[1];
    if (MissedStart(7)) StartLight(1);
    if (!TakeUpRacingUnit() && cu.bRaceActive && !cu.bPaused && !Live().bRaceReleased) {
      if (gAway || TimerZufallAmpel().running()) {
        ReleaseFromUnit(gAway);
      } else if (gLightState >= 2 && gLightState <= 6) {
        ReleaseFromUnit(true);
      } else if (gLightState == 0 || gLightState == 8) {
        // Its start button heard, then its light at rest (or 8) with no lamp: they came while
        // nothing was heard (a stalled start-up reads the answer to its first poll only as it
        // runs again, and sees no gap). It races with its light at rest, which tells nothing of
        // its release: the first laps do.
        ReleaseFromUnit(true, true);
      }
    }
    // The unit repeated this crossing while the release ran: counted then.
    if (gLastStamp[car] == stamp) return;
  }
  const Ticks arrival = Now();
  const Ticks offset = arrival - UnitTicks(stamp);

  if (!c.known) {
    c.known = true;
    c.offset = offset;
    c.hold = hold;
    c.floor = floor;
    gFirstOnConnection = false;
    Provisional();
  } else if (c.offset - offset > std::min(c.hold, kHeldAtMost) + kStampAhead &&
             !gFirstOnConnection) {
    // Time has not passed for it: a frame garbled on the way with a right check character.
    Noise(frame);
    return;
  } else if ((Fits(stamp, c.offset, c.lastStamp, arrival) ||
              (gProvisional && !gClockInDoubt && stamp >= c.lastStamp - kStampStepBackMs)) &&
             !OtherClock(offset, floor) && !ConfirmsAnotherClock(stamp)) {
    // While the mapping is provisional every frame in order came sooner than the held ones
    // before it: it lowers the offset.
    c.jumpPending = false;
    // Behind its own car's last crossing: the frame contradicts the car's stamps.
    if (stamp < gLastStamp[car]) {
      Noise(frame);
      return;
    }
    // A frame that was held less than the ones before tells the offset better.
    if (offset < c.offset) {
      c.offset = offset;
      c.hold = hold;
    }
    c.floor = std::max(c.floor, floor);
    gFirstOnConnection = false;
  } else if (c.jumpPending && (Fits(stamp, c.jumpOffset, c.jumpStamp, arrival) ||
                                (gAway && stamp >= c.jumpStamp - kStampStepBackMs) ||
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
    const bool newClockInTheBurst = !sooner && gClockInDoubt && gAway;
    if (newClockInTheBurst) Flush();
    if (!sooner && gClockInDoubt && !gAway) SettleTheBacklogBefore(c.jumpStamp);
    if (!sooner) {
      // The unit's clock did jump: a new clock.
      ++c.clock;
      gLastStamp.fill(-1);
    }
    c.offset = mended;
    c.hold = mended == offset ? hold : c.jumpHold;
    c.floor = sooner ? std::max(c.floor, mendedFloor) : mendedFloor;
    gFirstOnConnection = false;
    if (!sooner) Provisional();
    if (newClockInTheBurst) gHoldLong = gProvisional;
    Crossing(c.jumpCar, c.jumpStamp, c.jumpCrossed);
  } else {
    c.jumpPending = true;
    c.jumpCar = car;
    c.jumpStamp = stamp;
    c.jumpOffset = offset;
    c.jumpHold = hold;
    c.jumpFloor = floor;
    c.jumpCrossed = crossed;
    Noise(frame);
    return;
  }
  if (Live().bDebug)
    DrzTrace(QStringLiteral("ID: ") + frame.at(1) + QStringLiteral("  String:") + frame);
  Drz().sLastLapFrame = frame;
  Crossing(car, stamp, crossed);
}

void FuelWithoutVirtualTank(int i, int level) {
  ControlUnitRecord& cu = gControlUnit[1];
  LaneRecord& lane = gLanes[i];
  cu.aFuel[i] = level;
  const double percent = basic::RoundHalfEven(100.0 / 15.0 * cu.aFuel[i]);
  if (percent > lane.dTankPercent) {
    // Refuelling in the unit's pit lane: announced once, the sound with every frame.
    if (!cu.aPitStopAnnounced[i] && gReporterOn) {
      cu.aPitStopAnnounced[i] = true;
      Step([&] {
        RaceReporter().AgentSpeak(lane.sDriverName + QStringLiteral(" macht einen Boxenstopp"),
                                  QString(), false, false);
      });
    }
    Step([&] { PlaySound(Live().iSoundRefuel); });
  }
  lane.dTankPercent = percent;
  Step([&] { TankCUAnzeigeDisplay(static_cast<int16_t>(i)); });
}

void FuelWithVirtualTank(int i, int level, int factor) {
  ControlUnitRecord& cu = gControlUnit[1];
  int k = level;
  if (cu.aRefuelCount[i] < factor - 1 && k <= 1 && cu.aTankState[i - 1] == 0) {
    // A fresh unit tank; the dialog's refill timer fills the car in the unit.
    k = 15;
    cu.aTankState[i - 1] = 1;
    cu.aRefuelCount[i] = static_cast<int16_t>(cu.aRefuelCount[i] + 1);
  } else if (k <= 1 && cu.aTankState[i - 1] != 0) {
    // Its fresh tank is due or on its way and the unit still reports the old one: counted as
    // full, so the unit's fill, when it shows, is no refuel in the pit lane.
    k = 15;
  } else if (k > cu.aLastFuel[i]) {
    if (cu.aRefuelCount[i] > 0) cu.aRefuelCount[i] = 1;
    if (k >= 14) cu.aRefuelCount[i] = 0;
    Step([&] { PlaySound(Live().iSoundRefuel); });
  }
  cu.aLastFuel[i] = static_cast<int16_t>(k);
  double used = 15 - k;
  if (cu.aRefuelCount[i] > 0) used += cu.aRefuelCount[i] * 15.0;
  const double capacity = factor * 15.0;
  gLanes[i].dTankPercent = basic::RoundHalfEven((capacity - used) / capacity * 100.0);
  Step([&] { TankCUAnzeigeDisplay(static_cast<int16_t>(i)); });
}

void FuelOfCar(int i, QChar c) {
  // "0".."?" are the levels 0..15 ("?" no value); anything else is no level at all.
  if (c.unicode() < '0' || c.unicode() > '?') return;
  const int factor = gControlUnit[1].iVirtualTankFactor;
  if (c == QLatin1Char('?')) {
    if (factor <= 1) {
      gLanes[i].dTankPercent = 100;
      Step([&] { TankCUAnzeigeDisplay(static_cast<int16_t>(i)); });
    }
    return;
  }
  const int level = c.unicode() - '0';
  if (factor <= 1) {
    FuelWithoutVirtualTank(i, level);
  } else {
    FuelWithVirtualTank(i, level, factor);
  }
}

void StartLight(int state) {
  ControlUnitRecord& cu = gControlUnit[1];
  SettingsRecord& s = Live();
  NoteStop();
  // A unit still racing after a stop here may show its light at rest all along: only a change
  // to rest or to its start button ends that race.
  if ((state == 0 || state == 1) && state != gLightState) gStoppedHere = false;
  // Back after being away: what the unit did meanwhile is followed first.
  if (StartMissedAtRest(state) || MissedStart(state)) StartLight(1);
  if (MissedRelease(state)) {
    ReleaseFromUnit(true);
    return;
  }
  // The unit's start button pressed while the mode window was open: its Ok ended the race that
  // Start began in the old mode while the unit's light still counted down. The unit's start is
  // the one the director meant for the new mode, and nothing of it has been driven yet.
  if (!cu.bRaceActive && gStartMode >= 0 && gStartMode != s.iRaceMode && gLightState >= 1 &&
      gLightState <= 6 && state >= 2 && state <= 7) {
    StartLight(1);
  }
  switch (state) {
    case 1:
      if (!cu.bRaceActive) {
        gReleaseEstimated = false;
        VirtuellerTankZurueckSetzen();
        cu.bRaceActive = true;
        Step([] { CmdF_Click(0); });
        // A refused Start ("Rennen ist fertig!") leaves no unit race to release.
        if (!gRaceArmed) cu.bRaceActive = false;
        gRaceTakenUp = cu.bRaceActive;
        gStartMode = cu.bRaceActive ? s.iRaceMode : -1;
      } else if (!s.bRaceOver && !cu.bPaused) {
        cu.bPaused = true;
        Step([] { PauseStart(); });
      }
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      for (int lamp = 0; lamp <= state - 2; ++lamp)
        Step([lamp] { ShowStartLamp(static_cast<int16_t>(lamp)); });
      break;
    case 7:
      ClearStartLamps();
      if (cu.bRaceActive && !cu.bPaused) {
        // The unit keeps reporting lights-out; only the first release times the race.
        if (s.bRaceReleased) break;
        gReleaseEstimated = false;
        // The release timer runs a little later (later still on a busy machine): the race
        // started when the unit's light went out, which it did after it answered the poll
        // before (showing its lamps) and before this frame was read: its earliest moment, so
        // that a time race's end lies no later than the unit's own and no crossing it stamped
        // after its end counts.
        if (!TimerZufallAmpel().running()) gReleaseHeardAt = LightsOutAtTheEarliest();
        // Read long before the program got to it (a busy start-up): released as of then.
        if (CurrentTimeBackend().now() - Now() > kPromptly) {
          ReleaseFromUnit(false);
          break;
        }
        s.bStartPhase = true;
        if (!TimerZufallAmpel().running()) {
          TimerZufallAmpel().setInterval(10);
          TimerZufallAmpel().setEnabled(true);
        }
        SetFunctionButton(2, true);
      } else if (cu.bRaceActive && cu.bPaused) {
        cu.bPaused = false;
        Step([] { PauseStopp(); });
        // The race runs again: no start light over it.
        if (!s.bPauseActive) HideStartLight();
      }
      break;
    case 9:
      if (cu.bRaceActive && !cu.bPaused) {
        Step([] { ShowMessage(Msg(MSG_FALSE_START) + QStringLiteral("?"), colour::kRed); });
        Step([] { CmdF_Click(2); });
        Step([&] { PlaySound(s.iSoundFalseStart); });
      }
      break;
    default: break;
  }
}

void FuelMode(QChar c) {
  ControlUnitRecord& cu = gControlUnit[1];
  SettingsRecord& s = Live();
  int32_t mode = 0;
  if (c == QLatin1Char('5') || c == QLatin1Char('=')) {
    mode = 1;
  } else if (c == QLatin1Char('6') || c == QLatin1Char('>')) {
    mode = 2;
  }
  static const char* const kTexts[3] = {"Tank:AUS", "Tank:Normal", "Tank:Real"};
  cu.aTankModeTexts[mode] = QString::fromLatin1(kTexts[mode]);
  s.tPitStop.bRefuel = mode != 0;
  s.tPitStop.bPitStopHardware = mode != 0;
  s.tPitStop.bTyreChange = false;
  s.tPitStop.bTopSpeed = false;
  if (mode != cu.lTankMode) Step([] { Screen().IntGridMorePlayerTank(); });
  cu.lTankMode = mode;
}

void StatusFrame(const QString& frame) {
  SettingsRecord& s = Live();
  ControlUnitRecord& cu = gControlUnit[1];
  DrzModel& drz = Drz();
  DrzTrace(frame + QStringLiteral(" T:") +
           basic::NumToText(
               basic::RoundHalfEven(QTime::currentTime().msecsSinceStartOfDay() / 10.0) / 100));
  drz.sLastStatusFrame = frame;
  if (s.bDebug) DrzTrace(frame);

  cu.aDeviceNames[0] = cu.aDeviceNames[2];
  SetFunctionButton(0, false);
  s.iControlUnitKind = kCuStatusFrames;
  s.tTrackPower.dTankLimit = 0;
  // Without the pit-lane adapter (flag 4 of the mode) the unit reports every tank empty.
  const int mode = frame.at(11).unicode() - '0';
  const bool pitLaneAdapter = mode >= 0 && mode <= 15 && (mode & 4) != 0;
  if (cu.bRaceActive && !cu.bPaused && pitLaneAdapter) {
    for (int i = 1; i <= kFuelCars && 2 + i <= frame.size(); ++i) FuelOfCar(i, frame.at(1 + i));
  }
  s.tTrackPower.bPowerOffAtFinish = false;
  s.tTrackPower.bFinishPowerOffRunning = false;
  const int state = DigitValue(frame, 11);
  const bool atRest = state == 0 || state == 8;
  if (gLightState < 0) {
    gAtRestWhenHeard = atRest && !cu.bRaceActive;
  } else if (state != gLightState) {
    gAtRestWhenHeard = false;
  }
  StartLight(state);
  // Crossings it held until this frame tell it races.
  if (gAtRestWhenHeard && HeldACrossing()) TakeUpRacingUnit();
  if (state != gLightState) {
    // The pace of its lamps, as heard while connected.
    const Ticks now = Now();
    StampLine(QStringLiteral("light ") + QString::number(state), now);
    const bool promptly = gLightState >= 0 && now - gPrevFrameAt <= kPromptly;
    if (state < 2 || state > 6) {
      gPaceFrom = -1;
      gAnchorLamp = -1;
      gLateLamp = -1;
    } else if (gAway || !promptly) {
      gLateLamp = state;
      gLateLampAt = now;
    } else {
      if (gPaceFrom >= 2 && state > gPaceFrom) {
        gLampPace = (now - gPaceFromAt) / (state - gPaceFrom);
      } else {
        gPaceFrom = state;
        gPaceFromAt = now;
      }
      gAnchorLamp = state;
      gAnchorAt = now;
    }
    gLightState = state;
    gLightSince = now;
  }
  if (frame.size() >= 12) FuelMode(frame.at(11));
  Step([] { Screen().SetStatusBar(); });
}

void EvaluateFrame(const QString& frame) {
  // A frame of the wrong length or with a wrong check character is line noise.
  if (!CuFrameIsSound(frame)) {
    Noise(frame);
    return;
  }
  Live().bControlUnit = true;
  const Ticks now = Now();
  gPrevFrameAt = gLastFrameAt;
  gLastFrameAt = now;
  if (gAway || (gPrevFrameAt > 0 && now - gPrevFrameAt > kPromptly) ||
      (gPolledAt >= 0 && now - gPolledAt > kPromptly))
    gHeardLateAt = now;
  if (ControlUnitRecord& cu = gControlUnit[1]; cu.bLinkDown) {
    cu.bLinkDown = false;
    Step([] { Screen().SetStatusBar(); });
  }
  // A gap without a frame while the race waits in the unit's light here (a stalled machine
  // sent no polls) is as if the link had been away: the unit may have released it meanwhile
  // and held its first crossings.
  // The frame that shows a gap answered the poll before it (a stalled machine reads it only as
  // it runs again): a status frame then ends no being away, the unit may have held crossings
  // since.
  bool staleAfterGap = false;
  const ControlUnitRecord& unit = gControlUnit[1];
  if (unit.bRaceActive && !Live().bRaceReleased && gLightState >= 0 && gPrevFrameAt > 0 &&
      now - gPrevFrameAt > kPromptly) {
    staleAfterGap = !gAway && gPolledAt >= 0;
    MarkAway(gPrevFrameAt);
    gGapFrom = gPrevFrameAt;
    gGapEnd = now;
  }
  // So is a gap between answers to polls after the release, before any lap frame mapped the
  // unit's clock: the crossings it held over the gap would map it with their hold, and a first
  // lap ending in the gap would keep it.
  if (unit.bRaceActive && Live().bRaceReleased && !gUnitClock.known && !gAway &&
      gPolledAt >= 0 && gLightState >= 0 && gPrevFrameAt > 0 && now - gPrevFrameAt > kPromptly) {
    MarkAway(gPrevFrameAt);
    staleAfterGap = true;
  }
  // A unit heard first with crossings it held keeps them until its first status frame, however
  // long its backlog takes at a slow machine's polls: before it no race is under way here, and
  // they would count nowhere.
  const bool noRaceYet = gLightState < 0 && !gControlUnit[1].bRaceActive && !Live().bRaceReleased;
  if (gProvisional && ((!gAway && !gHoldLong && now - gFreshSince > kFreshWait) ||
                       (now - gProvisionalSince > kHoldAtMost && !noRaceYet))) {
    Flush();
  }
  if (frame.at(1) == QLatin1Char(':')) TakeTheLastOfABacklog(now);
  if (frame.at(1) != QLatin1Char(':')) {
    LapFrame(frame);
  } else if (frame != Drz().sLastStatusFrame) {
    StatusFrame(frame);
  } else if (ControlUnitRecord& cu = gControlUnit[1]; cu.aDeviceNames[0] != cu.aDeviceNames[2]) {
    // Opening the port names a lap counter; a unit connected again whose status is unchanged
    // still sends status frames only a Control Unit sends.
    cu.aDeviceNames[0] = cu.aDeviceNames[2];
    Live().iControlUnitKind = kCuStatusFrames;
    Step([] { Screen().SetStatusBar(); });
  }
  // The unit held nothing when it sent a status frame. One read after a gap in hearing (a
  // stalled machine reads the answer to its last poll only as it runs again) may have been sent
  // as the gap began: the crossings it held after that were held since then.
  if (frame.at(1) == QLatin1Char(':')) {
    gLastStatusAt = gPrevFrameAt > 0 && now - gPrevFrameAt > kPromptly ? gPrevFrameAt : now;
    gStatusPolledAt = gPolledAt;
  }
  if (frame.at(1) == QLatin1Char(':') && gAway && !staleAfterGap) {
    gAway = false;
    gFreshSince = now;
  }
}

}  // namespace

namespace {
// One character other than "$" and "J" into the frame being collected.
void Collect(QString& buffer, QChar c) {
  if (c == QLatin1Char('#')) {
    buffer.clear();
  } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
    // The unit sends printable characters only: a control byte is line noise, dropped.
  } else if (buffer.size() >= kCuRxBufferMax) {
    // No frame is this long: what was collected is noise.
    buffer.clear();
  } else {
    buffer += c;
  }
}
}  // namespace

void DRZ_Receive(QChar sRec, Ticks readAt) {
  if (sRec == QLatin1Char('$')) {
    // The frame leaves the buffer first: characters that arrive while it is evaluated (a
    // box, the stop's question) start a frame of their own.
    const QString frame = gCuRxBuffer;
    gCuRxBuffer.clear();
    struct ReadAt {
      Ticks outer = gReadAt;
      Ticks outerPoll = gPolledAt;
      ~ReadAt() {
        gReadAt = outer;
        gPolledAt = outerPoll;
      }
    } restore;
    gPolledAt = -1;
    if (!gPollsOpen.empty()) {
      gPolledAt = gPollsOpen.front();
      gPollsOpen.pop_front();
    }
    // Never later than now.
    gReadAt = readAt >= 0 ? std::min(readAt, CurrentTimeBackend().now()) : -1;
    EvaluateFrame(frame);
  } else if (sRec == QLatin1Char('J')) {
    CuCommandAcknowledged();
  } else {
    Collect(gCuRxBuffer, sRec);
  }
  --gCuWatchdogCount;
}

QString CuFrameCompletedBy(const QByteArray& chars) {
  QString frame = gCuRxBuffer;
  for (char c : chars)
    if (c != 'J' && c != '$') Collect(frame, QChar::fromLatin1(c));
  return frame;
}

void ShowStartLamp(int16_t iLamp) {
  const SettingsRecord& s = Live();
  const ControlUnitRecord& cu = gControlUnit[1];
  // The window shows the unit's lamps only while the race here waits in its start light or in
  // the unit's pause with its light: a lamp frame out of order, or a stray one, opens nothing
  // over a race that runs or over the grid.
  const bool startLight = cu.bRaceActive && gRaceArmed && !s.bRaceReleased;
  const bool pauseLight = cu.bPaused && s.bPauseActive && s.bPauseStartLight;
  if (!startLight && !pauseLight) return;
  if (iLamp < 0 || iLamp >= kLampCount) return;
  PlaySound(s.iSoundStartLamp);
  StartLightState& ampel = MainModel().ampel;
  ampel.bVisible = true;
  ampel.PIC[iLamp] = kLitLamp;
  ModelChanged(ModelPart::StartLight);
}

void HideStartLight() {
  StartLightState& ampel = MainModel().ampel;
  if (!ampel.bVisible) return;
  ampel.bVisible = false;
  ModelChanged(ModelPart::StartLight);
}

void ClearStartLamps() {
  StartLightState& ampel = MainModel().ampel;
  for (int lamp = 0; lamp < kLampCount; ++lamp) ampel.PIC[lamp] = kDarkLamp;
  ModelChanged(ModelPart::StartLight);
}

void CuPollWritten(Ticks at) { gPollsOpen.push_back(at); }

void NewCuConnection() {
  // Whatever came before the line went down is no part of the next frame.
  gCuRxBuffer.clear();
  // The polls before went with the line; the bound of the last status frame holds for any
  // crossing reported after it, whichever unit sends it.
  gPollsOpen.clear();
  gFirstOnConnection = true;
  gUnitClock.jumpPending = false;
  MarkAway(gLastFrameAt);
  // What it held comes before its first status frame: on the old clock, or on a new one.
  if (gUnitClock.known && !gProvisional && Live().iControlUnitKind == kCuStatusFrames) {
    gClockInDoubt = true;
    gHoldLong = true;
  }
}

void ForgetCuClock() {
  gUnitClock = UnitClock();
  gCarClock.fill(CarClock());
  gLastStamp.fill(-1);
  gAway = false;
  gAwayFrom = 0;
  gLastFrameAt = 0;
  gFreshSince = 0;
  gLastStatusAt = 0;
  gLightState = -1;
  gLightSince = 0;
  gLampPace = kTicksPerSecond;
  gPaceFrom = -1;
  gPaceFromAt = 0;
  gAnchorLamp = -1;
  gAnchorAt = 0;
  gLateLamp = -1;
  gLateLampAt = 0;
  gPrevFrameAt = 0;
  gGapFrom = 0;
  gGapEnd = -1;
  gHeardLateAt = -1;
  gReleaseEstimated = false;
  gReleaseOpen = false;
  gReleaseFloor = 0;
  gReleaseCeiling = 0;
  gReleaseAt = 0;
  gReleasing = false;
  gFirstCrossingSeen = false;
  gFirstCrossing = 0;
  gRaceTakenUp = false;
  gStoppedHere = false;
  gStartMode = -1;
  gAtRestWhenHeard = false;
  gProvisional = false;
  gProvisionalSince = 0;
  gHeld.clear();
  gClockInDoubt = false;
  gHoldLong = false;
  gPollsOpen.clear();
  gPolledAt = -1;
  gStatusPolledAt = -1;
  gFirstOnConnection = false;
}

void VirtuellerTankZurueckSetzen() {
  ControlUnitRecord& cu = gControlUnit[1];
  cu.aRefuelCount.fill(0);
  cu.aLastFuel.fill(16);
}

bool CuMayHoldCrossingsBefore(Ticks tEnd) {
  const SettingsRecord& s = Live();
  // A lap counter sends no status frames: it never tells that it holds nothing.
  if (s.iControlUnitKind != kCuStatusFrames) return false;
  // A unit pulled out or lost still holds what it stamped: only one that is no lap source
  // any more has nothing to wait for.
  if (!s.bControlUnit && !gControlUnit[1].bLinkDown) return false;
  return gLastStatusAt < tEnd || CuHoldsCrossings();
}

bool CuHoldsCrossings() { return gProvisional && HeldACrossing(); }
