#pragma once
// The shared windows' own records back to their start state: the registered LCD font family,
// the gradient's band count, the grid sort guard and the input clock's latest stamp. Test
// fixtures of windows call it beside ResetCore (core/reset.h).
void ResetUi();
