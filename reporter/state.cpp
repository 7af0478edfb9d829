#include "reporter/state.h"

std::array<std::array<ReporterPhraseRecord, kReporterVariantCount>, kReporterEventCount>
    gReporterPhrases;
bool gReporterHiddenByUser = false;

void ResetReporterState() {
  for (auto& event : gReporterPhrases) event.fill(ReporterPhraseRecord{});
  gReporterHiddenByUser = false;
}
