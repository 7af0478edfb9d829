#pragma once
// The hardware set-up wizard in the running program: start-up's wait for a port and the
// options window's hardware button show it, and it reaches the main window's title,
// multi-lane frame and start-up timer, the camera and the control unit's link from here.
class ProgramTimer;

// Plugs the wizard in (the wizard's host and start-up's HardwareWizard).
void WireWizard();
// The main window's start-up timer, once the main window exists.
void SetWizardStartupTimer(ProgramTimer* timer);
// The window goes (before the hardware form is unloaded).
void UnwireWizard();
