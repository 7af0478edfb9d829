#include "race/pitcontacts.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/basic.h"
#include "core/debuglines.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/fuel.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/services.h"
#include "race/trace.h"

namespace {

constexpr Ticks kNoContact = std::numeric_limits<Ticks>::min();

// Last contact of each lane's pit input, for its dead time.
std::array<Ticks, kMaxLanes + 1>& PitInputContacts() {
  static std::array<Ticks, kMaxLanes + 1> contacts = [] {
    std::array<Ticks, kMaxLanes + 1> a;
    a.fill(kNoContact);
    return a;
  }();
  return contacts;
}

QString Number(int value) { return QString::number(value); }
QString ClockText(Ticks t) { return basic::NumToText(TicksToSeconds(t)); }
// The trap: 0 idle, -1 waiting, otherwise a clock reading.
QString TrapText(Ticks t) { return t > 0 ? ClockText(t) : QString::number(t); }

// The speed trap's trace lines are built only while debug is on.
template <typename MakeLine>
void TopSpeedTrace(MakeLine&& makeLine) {
  if (Live().bDebug) DebugLine(makeLine());
}

PitOutcome TrapOrEnd() {
  return Live().tPitStop.bTopSpeed ? PitOutcome::SpeedTrap : PitOutcome::End;
}

// Kind 1: contact 1 (the line) and contact 2 (the pit end) share the lane's input and are
// told apart by their timing: a contact whose interval is shorter than the one before by
// more than the debounce tolerance is recognised.
PitOutcome SharedInput(const PitEvent& e) {
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& p = s.tPitStop;
  LaneRecord& l = gLanes[e.lane];
  const Ticks deadTime = SecondsToTicks(s.dDeadTime);
  const double since = TicksToSeconds(e.sinceLastContact);

  if (l.iIntervalIndex == 1) {
    l.aContactIntervals[1] = since;
    l.aContactIntervals[0] = since;
  }
  l.iIntervalIndex = static_cast<int16_t>(l.iIntervalIndex + 1);
  PitTrace([&] {
    return Number(e.lane) + QStringLiteral(": Ermitt. ") + Number(l.iIntervalIndex) +
           QStringLiteral(" Zeit:") + TimeOfDayText();
  });
  const int idx = l.iIntervalIndex;
  double d = 0;
  bool recognised = true;  // a full ring counts as recognised, so the index starts again
  if (idx >= 1 && idx < kContactIntervalCount) {
    l.aContactIntervals[idx] = since;
    d = l.aContactIntervals[idx] - l.aContactIntervals[idx - 1];
    recognised = std::fabs(d) > p.dPitDebounce && d < 0;
  }
  l.dLastContact = e.eventTime;
  PitTrace([&] { return Number(e.lane) + QStringLiteral(": DIFF. ") + basic::NumToText(d); });

  // Before the first recognised contact the lane only waits for it.
  if (!l.bFirstLapDone) {
    if (recognised) {
      l.iIntervalIndex = 1;
      l.bFirstLapDone = true;
      l.dPitContactTime = e.eventTime;
      l.bContact1Passed = false;
      l.bContact2Passed = false;
      l.iPitSequence = 0;
      PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt2 durchfahren, nach START"); });
    }
    return PitOutcome::End;
  }

  // Contact 1 after the dead time: the lap, and the stand timer runs.
  if (e.eventTime - l.dPitContactTime > deadTime && !l.bContact1Passed && !l.bContact2Passed &&
      (l.iPitSequence == 0 || l.iPitSequence == 2)) {
    PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt1 durchfahren, Endprellung "); });
    l.iIntervalIndex = 1;
    l.bContact1Passed = true;
    l.bContact2Passed = false;
    l.iPitSequence = 1;
    l.dPitContactTime = e.eventTime;
    BoxStoppTimerStarten(e.lane, 0);
    return PitOutcome::LapTest;
  }

  // Contact 2 after a pit stop: the stop ends, no lap.
  if (e.sinceLastContact > deadTime && l.bContact1Passed && !l.bContact2Passed && l.bPitStopMade &&
      l.iPitSequence == 1) {
    l.iPitSequence = 2;
    l.iIntervalIndex = 1;
    l.dPitContactTime = e.eventTime;
    PitTrace(QStringLiteral("Kontakt2 mit Boxenstopp,Endprellung"));
    BoxStoppTimerStoppen(e.lane);
    l.iPitSequence = 2;
    return TrapOrEnd();
  }

  if (!recognised) return PitOutcome::End;
  l.iIntervalIndex = 1;
  if (!l.bContact1Passed && !l.bContact2Passed && l.iPitSequence == 0) {
    l.bContact1Passed = true;
    l.bContact2Passed = false;
    l.iPitSequence = 1;
    PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt1** durchfahren"); });
  } else if (TicksMinus(e.eventTime, l.dPitContactTime) > SecondsToTicks(p.dPitDebounce) &&
             l.bContact1Passed && !l.bContact2Passed && l.iPitSequence == 1) {
    l.bContact1Passed = false;
    l.bContact2Passed = true;
    PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt2 ** durchfahren"); });
  }
  l.dPitContactTime = e.eventTime;

  if (p.bPitStopsActive) {
    PitTrace([&] {
      return Number(e.lane) + QStringLiteral(": ") + Number(l.iIntervalIndex) +
             QStringLiteral(" Zeit:") + TimeOfDayText();
    });
    if (l.bContact1Passed && !l.bContact2Passed) {
      PitTrace(QStringLiteral("Kontakt1"));
      BoxStoppTimerStarten(e.lane, 0);
      return PitOutcome::LapTest;
    }
    if (!l.bContact1Passed && l.bContact2Passed && l.bPitStopMade) {
      PitTrace(QStringLiteral("Kontakt2 mit Boxenstopp"));
      BoxStoppTimerStoppen(e.lane);
      l.dPitContactTime = e.eventTime;
      return PitOutcome::End;
    }
    if (!l.bContact1Passed && l.bContact2Passed) {
      // Through the pit without stopping: the lap is charged here.
      PitTrace(QStringLiteral("Kontakt2 ohne Boxenstopp"));
      BoxStoppTimerStoppen(e.lane);
      l.dPitContactTime = e.eventTime;
      VerbrauchBerechnen(e.lane);
      return TrapOrEnd();
    }
    PitTrace(QStringLiteral("ohne"));
    return TrapOrEnd();
  }

  if (l.bContact1Passed && !l.bContact2Passed) return PitOutcome::LapTest;
  if (!l.bContact1Passed && l.bContact2Passed) {
    // Without pit stops no stop ends here to close the sequence, so it is closed now;
    // otherwise the next contact 1 would never count a lap again.
    l.bContact1Passed = false;
    l.bContact2Passed = false;
    l.iPitSequence = 0;
    return TrapOrEnd();
  }
  return PitOutcome::LapTest;
}

// Kind 2, an event of the pit-end sensor.
PitOutcome PitInput(const PitEvent& e) {
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& p = s.tPitStop;
  LaneRecord& l = gLanes[e.lane];

  Ticks& last = PitInputContacts()[e.lane];
  if (last != kNoContact && e.eventTime - last < SecondsToTicks(s.dDeadTime))
    return PitOutcome::End;
  last = e.eventTime;

  if (!l.bFirstLapDone) {
    PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt2 durchfahren, nach START"); });
    if (!p.bTopSpeed) return PitOutcome::End;
    if (!p.bPitEndBeforeLine) return PitOutcome::SpeedTrap;
    l.dTimeTopSpeed_Start = l.dLastContact;
    return PitOutcome::LapTest;
  }

  PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt2 durchfahren"); });
  if (!p.bPitEndBeforeLine) {
    if (l.dTimeTopSpeed_Start == 0 && p.bTopSpeed) {
      // No trap time runs: the trap waits for the next line crossing.
      l.dTimeTopSpeed_Start = -1;
      l.bPitStopMade = false;
      Screen().Beep();
      return PitOutcome::SpeedTrap;
    }
    if (!l.bPitStopMade) VerbrauchBerechnen(e.lane);
    BoxStoppTimerStoppen(e.lane);
  } else {
    BoxStoppTimerStarten(e.lane, 0);
  }
  if (!p.bTopSpeed) return PitOutcome::End;
  if (!p.bPitEndBeforeLine) return PitOutcome::SpeedTrap;
  l.dTimeTopSpeed_Start = e.eventTime;
  return PitOutcome::LapTest;
}

// Kind 2, a crossing of the start/finish line.
PitOutcome LaneInput(const PitEvent& e) {
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& p = s.tPitStop;
  LaneRecord& l = gLanes[e.lane];

  PitTrace([&] { return Number(e.lane) + QStringLiteral("Kontakt1 durchfahren "); });
  if (p.bPitEndBeforeLine && e.eventTime - l.dPitContactTime < SecondsToTicks(s.dDeadTime)) {
    return PitOutcome::End;
  }
  l.dPitContactTime = e.eventTime;
  if (!p.bPitEndBeforeLine) {
    if (l.dTimeTopSpeed_Start == -1) {
      l.dTimeTopSpeed_Start = 0;
      return PitOutcome::SpeedTrap;
    }
    if (l.bFirstLapDone) BoxStoppTimerStarten(e.lane, 0);
    return PitOutcome::LapTest;
  }
  if (l.bFirstLapDone && !l.bPitStopMade) VerbrauchBerechnen(e.lane);
  BoxStoppTimerStoppen(e.lane);
  return p.bTopSpeed ? PitOutcome::SpeedTrap : PitOutcome::LapTest;
}

// Kind 3: light barriers on the finish line (1, 2), the pit-lane entry (3) and exit (4).
PitOutcome Barriers(const PitEvent& e) {
  LaneRecord& l = gLanes[e.lane];
  switch (e.contact) {
    case 1:
    case 2:
      if (l.bFirstLapDone) VerbrauchBerechnen(e.lane);
      BoxStoppTimerStoppen(e.lane);
      return PitOutcome::LapTest;
    case 3:
      // Service begins 100 ms after the car entered the pit lane.
      BoxStoppTimerStarten(e.lane, 100);
      l.dTimeTopSpeed_Start = 0;
      return PitOutcome::End;
    case 4: BoxStoppTimerStoppen(e.lane); return TrapOrEnd();
    default: return PitOutcome::LapTest;
  }
}

}  // namespace

