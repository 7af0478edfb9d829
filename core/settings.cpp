/*
 * Defines the settings array and resets it by assigning a fresh record to each element.
 */
#include "core/settings.h"

std::array<SettingsRecord, 3> gSettings;

void ResetSettings() {
  for (auto& s : gSettings) s = SettingsRecord{};
}
