#include "race/carevent.h"

#include <optional>

#include "core/clock.h"
#include "core/colors.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/buttons.h"
#include "race/finish.h"
#include "race/fuel.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/lapverdict.h"
#include "race/model.h"
#include "race/pitcontacts.h"
#include "race/places.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/services.h"
#include "race/start.h"
#include "race/state.h"
#include "race/trace.h"

namespace {

constexpr int32_t kRecordBlue = colour::kBlue;
constexpr int32_t kBestLapBlue = colour::Rgb(0, 70, 255);

}  // namespace

PitEventKind EventKind() {
  const SettingsRecord& s = Live();
  if (!s.tPitStop.bPitStopHardware) return PitEventKind::None;
  const UsbBoxRecord& box = gUsbBox[1];
  if (s.iBoxType == kBoxPassiveSerial ||
      (s.iBoxType >= kBox2X2 && s.iSensorMode == kSensorContacts && s.iLaneCount == 4 &&
       !box.bConnected)) {
    return PitEventKind::SharedInput;
  }
  const bool ownInputs = (s.iBoxType >= kBox2X2 && s.iLaneCount <= 4 &&
                          s.iSensorMode >= kSensorContacts && box.iMode == kUsbNoMode) ||
                         s.iSimulation > 0 ||
                         (box.iMode >= kUsbCarIds && box.iMode <= kUsbContacts);
  if (ownInputs) return s.bPitLaneSensors ? PitEventKind::PitLaneBarriers : PitEventKind::OwnInputs;
  return PitEventKind::None;
}

FoldedInput FoldInput(int16_t iIndex, int16_t iPROX_Kontakt, PitEventKind kind) {
  const SettingsRecord& s = Live();
  FoldedInput f;
  f.lane = iIndex;
  if (kind == PitEventKind::OwnInputs || kind == PitEventKind::PitLaneBarriers) {
    if (iPROX_Kontakt == 3 || iPROX_Kontakt == 4) {
      f.partner = static_cast<int16_t>(iIndex + 4);
      f.pitInput = kind == PitEventKind::OwnInputs;
      return f;
    }
    // Pit inputs above the lane count fold onto their lanes; each step that applies keeps
    // the number it started from as the partner.
    if (s.iLaneCount == 2) {
      f.partner = f.lane;
      if (f.lane == 3 || f.lane == 4) {
        f.lane = static_cast<int16_t>(f.lane - 2);
        f.pitInput = true;
      }
    }
    if (s.iLaneCount == 3) {
      f.partner = f.lane;
      if (f.lane >= 4 && f.lane <= 6) {
        f.lane = static_cast<int16_t>(f.lane - 3);
        f.pitInput = true;
      }
    }
    if (s.iLaneCount == 3 || s.iLaneCount == 4) {
      f.partner = f.lane;
      if (f.lane >= 5 && f.lane <= 8) {
        f.lane = static_cast<int16_t>(f.lane - 4);
        f.pitInput = true;
      }
    }
    f.ignored = f.lane > LaneCount();
  } else if (kind == PitEventKind::None) {
    f.ignored = !s.tPitStop.bPitStopHardware && s.iBoxType >= kBox2X2 && s.iLaneCount == 2 &&
                (s.iSensorMode == kSensorContacts || s.iSensorMode == kSensorNoCarIds) &&
                f.lane >= 3;
  }
  return f;
}

