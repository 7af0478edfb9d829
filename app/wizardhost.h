#pragma once
// The hardware set-up wizard in the running program: start-up's wait for a port and the
// options window's hardware button show it, and it reaches the main window's title,
// multi-lane frame and start-up timer, the camera and the control unit's link from here.
#include <functional>

class ProgramTimer;

// Plugs the wizard in (the wizard's host and start-up's HardwareWizard).
void WireWizard();
// The main window's start-up timer, once the main window exists.
void SetWizardStartupTimer(ProgramTimer* timer);
// Shown from the options, the wizard may be left without a choice (Esc, the window's close):
// nothing changes then, and onCancel runs. Only with the wizard window plugged in.
void OfferWizardCancel(std::function<void()> onCancel);
// The window goes (before the hardware form is unloaded).
void UnwireWizard();
