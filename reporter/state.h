#pragma once
// The reporter's own shared records: the phrase table that the speaking operations read and
// whether the user hid the panel. The switches every caller tests live in race/state.h.
#include <QString>
#include <array>
#include <cstdint>

// One phrase: the text handed whole to the speaker ("|" between alternatives, "\Pau=N\" tags)
// and the animation played with it when the caller asks ("" for none).
struct ReporterPhraseRecord {
  QString sAnimation;
  QString sText;
};

constexpr int kReporterEventCount = 13;   // events 0..12
constexpr int kReporterVariantCount = 2;  // variants 0..1

// gReporterPhrases[event][variant]; every caller uses variant 0.
extern std::array<std::array<ReporterPhraseRecord, kReporterVariantCount>, kReporterEventCount>
    gReporterPhrases;

// The idle chatter's event (the engine names the others in race/state.h).
constexpr int32_t ReporterEventIdle = 10;

// The user hid the panel through its own menu; only the idle chatter honours it.
extern bool gReporterHiddenByUser;
// False while the speech service's last answer about its voices was none at all (it never came
// up while asked): a missing voice it implies may be there all the same.
extern bool gReporterVoiceAnswerSure;

// Both back to their program-start state.
void ResetReporterState();