PitOutcome PitContactStep(const PitEvent& e) {
  if (e.lane < 1 || e.lane > kMaxLanes) return PitOutcome::LapTest;
  PitOutcome outcome = PitOutcome::LapTest;
  switch (e.kind) {
    case PitEventKind::SharedInput: outcome = SharedInput(e); break;
    case PitEventKind::OwnInputs: outcome = e.pitInput ? PitInput(e) : LaneInput(e); break;
    case PitEventKind::PitLaneBarriers: outcome = Barriers(e); break;
    case PitEventKind::None: break;
  }
  // A pit input's intervals are 0: it must not count a lap, whatever the dead time.
  if (e.pitInput && outcome == PitOutcome::LapTest) outcome = PitOutcome::End;
  return outcome;
}

bool SpeedTrapStep(int16_t lane, Ticks eventTime) {
  if (lane < 1 || lane > kMaxLanes) return false;
  LaneRecord& l = gLanes[lane];
  const bool before = Live().tPitStop.bPitEndBeforeLine;
  if (l.dTimeTopSpeed_Start > 0) {
    const Ticks trapTime = eventTime - l.dTimeTopSpeed_Start;
    TopSpeedTrace([&] {
      return QStringLiteral("TOPSPEED: ") + Number(lane) +
             QStringLiteral(": dExactTimer_Value - .dTimeTopSpeed_Start ") + ClockText(eventTime) +
             QStringLiteral(" - ") + ClockText(l.dTimeTopSpeed_Start) + QStringLiteral("=") +
             ClockText(trapTime);
    });
    InGridTopSpeed(lane, TicksToSeconds(trapTime));
    l.dTimeTopSpeed_Start = 0;
  } else if (l.dTimeTopSpeed_Start == -1 && !before) {
    l.dLastContact = eventTime;
  }
  return before;
}

