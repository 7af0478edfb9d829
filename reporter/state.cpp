/*
 * Defines the reporter's shared phrase table and flags, with a reset that empties every phrase and
 * restores the flags.
 */
#include "reporter/state.h"

std::array<std::array<ReporterPhraseRecord, kReporterVariantCount>, kReporterEventCount>
    gReporterPhrases;
bool gReporterHiddenByUser = false;
bool gReporterVoiceAnswerSure = true;

void ResetReporterState() {
  for (auto& event : gReporterPhrases) event.fill(ReporterPhraseRecord{});
  gReporterHiddenByUser = false;
  gReporterVoiceAnswerSure = true;
}
