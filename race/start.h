#pragma once
// The Start, button 0 of the function buttons.

// Prepares a race and starts its countdown (or, in training and qualifying, sets the lap
// starts at once). False when Start refused, so the button procedure skips its closing step.
// Sets gRaceArmed once the refusals are passed.
bool CmdF_Start();
