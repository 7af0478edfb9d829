/*
 * Holds one current implementation per service the race engine calls, swaps it on request and
 * hands it out by reference. Each pointer starts at a default object and the setters replace null
 * with that default, so the getters dereference without a check.
 */
#include "race/services.h"

namespace {
// The defaults are the interface base classes themselves. Not every answer is empty: TakeStart
// returns true, and RoundTimes clears gRoundTimes before returning false.
RaceScreen gDefaultScreen;
TimingOutputs gDefaultTiming;
ControlUnitLink gDefaultControlUnit;
Registers gDefaultRegisters;
Competition gDefaultCompetition;
Records gDefaultRecords;
Reporter gDefaultReporter;
OptionsWindow gDefaultOptions;

RaceScreen* gScreen = &gDefaultScreen;
TimingOutputs* gTiming = &gDefaultTiming;
ControlUnitLink* gControlUnitLink = &gDefaultControlUnit;
Registers* gRegisters = &gDefaultRegisters;
Competition* gCompetition = &gDefaultCompetition;
Records* gRecords = &gDefaultRecords;
Reporter* gReporter = &gDefaultReporter;
OptionsWindow* gOptions = &gDefaultOptions;
}  // namespace

// The setters store only the address and delete nothing, so a plugged object must outlive its use
// here or be unplugged with nullptr first.
void SetRaceScreen(RaceScreen* p) { gScreen = p ? p : &gDefaultScreen; }
void SetTimingOutputs(TimingOutputs* p) { gTiming = p ? p : &gDefaultTiming; }
void SetControlUnitLink(ControlUnitLink* p) { gControlUnitLink = p ? p : &gDefaultControlUnit; }
void SetRegisters(Registers* p) { gRegisters = p ? p : &gDefaultRegisters; }
void SetCompetition(Competition* p) { gCompetition = p ? p : &gDefaultCompetition; }
void SetRecords(Records* p) { gRecords = p ? p : &gDefaultRecords; }
void SetReporter(Reporter* p) { gReporter = p ? p : &gDefaultReporter; }
void SetOptionsWindow(OptionsWindow* p) { gOptions = p ? p : &gDefaultOptions; }

// A reference kept across a setter call still names the former implementation.
RaceScreen& Screen() { return *gScreen; }
TimingOutputs& Timing() { return *gTiming; }
ControlUnitLink& ControlUnit() { return *gControlUnitLink; }
Registers& DriverRegister() { return *gRegisters; }
Competition& CurrentCompetition() { return *gCompetition; }
Records& RaceRecords() { return *gRecords; }
Reporter& RaceReporter() { return *gReporter; }
OptionsWindow& Options() { return *gOptions; }

void ResetRaceServices() {
  SetRaceScreen(nullptr);
  SetTimingOutputs(nullptr);
  SetControlUnitLink(nullptr);
  SetRegisters(nullptr);
  SetCompetition(nullptr);
  SetRecords(nullptr);
  SetReporter(nullptr);
  SetOptionsWindow(nullptr);
}