namespace {

// Steps 9 to 18 for an event that may count: the lane is active and the race is under way.
// Returns the error number of a failure that was passed over (0 when none); -1 when the
// call ended without reaching the error-log step.
namespace {

// The screen may draw a lap's redraws at its next refresh while this lives.
struct LaterRedraws {
  LaterRedraws() { Screen().LapRedraws(true); }
  ~LaterRedraws() { Screen().LapRedraws(false); }
  LaterRedraws(const LaterRedraws&) = delete;
  LaterRedraws& operator=(const LaterRedraws&) = delete;
};

}  // namespace

long TakeEvent(int16_t lane, int16_t contact, PitEventKind kind, bool pitInput, int16_t partner,
               std::optional<Ticks> crossing, bool timed, bool provisional) {
  SettingsRecord& s = Live();
  LaneRecord& l = gLanes[lane];
  if (!(s.bStartPhase && s.bRaceReleased) || l.bFinished || AwaitsFinishVerdict(lane)) return 0;

  const Ticks now = crossing ? *crossing : GetExactSeconds();

  // A race that is over has handed its results over; its stop may still let events in (the
  // printout, a question), and whatever arrives then changes no lap.
  if (s.bRaceOver) return 0;
  // A time race is over at its end, whenever the clock's next tick comes: a crossing after it
  // ends the race at once and counts nothing (one that waits for every lane finishes lanes),
  // also when it is read only after the clock has stopped.
  if (!s.bEndWhenAllFinished && CrossedAfterTimeUp(now)) {
    EndTimeRaceNow();
    return 0;
  }

  // The first crossing counts no lap: the first lap runs from the release to the second.
  if (!l.bStarted) {
    GridCell(lane, gGridColumns.iColLaps).sText = QStringLiteral("--");
    ModelChanged(ModelPart::GridCell, lane);
    if (!pitInput) {
      l.bStarted = true;
      l.dLastContact = now;
      TopSpeedAtFirstCrossing(lane);
      ++l.iIntervalIndex;
      if (s.tPitStop.bPitDebug) {
        PitTrace(QString::number(lane) + QStringLiteral(": Start ") +
                 QString::number(l.iIntervalIndex) + QStringLiteral(" Zeit:") + TimeOfDayText());
      }
    }
    return 0;
  }

  Ticks sinceLapStart = 0;
  Ticks sinceLastContact = 0;
  if (!pitInput) {
    sinceLapStart = TicksMinus(now, l.dLapStart);
    sinceLastContact = TicksMinus(now, l.dLastContact);
  }

  if (kind != PitEventKind::None) {
    PitEvent e;
    e.lane = lane;
    e.contact = contact;
    e.kind = kind;
    e.eventTime = now;
    e.sinceLastContact = sinceLastContact;
    e.pitInput = pitInput;
    e.partner = partner;
    switch (PitContactStep(e)) {
      case PitOutcome::End: return -1;
      case PitOutcome::SpeedTrap:
        if (!SpeedTrapStep(lane, now)) return -1;
        break;
      case PitOutcome::LapTest: break;
    }
  }

  // Dead time, in whole ticks: exactly the dead time is enough.
  const Ticks deadTime = SecondsToTicks(s.dDeadTime);
  if (sinceLastContact < deadTime) return -1;
  if (sinceLapStart < deadTime) return -1;

  long error = 0;
  l.bFirstLapDone = true;
  TopSpeedAtLapAccepted(lane, now);
  // A lap driven on an empty tank or burst tyres is driven and timed, but takes no lap: it
  // stays in the lists with its reason and adds to the total.
  const LapKind struck = LapEndsStruck(lane);
  const bool driven = struck == LapKind::Counted;
  l.dLapTime = TicksToSeconds(sinceLapStart);
  l.dLastLapTime = l.dLapTime;
  l.dTotalTime += l.dLapTime;
  if (driven) l.iLaps = static_cast<int16_t>(l.iLaps + 1);
  l.iDriverTotalLaps = static_cast<int16_t>(l.iDriverTotalLaps + 1);
  // A lap that only pays back penalty laps (the count still below 1) is no best lap either.
  const bool counts = timed && driven && l.iLaps >= 1;
  // A provisional lap's best lap and records wait for its verdict.
  if (counts && !provisional && l.dBestLap > l.dLapTime) {
    l.dBestLap = l.dLapTime;
    l.lBestLapNumber = l.iLaps;
  }
  const double distance = s.iScale * s.dTrackLength / 1000;
  if (l.dLapTime != 0) {
    l.dLapSpeed = distance / (l.dLapTime / 3600);
  } else {
    error = distance == 0 ? err::kOverflow : err::kDivisionByZero;
  }
  // Logged before the gaps are drawn: the totals shown are what the logged laps add up to.
  // A struck lap carries the number that the lane's next counted lap drives again.
  AddToLapLog({lane, static_cast<int16_t>(driven ? l.iLaps : l.iLaps + 1), sinceLapStart, now, 0,
               struck, timed});
  GAPCalc();
  // The lap's grid cells, gap panel, status bar and chart point may wait for the screen's
  // next refresh: laps in a row are drawn once, and the next frame is not held up.
  {
    const LaterRedraws later;
    Screen().GAPAnzeigen();
  }

  // Records: the track record, or else the race's best lap.
  bool stopSpeech = true;
  bool recordSound = false;
  // No record from a lap without a time of its own, nor from one that does not count.
  if (counts && !provisional) LapRecords(lane, l.dLapTime, now, stopSpeech, recordSound);

  {
    const LaterRedraws later;
    // A struck lap is shown as the lane's last lap, but adds no line of a counted lap: the
    // lists are laid out anew with it under its reason.
    Screen().InGrid(lane, l.iLaps, l.dLapTime, l.dBestLap, l.dTotalTime, l.dLapSpeed, !driven);
    ModelChanged(driven ? ModelPart::LapLog : ModelPart::LapsTakenAway, lane);
    Screen().SetStatusBar();
  }
  // The struck lap's total shows now too: the clock comes along as it does with a counted lap.
  if (!driven) ShowRaceTimeNow();
  l.dLapTime = 0;
  // The next lap starts at this crossing, so the lap times add up to the race time.
  l.dLapStart = now;
  l.dLastContact = now;

  if (provisional) {
    AwaitVerdict({lane, now, TicksToSeconds(sinceLapStart), l.iLaps, timed, counts});
    return error;
  }
  // A lane that waits for the others to finish ends the event without its log line.
  if (!AfterAcceptedLap(lane, now, stopSpeech, recordSound)) return -1;
  return error;
}

void LapEvent(int16_t iIndex, int16_t iPROX_Kontakt, std::optional<Ticks> crossing,
              bool timed = true, bool provisional = false) {
  // The lane table ends at 8; only the TCP input can name more.
  if (iIndex > kMaxLanes) return;
  // A confirmed abort: the race is kept as it stood, nothing more counts.
  if (gAbortHeld) return;
  try {
    SettingsRecord& s = Live();
    if (s.bPauseActive) {
      ShowMessage(Msg(MSG_PAUSE_ACTIVE), colour::kRed);
      return;
    }

    const PitEventKind kind = EventKind();
    const FoldedInput in = FoldInput(iIndex, iPROX_Kontakt, kind);
    if (in.ignored) return;
    const int16_t lane = in.lane;

    // A lane above the lane count takes no part in the race, whatever its source: no lap, no
    // record, no false start, no race end.
    if (lane <= 0 || lane > LaneCount()) return;
    LaneRecord& l = gLanes[lane];
    if (l.bInactive) return;

    // Training and qualifying have no start light: the first event of a started session
    // releases it.
    if ((gTrainingMode || gQualifyingMode) && gRaceArmed) {
      s.bStartPhase = true;
      s.bRaceReleased = true;
    }
    if (!s.bStartPhase && !s.bRaceReleased) return;

    if (s.bStartPhase && !s.bRaceReleased) {
      ShowMessage(Msg(MSG_FALSE_START) + l.sDriverName, colour::kRed);
      PlaySound(s.iSoundFalseStart);
      if (!s.tTrackPower.bFalseStartPowerCut) {
        CmdF_Click(2);
        return;
      }
      // The lane loses its power until its penalty time after the release has passed. A USB
      // box that is away right now gets the cut with its outputs once it is back.
      bool& cut = s.tTrackPower.aLanePowerCut[lane];
      const UsbBoxRecord& box = gUsbBox[1];
      const bool boxSwitches = s.iComPort2Mode == kPort2UsbPower && (box.bAlive || box.bConnected);
      if (!cut) cut = SwitchLanePower(lane, true) || boxSwitches;
      return;
    }

    const long error =
        TakeEvent(lane, iPROX_Kontakt, kind, in.pitInput, in.partner, crossing, timed, provisional);
    if (error > 0) WriteLogFile(QStringLiteral("CarEvent(%1)").arg(iIndex), error, false);
  } catch (...) {
    LogCurrentException(QStringLiteral("CarEvent(%1)").arg(iIndex));
  }
}

}  // namespace