void TopSpeedAtFirstCrossing(int16_t lane) {
  if (lane < 1 || lane > kMaxLanes || Live().tPitStop.bPitEndBeforeLine) return;
  LaneRecord& l = gLanes[lane];
  l.dTimeTopSpeed_Start = l.dLastContact;
  TopSpeedTrace([&] {
    return QStringLiteral("TOPSPEED: ") + Number(lane) + QStringLiteral(": TimeTopSpeed_Start ") +
           TrapText(l.dTimeTopSpeed_Start);
  });
}

void TopSpeedAtLapAccepted(int16_t lane, Ticks eventTime) {
  if (lane < 1 || lane > kMaxLanes) return;
  const PitStopSettingsRecord& p = Live().tPitStop;
  LaneRecord& l = gLanes[lane];
  if (!p.bTopSpeed || p.bPitEndBeforeLine || l.dTimeTopSpeed_Start != 0) return;
  l.dTimeTopSpeed_Start = eventTime;
  TopSpeedTrace([&] {
    return QStringLiteral("TOPSPEED: ") + Number(lane) + QStringLiteral(": TimeTopSpeed_Start = ") +
           TrapText(l.dTimeTopSpeed_Start);
  });
}

void InGridTopSpeed(int16_t Index, double dTime) {
  if (Index < 1 || Index > kMaxLanes || !(dTime > 0)) return;
  const SettingsRecord& s = Live();
  LaneRecord& l = gLanes[Index];
  const double speed = s.iScale * s.tPitStop.dTopSpeedDistance / 1000000 / (dTime / 3600);
  if (!(speed > l.dTopSpeed)) return;
  l.dTopSpeed = speed;
  ShowTopSpeed(Index);
}

void ShowTopSpeed(int16_t Index) {
  if (Index < 1 || Index > kMaxLanes) return;
  const SettingsRecord& s = Live();
  const double speed = gLanes[Index].dTopSpeed;
  if (!(speed > 0)) return;
  const QString shown = basic::NumToText(basic::RoundHalfEven(speed)) + QStringLiteral(" km/h");
  if (s.iDisplayType == 0) {
    // Only lanes 1 and 2 have a top-speed label on this screen.
    if (Index > 2) return;
    MainModel().lblTopSpeed[Index] = s.aTopSpeedCaption[Index] + shown;
    ModelChanged(ModelPart::TopSpeedLabel, Index);
  } else {
    GridCell(Index, gGridColumns.iColTopSpeed).sText = shown;
    ModelChanged(ModelPart::GridCell, Index);
  }
}

void ResetPitInputMemory() { PitInputContacts().fill(kNoContact); }
