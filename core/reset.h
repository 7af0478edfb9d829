#pragma once
// Core's shared records back to their program-start state: the settings, the device records,
// the settings-file values, the message texts, the grid layouts, the debug lines, the random
// script, the exact timer (unset), the program folder and the shell opener. Test fixtures
// call it; the race engine's own records are ResetRaceEngine (race/state.h).
void ResetCore();