void CarEvent(int16_t iIndex, int16_t iPROX_Kontakt) { LapEvent(iIndex, iPROX_Kontakt, {}); }

void CarEventAt(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bTimed) {
  LapEvent(iIndex, iPROX_Kontakt, tCrossing, bTimed);
}

void CarEventAwaitingVerdict(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bTimed) {
  LapEvent(iIndex, iPROX_Kontakt, tCrossing, bTimed, true);
}

void LapRecords(int16_t lane, double dLapTime, Ticks now, bool& stopSpeech, bool& recordSound) {
  SettingsRecord& s = Live();
  LaneRecord& l = gLanes[lane];
  if (dLapTime < s.dTrackRecord && !gRaceTakenUpByItself) {
    RecordSetByLap(lane, now, true);
    s.dTrackRecord = dLapTime;
    s.sTrackRecordHolder = l.sDriverName;
    s.dRaceBestLap = dLapTime;
    s.sRaceBestLapDriver = l.sDriverName;
    ShowMessage(Msg(MSG_TRACK_RECORD) + l.sDriverName, kRecordBlue);
    if (gReporterOn) {
      RaceReporter().AgentSpeak(QStringLiteral("Neuer Streckenrekord von ") + l.sDriverName,
                                QString(), false, false);
      stopSpeech = false;
    }
    PlaySound(s.iSoundTrackRecord);
    recordSound = true;
  } else if (dLapTime < s.dRaceBestLap) {
    RecordSetByLap(lane, now, false);
    s.dRaceBestLap = dLapTime;
    s.sRaceBestLapDriver = l.sDriverName;
    ShowMessage(Msg(MSG_BEST_LAP) + l.sDriverName, kBestLapBlue);
    if (gReporterOn) {
      RaceReporter().AgentSpeak(QStringLiteral("Neue Rundenbestzeit von ") + l.sDriverName,
                                QString(), false, false);
      stopSpeech = false;
    }
    PlaySound(s.iSoundBestLap);
    recordSound = true;
  }
}
