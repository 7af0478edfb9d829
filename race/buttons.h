#pragma once
// The main window's function buttons CmdF(0..7) and its key handler. Other subsystems press
// buttons 0 (Start), 2 (Stop) and 6 (mode) through CmdF_Click.
#include <cstdint>

void CmdF_Click(int16_t Index);
// KeyCode is a virtual key code and may be changed (Space becomes P); Shift: 1 Shift, 2 Ctrl, 4 Alt.
void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
void frmMainFormKeyDown(int16_t& KeyCode, int16_t Shift);
// Driver-name button Cmd(Index) of the two-lane screen.
void cmd_Click(int16_t Index);
// Check box chk(0) of the pause panel.
void chk_Click(int16_t Index);
