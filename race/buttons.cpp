// The least the race engine needs of the function buttons: Start and Stop. The full
// buttons and keyboard replace this file.
#include "race/buttons.h"

#include "core/settings.h"
#include "race/start.h"
#include "race/stop.h"

void CmdF_Click(int16_t Index) {
  Live().bStartingUp = false;
  if (Index == 0) CmdF_Start();
  if (Index == 2) RennenStopp(false);
}

void Form_KeyDown(int16_t& KeyCode, int16_t Shift) { (void)KeyCode; (void)Shift; }
void frmMainFormKeyDown(int16_t& KeyCode, int16_t Shift) { Form_KeyDown(KeyCode, Shift); }
void cmd_Click(int16_t Index) { (void)Index; }
void chk_Click(int16_t Index) { (void)Index; }
