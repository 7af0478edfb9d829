#pragma once
// The options window in the running program: the window behind the engine's function button
// and the hardware wizard's save, and what it reaches beside itself (the wizard, the reporter,
// the printout window, the main window's multi-lane frame).
class OptionsService;

void WireOptions();
// The window goes while the application still exists.
void UnwireOptions();
// The plugged options window, for start-up steps and tests.
OptionsService& OptionsHostWindow();
