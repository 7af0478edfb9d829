#pragma once
// The shared windows' own records back to their start state: the registered LCD font family,
// the gradient's band count and the grid sort guard. Test fixtures of windows call it beside
// ResetCore (core/reset.h).
void ResetUi();
