/*
 * Holds the function tables and the control unit pointer through which the lap inputs reach the
 * race engine, the test pages and the unit, the tables handed out by reference so that a caller
 * can replace single entries in place.
 */
#include "timing/hooks.h"

#include "race/buttons.h"
#include "race/carevent.h"
#include "race/lapverdict.h"
#include "race/pause.h"
#include "race/stop.h"

namespace {
ControlUnitPort* gCuPort = nullptr;

RaceEntries Defaults() {
  RaceEntries r;
  r.CarEvent = [](int16_t i, int16_t k) { CarEvent(i, k); };
  r.CarEventAt = [](int16_t i, Ticks t, int16_t k, bool timed) { CarEventAt(i, t, k, timed); };
  r.CarEventAwaitingVerdict = [](int16_t i, Ticks t, int16_t k, bool timed) {
    CarEventAwaitingVerdict(i, t, k, timed);
  };
  r.LapVerdict = [](int16_t i, Ticks t, int16_t k, bool stands) { LapVerdict(i, t, k, stands); };
  r.CmdF_Click = [](int16_t i) { CmdF_Click(i); };
  r.RennenStopp = [](bool q) { RennenStopp(q); };
  r.PauseStart = [] { PauseStart(); };
  r.PauseStopp = [] { PauseStopp(); };
  return r;
}
}  // namespace

RaceEntries& RaceEntry() {
  static RaceEntries entries = Defaults();
  return entries;
}

TimingHooks& Hooks() {
  static TimingHooks hooks;
  return hooks;
}

void SetControlUnitPort(ControlUnitPort* port) { gCuPort = port; }

ControlUnitPort& CuPort() {
  // The base class's do-nothing answers stand in while no port is set, so callers need no null
  // check.
  static ControlUnitPort none;
  return gCuPort ? *gCuPort : none;
}

void ResetTimingHooks() {
  RaceEntry() = Defaults();
  Hooks() = TimingHooks{};
  gCuPort = nullptr;
}
