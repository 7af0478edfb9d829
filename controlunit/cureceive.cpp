#include "controlunit/cureceive.h"

#include <QString>
#include <QTime>
#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "controlunit/cuclockmap.h"
#include "controlunit/cucommands.h"
#include "controlunit/culightfollower.h"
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
#include "race/finish.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/pitstop.h"
#include "race/services.h"
#include "race/start.h"
#include "race/stop.h"
#include "race/state.h"
#include "race/trace.h"

namespace {

constexpr int16_t kDarkLamp = 1;
constexpr int16_t kLitLamp = 2;
constexpr int kLampCount = 5;
constexpr int kFuelCars = 6;
// The unit is polled quickly for the first laps no longer than this after its release.
constexpr Ticks kFirstLapsQuickly = 15 * kTicksPerSecond;

int DigitValue(const QString& frame, int position) {
  if (frame.size() < position) return 0;
  const QChar c = frame.at(position - 1);
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

void Noise(const QString& frame) {
  if (Live().bDebug) DrzTrace(QStringLiteral("$ ; ") + frame);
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

// The frame evaluation: lap frames through the mapping of the unit's clock to the race, status
// frames to the fuel, the fuel mode and, through the follower of the start light, the race's
// start, release, pause and false start.
class CuReceiver final : public CuClockMap::Sink {
 public:
  CuReceiver() : clock_(*this) {}

  void Receive(QChar sRec, Ticks readAt);
  void PollWritten(Ticks at) { clock_.PollWritten(at); }
  void NewConnection() { clock_.NewConnection(Live().iControlUnitKind == kCuStatusFrames); }
  void Searched() { light_.Searched(); }
  void Forget() {
    clock_.Reset();
    light_.Reset();
    lateBy_.fill(0);
    releasing_ = false;
    counted_.clear();
    replay_.clear();
    goingOn_ = false;
    releasedAt_ = -1;
    releasedEstimated_ = false;
  }
  bool MayHoldCrossingsBefore(Ticks tEnd) const {
    return clock_.lastStatusAt() < tEnd || HoldsCrossings();
  }
  // (A crossing on what may be another clock waits for the next frame to confirm it: status
  // frames read meanwhile tell nothing of it.)
  bool HoldsCrossings() const {
    return clock_.HoldsCrossings() || clock_.Waiting() || clock_.CrossingOnTrial();
  }
  // The race here waits in the unit's light.
  bool LightCountsDown() const {
    const ControlUnitRecord& cu = gControlUnit[1];
    return light_.state() >= 1 && light_.state() <= 6 && cu.bRaceActive && !cu.bPaused &&
           !Live().bRaceReleased;
  }
  bool PollsAnswered() const { return clock_.pollsOpen() == 0; }
  // A race runs here on a mapping that being away or another clock left loose.
  bool MappingUnpinned() const {
    const ControlUnitRecord& cu = gControlUnit[1];
    return clock_.Unpinned() && cu.bRaceActive && !cu.bPaused && Live().bRaceReleased;
  }
  bool PollQuickly() const {
    const ControlUnitRecord& cu = gControlUnit[1];
    if (LightCountsDown() || MappingUnpinned()) return true;
    // Each car's first lap fixes the mapping its later crossings keep (see Count): from the
    // first lap frame on, while a car that crossed has its first lap to come, quicker frames
    // narrow it. Not while what the unit held after being away (a stall, a lost line) maps it.
    if (!cu.bRaceActive || cu.bPaused || !Live().bRaceReleased || !clock_.known() ||
        clock_.away() || clock_.HoldsCrossings() || releasedAt_ < 0 ||
        Now() - releasedAt_ > kFirstLapsQuickly)
      return false;
    for (int lane = 1; lane <= kMaxLanes; ++lane)
      if (gLanes[lane].bStarted && gLanes[lane].iLaps == 0) return true;
    return false;
  }

  // Crossings that wait for a loose mapping go out once it is tight, or after a while.
  void LetWaitingGo() { clock_.LetWaitingGo(CurrentTimeBackend().now()); }
  void LetAllGo() { clock_.LetAllGo(CurrentTimeBackend().now()); }

  // CuClockMap::Sink
  void Count(const CuCrossing& crossing) override;
  Ticks CountHeldFrom() override;
  bool FixesMapping(const CuCrossing& x) override {
    if (!x.crossed || gControlUnit[1].bPaused || !RaceRunning()) return false;
    const LaneRecord& l = gLanes[x.car];
    return l.bStarted && (!x.timed || l.iLaps == 0);
  }
  bool RaceRunning() override { return gControlUnit[1].bRaceActive && Live().bRaceReleased; }
  Ticks LatestRelease() override {
    return gControlUnit[1].bRaceActive && Live().bRaceReleased
               ? light_.LatestOpenRelease()
               : std::numeric_limits<Ticks>::max();
  }
  bool MaySendStatusFrames() override {
    return Live().iControlUnitKind == kCuStatusFrames || light_.state() < 0;
  }

 private:
  // When the end of the frame being evaluated was read.
  Ticks Now() const { return readAt_ >= 0 ? readAt_ : CurrentTimeBackend().now(); }
  void EvaluateFrame(const QString& frame);
  void LapFrame(const QString& frame);
  void StatusFrame(const QString& frame);
  void StartLight(int state);
  void ReleaseFromUnit(bool late, bool heardRacing = false);
  void ApplyRelease();
  bool TakeUpRacingUnit();
  bool MissedStart(int state) {
    return light_.MissedStart(state, clock_.away(), gControlUnit[1].bRaceActive,
                              Live().iControlUnitKind == kCuStatusFrames);
  }
  // What it showed meanwhile was not seen, as if it had been away: since the frame before was
  // sent (a stalled machine reads the answer to its last poll only as it runs again).
  bool StartMissedAtRest(int state) {
    if (!light_.StartMissedAtRest(state, gControlUnit[1].bRaceActive, clock_.heardLateAt(),
                                  clock_.prevFrameAt()))
      return false;
    clock_.MarkAway(std::min(clock_.prevFrameAt(), sent_.prev));
    return true;
  }

  // The race the mode window's Ok ended goes on in the new mode.
  void GoOnInTheNewMode();
  // The crossings counted before it, once it is released.
  void Replay();
  // No car has crossed in the race here.
  static bool Undriven();

  CuClockMap clock_;
  CuLightFollower light_;
  // The crossings counted since the release here, and when it was: a race the mode window's Ok
  // ended after the unit's lights-out goes on in the new mode with them.
  struct Counted {
    int16_t car;
    Ticks at;
    bool timed;
  };
  std::vector<Counted> counted_;
  // Those still to count in the race that goes on in the new mode, and whether it is being
  // started and released.
  std::vector<Counted> replay_;
  bool goingOn_ = false;
  Ticks releasedAt_ = -1;
  bool releasedEstimated_ = false;
  // How much later than the mapping each car's crossings are timed: its first lap ran from the
  // release to a crossing on the mapping as it stood then, and its later crossings stay on that
  // one (see Count).
  std::array<Ticks, kMaxLanes + 1> lateBy_{};
  // When the end of the frame being evaluated was read (-1: now).
  Ticks readAt_ = -1;
  // When the unit sent it and the frame before, and when a status frame said the unit held
  // nothing (see CuClockMap): taken as it was read, since a release or a box it causes lets
  // later frames in before it is done.
  struct Sent {
    Ticks at = 0;
    Ticks prev = 0;
    Ticks status = 0;
  };
  Sent sent_;
  // The engine's own release runs: it sets the lanes to the moment it runs and lets crossings
  // in while its go picture shows; they are counted from the release as the unit gave it.
  bool releasing_ = false;
};

CuReceiver& Receiver() {
  static CuReceiver receiver;
  return receiver;
}

// The release goes to the lanes whose first lap is still to come, and to the race clock.
void CuReceiver::ApplyRelease() {
  SettingsRecord& s = Live();
  if (!s.bRaceReleased) return;
  const Ticks at = light_.releaseAt();
  const Ticks deadTime = SecondsToTicks(s.dDeadTime);
  for (int lane = 1; lane <= kMaxLanes; ++lane) {
    LaneRecord& l = gLanes[lane];
    if (l.iLaps != 0) continue;
    l.dLapStart = at;
    if (!l.bStarted) l.dLastContact = TicksMinus(at, deadTime);
  }
  s.dRaceStartTime = TicksToSeconds(at);
}

void CuReceiver::Count(const CuCrossing& x) {
  if (x.crossed) {
    if (releasing_) ApplyRelease();
    Replay();
  }
  const int car = x.car;
  LaneRecord& l = gLanes[car];
  Ticks& lateBy = lateBy_[static_cast<size_t>(car)];
  // A car's first crossing in a race, or its first on another clock (its lap across has no
  // stamp difference): on the mapping as it stands.
  if (!l.bStarted || !x.timed) lateBy = 0;
  if (x.shift != 0) {
    // Before its first lap, the car's last contact moves along with the mapping, so its first
    // lap runs from the release to its crossing on the mapping as it stands. Once that lap is
    // counted its crossings stay on the mapping it was timed on: its laps stay the stamps'
    // differences and its total the time from the release to its last crossing, so a time race's
    // end judges each crossing by the total it would give (a quicker frame since would otherwise
    // leave a total above the race time on a crossing taken as before the end).
    if (l.iLaps != 0) {
      lateBy -= x.shift;
    } else if (l.bStarted) {
      l.dLastContact += x.shift;
    }
  }
  const Ticks at = x.at + lateBy;
  // Each crossing's time beside the frames, read at the frame's time.
  if (x.crossed)
    StampLine(QStringLiteral("lap car %1 stamp %2 at %3 read").arg(car).arg(x.stamp).arg(
                  TicksToSeconds(at), 0, 'f', 4),
              Now());
  bool timed = x.timed;
  // The first lap runs from the release: when that was estimated, the lap has no stamps.
  if (light_.releaseEstimated() && l.bStarted && l.iLaps == 0) timed = false;
  const auto index = static_cast<int16_t>(car);
  // The race going on in the new mode is not released yet: the crossing counts after those
  // counted before, once it is.
  if (x.crossed && goingOn_ && !Live().bRaceReleased) {
    NotifyCuLap(index);
    replay_.push_back({index, at, timed});
    gControlUnit[1].aPitStopAnnounced[car] = false;
    return;
  }
  if (x.crossed && Live().bRaceReleased &&
      light_.SettleByCrossing(l.bStarted, l.iLaps, l.dLastContact, at)) {
    StampLine(QStringLiteral("release settled"), light_.releaseAt());
    ApplyRelease();
  }
  if (x.crossed) {
    NotifyCuLap(index);
    // Also once the race here has stopped after the unit's release: it may go on in another
    // mode (the mode window's Ok stopped it), with every crossing since.
    if (Live().bRaceReleased || (releasedAt_ >= 0 && !gControlUnit[1].bRaceActive))
      counted_.push_back({index, at, timed});
    Step([&] {
      // A time race ends on the unit's clock: its release plus the race time. Which side of it
      // a crossing lies on follows the mapping the frames tell best by now, while the car's
      // laps keep the mapping its first lap was timed on (the stamps' differences).
      std::optional<SideOfTheEnd> side;
      if (Ticks mapped = 0; clock_.MappedNow(x, mapped)) side.emplace(CrossedAfterTimeUp(mapped));
      CarEventAt(index, at, 0, timed);
    });
  }
  gControlUnit[1].aPitStopAnnounced[car] = false;
}

Ticks CuReceiver::CountHeldFrom() {
  // A lap counter (no status frame ever) held what its cars drove before a race started here.
  const SettingsRecord& s = Live();
  const bool before = light_.state() < 0 && !gControlUnit[1].bRaceActive && s.bRaceReleased;
  return before ? SecondsToTicks(s.dRaceStartTime) : std::numeric_limits<Ticks>::min();
}

// The unit released the race: here at once, timed from the estimate when it happened while
// the link was away or between two polls. A unit first heard with its light at rest while it
// raced tells nothing of its light: the first laps alone settle the release.
void CuReceiver::ReleaseFromUnit(bool late, bool heardRacing) {
  SettingsRecord& s = Live();
  // Lights-out heard, its release timer still to run: the release is when it was heard.
  Ticks at = !late && gReleaseHeardAt >= 0 ? std::min(gReleaseHeardAt, Now()) : Now();
  // The frame that tells it (lights-out, a crossing) was sent no later than this: a stalled
  // machine reads it long after.
  if (sent_.at > 0) at = std::min(at, sent_.at);
  // The last frame heard before the release was missed; the unit answered the poll of the
  // frame before with the light not yet out, so that poll bounds it too (polls far apart on a
  // starved machine, each read at once).
  const Ticks lastHeard = clock_.away()                ? clock_.awayFrom()
                          : light_.JustAfterAGap(Now()) ? light_.gapFrom()
                                                        : sent_.prev;
  // (A poll written after that frame was read is not the one it answered: a busy start-up gets
  // to its first frames only after its next polls, those before gone with a reopened port.)
  const Ticks prevPolledAt = clock_.prevPolledAt();
  const Ticks heardBefore =
      prevPolledAt <= clock_.prevFrameAt() ? std::max(lastHeard, prevPolledAt) : lastHeard;
  at = light_.EstimateRelease(late, heardRacing, at, heardBefore);
  // The estimate and what it came from, beside the frames in the stamps.
  if (late) {
    StampLine(QStringLiteral("release heard before"), heardBefore);
    StampLine(QStringLiteral("release estimated"), at);
  }
  ClearStartLamps();
  s.bStartPhase = true;
  TimerZufallAmpel().setEnabled(false);
  SetFunctionButton(2, true);
  light_.Released(at, late);
  releasedAt_ = at;
  releasedEstimated_ = late;
  gReleaseHeardAt = -1;
  // Timed by when its frame was read, not by when the program got to it.
  const bool moved = late || at < CurrentTimeBackend().now();
  releasing_ = moved;
  Step([] { TimerZufallAmpel_Timer(); });
  releasing_ = false;
  if (moved) ApplyRelease();
}

// A unit first heard at rest that reports a crossing is racing: its race is taken up, released
// as its first laps tell.
bool CuReceiver::TakeUpRacingUnit() {
  if (!light_.TakeUpRacing(gControlUnit[1].bRaceActive)) return false;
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

void CuReceiver::LapFrame(const QString& frame) {
  const int car = DigitValue(frame, 2);
  const int64_t stamp = clock_.Unwrapped(CuLapStamp(frame));
  // Only cars the lane records know; any other digit would index past them.
  if (car < 1 || car > kMaxLanes || stamp < 0) {
    Noise(frame);
    return;
  }
  // The unit repeats a frame on several polls, the one that does not fit as well.
  if (clock_.Repeats(car, stamp)) return;
  const bool crossed = frame.at(10) == QLatin1Char('1');
  // What this frame tells of the unit is taken before a release below lets later frames in.
  const CuClockMap::Bounds bounds = clock_.BoundsOf(stamp, Now());
  if (crossed) {
    // The unit counts crossings only after its release: one that comes while its race is in
    // its start light here tells that the release was missed.
    // So does one while its light shows lamps here: lights-out was missed.
    const ControlUnitRecord& cu = gControlUnit[1];
    if (MissedStart(7)) StartLight(1);
    if (!TakeUpRacingUnit() && cu.bRaceActive && !cu.bPaused && !Live().bRaceReleased) {
      const int light = light_.state();
      if (clock_.away() || TimerZufallAmpel().running()) {
        ReleaseFromUnit(clock_.away());
      } else if (light >= 2 && light <= 6) {
        ReleaseFromUnit(true);
      } else if (light == 0 || light == 8) {
        // Its start button heard, then its light at rest (or 8) with no lamp: they came while
        // nothing was heard (a stalled start-up reads the answer to its first poll only as it
        // runs again, and sees no gap). It races with its light at rest, which tells nothing of
        // its release: the first laps do.
        ReleaseFromUnit(true, true);
      }
    }
    // The unit repeated this crossing while the release ran: counted then.
    if (clock_.lastStampOf(car) == stamp) return;
  }
  if (clock_.Offer(car, stamp, crossed, Now(), bounds) != CuClockMap::Verdict::Taken) {
    Noise(frame);
    return;
  }
  if (Live().bDebug)
    DrzTrace(QStringLiteral("ID: ") + frame.at(1) + QStringLiteral("  String:") + frame);
  Drz().sLastLapFrame = frame;
  clock_.Take(car, stamp, crossed);
}

void CuReceiver::StartLight(int state) {
  ControlUnitRecord& cu = gControlUnit[1];
  SettingsRecord& s = Live();
  light_.NoteStop(cu.bRaceActive);
  // A unit still racing after a stop here may show its light at rest all along: only a change
  // to rest or to its start button ends that race.
  light_.RestOrButton(state);
  // Back after being away: what the unit did meanwhile is followed first.
  if (StartMissedAtRest(state) || MissedStart(state)) StartLight(1);
  if (light_.MissedRelease(state, cu.bRaceActive, cu.bPaused, s.bRaceReleased, clock_.away(),
                           Now())) {
    ReleaseFromUnit(true);
    return;
  }
  switch (state) {
    case 1:
      // Nothing driven in a race taken up past its release or with the unit at rest since:
      // whatever the unit showed before, its start button is the director's start, not a
      // pause. The race nobody drove goes without a word.
      if (cu.bRaceActive && light_.ButtonStartsAfresh(s.bRaceReleased, cu.bPaused, !Undriven()))
        Step([] { RennenStopp(true); });
      if (!cu.bRaceActive) {
        light_.StartOver();
        counted_.clear();
        releasedAt_ = -1;
        VirtuellerTankZurueckSetzen();
        cu.bRaceActive = true;
        Step([] { CmdF_Click(0); });
        // A refused Start ("Rennen ist fertig!") leaves no unit race to release.
        if (!gRaceArmed) cu.bRaceActive = false;
        light_.StartedHere(cu.bRaceActive, s.iRaceMode);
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
      // Crossings heard at rest after a gap in hearing took a race up as free driving; the
      // unit shows lights-out since: it was started meanwhile, its race is no free driving.
      if (cu.bRaceActive && gRaceTakenUpByItself &&
          (light_.state() == 0 || light_.state() == 8)) {
        gRaceTakenUpByItself = false;
        MainWindowModel& m = MainModel();
        if (m.lbl0.sCaption.startsWith(QStringLiteral("Rennen ohne Startampel"))) {
          m.lbl0.bVisible = false;
          ModelChanged(ModelPart::Label, 0);
        }
      }
      if (cu.bRaceActive && !cu.bPaused) {
        // The unit keeps reporting lights-out; only the first release times the race.
        if (s.bRaceReleased) break;
        light_.ClearEstimate();
        // The release timer runs a little later (later still on a busy machine): the race
        // started when the unit's light went out, between the answer before (showing its
        // lamps) and this one. Taken in the middle of what they allow, on the scale its
        // crossings are mapped on, a time race's end lies within half of that from the unit's.
        if (!TimerZufallAmpel().running()) {
          gReleaseHeardAt = CuLightFollower::LightsOut(
              Now(), clock_.prevFrameAt(), clock_.prevPolledAt(), clock_.quickestAnswer());
          // Where the answers put it, beside the frames in the stamps: from here to this read.
          StampLine(QStringLiteral("lights-out after"), 2 * gReleaseHeardAt - Now());
        }
        releasedAt_ = gReleaseHeardAt;
        releasedEstimated_ = false;
        // Read long before the program got to it (a busy start-up): released as of then.
        if (CurrentTimeBackend().now() - Now() > kCuPromptly) {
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

bool CuReceiver::Undriven() {
  for (int lane = 1; lane <= kMaxLanes; ++lane)
    if (gLanes[lane].bStarted || gLanes[lane].iLaps != 0) return false;
  return true;
}

// The unit's start button came while the mode window was open, and its Ok ended the race that
// Start began in the old mode. The unit's start is the one the director meant for the new mode:
// it starts again in it, released when the unit released it (the Ok's questions may have stood
// past its lights-out), with every crossing counted since. A start the unit gave up (its light
// back at rest before any release) is none.
void CuReceiver::GoOnInTheNewMode() {
  const ControlUnitRecord& cu = gControlUnit[1];
  if (!light_.GoOnInTheNewMode(cu.bRaceActive)) return;
  const Ticks releasedAt = releasedAt_;
  if (releasedAt < 0 && (light_.state() < 1 || light_.state() > 6)) return;
  const bool estimated = releasedEstimated_;
  // Until its release, crossings that come (the race's start lets events run, crossings that
  // waited for the unit's clock go out) wait with those counted before; and its go picture
  // shows for a second, crossings read meanwhile counting at once: those counted before go
  // first, in order, or a car's later crossing would start it.
  replay_ = counted_;
  goingOn_ = true;
  StartLight(1);
  if (!cu.bRaceActive || releasedAt < 0) {
    goingOn_ = false;
    replay_.clear();
    return;
  }
  gReleaseHeardAt = releasedAt;
  ReleaseFromUnit(false);
  goingOn_ = false;
  if (estimated) light_.Released(releasedAt, true);
  Replay();
  // Not released (a stop meanwhile): they belong to no race to come.
  replay_.clear();
}

void CuReceiver::Replay() {
  if (!Live().bRaceReleased) return;
  const std::vector<Counted> counted = std::exchange(replay_, {});
  for (const Counted& c : counted) {
    counted_.push_back(c);
    Step([&c] { CarEventAt(c.car, c.at, 0, c.timed); });
  }
}

void CuReceiver::StatusFrame(const QString& frame) {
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
  light_.FirstHeard(state, cu.bRaceActive);
  if (!light_.StandsSinceSearch(state, cu.bRaceActive)) {
    StartLight(state);
  } else {
    // After a port search the light as it stands starts nothing, and a race here in it goes on
    // as it was.
    light_.NoteStop(cu.bRaceActive);
    light_.RestOrButton(state);
  }
  // Crossings it held until this frame tell it races.
  if (light_.atRestWhenHeard() && clock_.HeldACrossing()) TakeUpRacingUnit();
  if (state != light_.state()) {
    // The pace of its lamps, as heard while connected.
    const Ticks now = Now();
    StampLine(QStringLiteral("light ") + QString::number(state), now);
    light_.Heard(state, sent_.at, sent_.prev, clock_.away());
  }
  light_.StatusHeard(state);
  if (frame.size() >= 12) FuelMode(frame.at(11));
  Step([] { Screen().SetStatusBar(); });
}

void CuReceiver::EvaluateFrame(const QString& frame) {
  // A frame of the wrong length or with a wrong check character is line noise.
  if (!CuFrameIsSound(frame)) {
    Noise(frame);
    return;
  }
  Live().bControlUnit = true;
  const Ticks now = Now();
  clock_.FrameRead(now);
  sent_ = {clock_.sentAt(), clock_.prevSentAt(), clock_.SaidAt(now)};
  if (ControlUnitRecord& cu = gControlUnit[1]; cu.bLinkDown) {
    cu.bLinkDown = false;
    Step([] { Screen().SetStatusBar(); });
  }
  light_.SetMode(Live().iRaceMode);
  GoOnInTheNewMode();
  // The release as the race has it (the first laps may have settled it since).
  if (gControlUnit[1].bRaceActive && Live().bRaceReleased) {
    releasedAt_ = SecondsToTicks(Live().dRaceStartTime);
    releasedEstimated_ = light_.releaseEstimated();
  }
  const bool status = frame.at(1) == QLatin1Char(':');
  const ControlUnitRecord& unit = gControlUnit[1];
  const bool readGap = clock_.prevFrameAt() > 0 && now - clock_.prevFrameAt() > kCuPromptly;
  // The frame before was read long after the unit sent it and was taken as it came (the
  // answer to a start-up's first poll, read only as the stalled machine ran again, started the
  // race here): the gap in hearing lies before this frame.
  const bool sentGap = !readGap && !clock_.away() && sent_.prev > 0 &&
                       sent_.prev < clock_.prevFrameAt() && now - sent_.prev > kCuPromptly;
  const bool gap = readGap || sentGap;
  // The gap began when the frame before was sent: read long after that (the stale answer a
  // stalled machine reads as it runs again), it tells nothing of the time up to its read.
  const Ticks heardBeforeGap = readGap ? std::min(clock_.prevFrameAt(), sent_.prev) : sent_.prev;
  // A gap without a frame while the race waits in the unit's light here (a stalled machine
  // sent no polls) is as if the link had been away: the unit may have released it meanwhile
  // and held its first crossings.
  // The frame that shows a gap answered the poll before it (a stalled machine reads it only as
  // it runs again): a status frame then ends no being away, the unit may have held crossings
  // since.
  bool staleAfterGap = false;
  if (unit.bRaceActive && !Live().bRaceReleased && light_.state() >= 0 && gap) {
    staleAfterGap = readGap && !clock_.away() && clock_.polledAt() >= 0;
    clock_.MarkAway(heardBeforeGap);
    light_.Gap(heardBeforeGap, now);
  }
  // So is a gap between answers to polls after the release, before any lap frame mapped the
  // unit's clock: the crossings it held over the gap would map it with their hold, and a first
  // lap ending in the gap would keep it.
  if (unit.bRaceActive && Live().bRaceReleased && !clock_.known() && !clock_.away() &&
      clock_.polledAt() >= 0 && light_.state() >= 0 && gap) {
    clock_.MarkAway(heardBeforeGap);
    staleAfterGap = readGap;
  }
  // A unit heard first with crossings it held keeps them until its first status frame, however
  // long its backlog takes at a slow machine's polls: before it no race is under way here, and
  // they would count nowhere.
  const bool noRaceYet = light_.state() < 0 && !unit.bRaceActive && !Live().bRaceReleased;
  clock_.FlushIfDue(now, noRaceYet);
  if (status) clock_.TakeTheLastOfABacklog(now);
  // A race not yet under way here before this frame (the start button after a gap in hearing).
  const bool startsAfterGap = gap && !unit.bRaceActive && light_.state() >= 0;
  if (!status) {
    LapFrame(frame);
  } else if (frame != Drz().sLastStatusFrame) {
    StatusFrame(frame);
    // Its start button read after a gap came somewhere in it, and so may its lamps and
    // lights-out, the unit holding the crossings since: as if the link had been away since the
    // gap began, whichever poll this frame is paired with (a unit switched on late pairs its
    // answers with earlier polls, and the answer read as a stalled machine runs again looks
    // fresh).
    if (startsAfterGap && unit.bRaceActive && !Live().bRaceReleased && !clock_.away()) {
      staleAfterGap = readGap && clock_.polledAt() >= 0;
      clock_.MarkAway(heardBeforeGap);
      light_.Gap(heardBeforeGap, now);
    }
  } else if (ControlUnitRecord& cu = gControlUnit[1]; cu.aDeviceNames[0] != cu.aDeviceNames[2]) {
    // Opening the port names a lap counter; a unit connected again whose status is unchanged
    // still sends status frames only a Control Unit sends.
    cu.aDeviceNames[0] = cu.aDeviceNames[2];
    Live().iControlUnitKind = kCuStatusFrames;
    Step([] { Screen().SetStatusBar(); });
  }
  if (status) clock_.StatusRead(now, sent_.status, staleAfterGap);
  clock_.LetWaitingGo(now);
}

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

void CuReceiver::Receive(QChar sRec, Ticks readAt) {
  if (sRec == QLatin1Char('$')) {
    // The frame leaves the buffer first: characters that arrive while it is evaluated (a
    // box, the stop's question) start a frame of their own.
    const QString frame = gCuRxBuffer;
    gCuRxBuffer.clear();
    struct ReadAt {
      CuReceiver& r;
      Ticks outer = r.readAt_;
      Ticks outerPoll = r.clock_.polledAt();
      Sent outerSent = r.sent_;
      ~ReadAt() {
        r.readAt_ = outer;
        r.clock_.SetPolledAt(outerPoll);
        r.sent_ = outerSent;
      }
    } restore{*this};
    // Never later than now.
    readAt_ = readAt >= 0 ? std::min(readAt, CurrentTimeBackend().now()) : -1;
    clock_.TakeAnsweredPoll(Now());
    EvaluateFrame(frame);
  } else if (sRec == QLatin1Char('J')) {
    CuCommandAcknowledged();
  } else {
    Collect(gCuRxBuffer, sRec);
  }
  --gCuWatchdogCount;
}

}  // namespace

void DRZ_Receive(QChar sRec, Ticks readAt) { Receiver().Receive(sRec, readAt); }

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

void CuPollWritten(Ticks at) { Receiver().PollWritten(at); }

void NewCuConnection() {
  // Whatever came before the line went down is no part of the next frame.
  gCuRxBuffer.clear();
  Receiver().NewConnection();
}

void ForgetCuClock() { Receiver().Forget(); }

void CuLineSearched() { Receiver().Searched(); }

bool CuLightCountsDown() { return Receiver().LightCountsDown(); }

bool CuPollsAnswered() { return Receiver().PollsAnswered(); }

bool CuPollQuickly() { return Receiver().PollQuickly(); }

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
  return Receiver().MayHoldCrossingsBefore(tEnd);
}

bool CuHoldsCrossings() { return Receiver().HoldsCrossings(); }

void CuLetWaitingCrossingsGo() { Receiver().LetWaitingGo(); }

void CuTakeInCrossingsRead() { Receiver().LetAllGo(); }
