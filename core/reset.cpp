/*
 * Calls the core modules' reset functions one after another and hands an empty value to the
 * setters that take one instead.
 */
#include "core/reset.h"

#include <QString>

#include "core/clock.h"
#include "core/debuglines.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/random.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"

void ResetCore() {
  ResetSettings();
  ResetHardwareRecords();
  ResetSettingsFileValues();
  ResetMessages();
  ResetGridLayouts();
  ClearDebugLines();
  ClearRandomScript();
  ResetExactTimer();
  SetProgramFolder(QString());
  // With both strings empty, MaySave returns true for every file again.
  SetReadOnlyDataFolder(QString());
  KeepFileUnwritten(QString());
  SetShellOpener(nullptr);
  ForgetUnwritten();
}
