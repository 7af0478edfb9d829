#include "app/wiring.h"

#include "race/services.h"
#include "screen/racescreen.h"
#include "ui/msgbox2.h"
#include "ui/prompts.h"
#include "ui/soundplayer.h"

void WireServices() {
  InstallRealPrompts();
  InstallMsgBox2();
  InstallSoundPlayer();

  static MainRaceScreen raceScreen;
  SetRaceScreen(&raceScreen);
}
