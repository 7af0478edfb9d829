/*
 * Fills the reporter's phrase table with German sentences made from the settings and the lanes'
 * present state. One text holds several wordings parted by "|", so names and results are repeated
 * in the wordings that need them. InitAgnetfeld builds the greeting and then sends the other
 * events, save the position, through InitAgnetTextfeld, which picks the builder. The texts are
 * overwritten in the shared gReporterPhrases, so settings and gLanes must be up to date before a
 * call.
 */
#include "reporter/phrases.h"

#include <cmath>

#include "core/basic.h"
#include "core/paths.h"
#include "core/random.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/state.h"
#include "reporter/state.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The event number is the index and is not checked here, so the builders pass the named constants.
ReporterPhraseRecord& Phrase(int event) { return gReporterPhrases[event][0]; }

QString Num(int v) { return QString::number(v); }

// The lanes in use that are not switched off, in lane order.
template <typename F>
void ForActiveLanes(F f) {
  const int count = LaneCount();
  for (int i = 1; i <= count; ++i) {
    if (!gLanes[i].bInactive) f(gLanes[i]);
  }
}

void BuildGreeting(const PhraseCharacter& character) {
  if (!character.loaded) return;
  const QString p = ProgramFileName();
  // Four wordings, of which the last alone uses the character's name.
  Phrase(ReporterEventGreeting).sText =
      QStringLiteral("Hallo und Willkommen bei ") + p + kCrLf +
      QStringLiteral(
          ". \\Pau=500\\ Ich bin der Reporter und kommentiere das Rennen. "
          "\\Pau=500\\ Ich wünsche viel Spaß !") +
      QStringLiteral("|Hallo, ich glaube heute gibt es ein tolles Rennen!") +
      QStringLiteral("|Jetzt kann es wieder losgehen mit einem spannenden Rennen!") +
      QStringLiteral("|Hallo und Willkommen bei ") + p + kCrLf +
      QStringLiteral(". \\Pau=500\\ Ich bin der Reporter ") + character.name +
      QStringLiteral(" und kommentiere das Rennen. \\Pau=500\\ Ich wünsche euch viel Spaß !");
}

void BuildRaceStart() {
  const SettingsRecord& s = Live();
  QString roster;
  ForActiveLanes([&](const LaneRecord& l) {
    roster += QStringLiteral(" ") + l.sDriverName + QStringLiteral(",\\Pau=250\\");
  });
  QString rules;
  // Types other than 0 and 1 add no sentence of their own; the one on the fastest lap below goes
  // with any type.
  if (s.iRaceType == 0) {
    rules = QStringLiteral(". Rennen über ") + Num(s.iRaceLaps) + QStringLiteral(" Runden.");
    if (s.bEndAtFirstFinish) {
      rules += QStringLiteral(" Wenn ein Fahrer die Runden erreicht hat ist das Rennen zu Ende.");
    }
  } else if (s.iRaceType == 1) {
    // Divides by 60 and keeps at most three decimals: 100 becomes 1.667 minutes.
    rules = QStringLiteral(". Zeitrennen  über ") + basic::NumToText(std::round(s.dRaceDuration / 60 * 1000) / 1000) +
            QStringLiteral(" Minuten.");
    if (s.bEndWhenAllFinished) {
      rules +=
          QStringLiteral(" Das Rennen ist erst zu Ende, wenn alle Fahrer das Ziel erreicht haben.");
    }
  }
  if (s.bBestLapRanking)
    rules += QStringLiteral(" Der Fahrer mit der schnellsten Rundenzeit gewinnt!");
  Phrase(ReporterEventRaceStart).sText = QStringLiteral("Am Start sind : ") + roster + rules +
                                         QStringLiteral("|Auf der Bahn heute :") + roster + rules;
}

// A driver in place 3 on lap 5 gets two wordings, "... ist an Position 3" and "... Runde 5". Place
// 1 adds the praise as further wordings, and the sentence on the new lead if the previous place
// was another.
void BuildPosition(int lane) {
  if (lane < 1 || lane > kMaxLanes) return;
  const LaneRecord& l = gLanes[lane];
  const QString& n = l.sDriverName;
  const int p = l.iPlace;
  QString laps = n + QStringLiteral(" Runde ") + Num(l.iLaps);
  if (p == 1) {
    laps += QStringLiteral("|") + n + QStringLiteral(" ist ein Top Fahrer ") + QStringLiteral("|") +
            QStringLiteral("Unglaublich diese Leistung von ") + n + QStringLiteral("|") +
            QStringLiteral("Ich glaube ") + n + QStringLiteral(" wird der Gewinner!") +
            QStringLiteral("|") + QStringLiteral("Das Rennen ohne ") + n +
            QStringLiteral(" wäre nur halb so schön!") + QStringLiteral("|") + n +
            QStringLiteral(" weiter so!") + QStringLiteral("|") + n +
            QStringLiteral(" in Führung!");
  }
  QString text = n + QStringLiteral(" ist an Position ") + Num(p);
  // A changed place is news only when it is the lead.
  if (p != Live().aPreviousPlace[lane] && p == 1) {
    text += QStringLiteral("|Fahrer ") + n + QStringLiteral(" ist in Führung ");
  }
  Phrase(ReporterEventPosition).sText = text + QStringLiteral("|") + laps;
}

void BuildRaceEnd() {
  QString results;
  ForActiveLanes([&](const LaneRecord& l) {
    // A lane nobody drove, or that never got a place, has nothing to announce.
    if (l.sDriverName.trimmed().isEmpty() || l.iPlace <= 0) return;
    // Goes by lane and not by place: lane 1 second and lane 2 first give "A auf Platz 2 .B auf
    // Platz 1 .".
    results += l.sDriverName + QStringLiteral(" auf Platz ") + Num(l.iPlace) + QStringLiteral(" .");
  });
  ReporterPhraseRecord& r = Phrase(ReporterEventRaceEnd);
  r.sText = results + QStringLiteral(" Noch ein Rennen ?") + QStringLiteral("|") + results +
            QStringLiteral(" Ich glaube das gibt nochmal eine Wiederholung!") +
            QStringLiteral("|") + results + QStringLiteral(" Das war ein spannendes Rennen.") +
            QStringLiteral("|") + results +
            QStringLiteral(" Das war ein unglaublichliches Rennen.");
  r.sAnimation = QStringLiteral("Congratulate");
}

void BuildIdle(const PhraseCharacter& character) {
  QString names;
  ForActiveLanes([&](const LaneRecord& l) { names += l.sDriverName + QStringLiteral(" "); });
  ReporterPhraseRecord& r = Phrase(ReporterEventIdle);
  // The leading "|" makes the first of the seven pieces an empty one.
  r.sText = QStringLiteral("| Wollen wir nochmal ein Rennen machen ?") + QStringLiteral("|") +
            QStringLiteral(" Ich glaube das gibt nochmal eine Wiederholung!") +
            QStringLiteral("|") + QStringLiteral(" Komm wir machen noch ein Rennen.") +
            QStringLiteral("|") + QStringLiteral(" Ohne Rennen ist es mir sehr langweilig.") +
            QStringLiteral("|") + names + QStringLiteral(" wollen wir noch ein Rennen machen?") +
            QStringLiteral("|") + QStringLiteral("Hallo! \\Pau=250\\ Seit Ihr noch da ? ");
  // Every name equally likely; a character without animations plays none.
  const double r0 = Rnd();
  const int n = static_cast<int>(character.animations.size());
  // Scales the draw to an index: 12 animations and 0.5 give 6. With none, k is 0 and fails k < n,
  // which leaves the name empty; a draw of exactly 1 would be caught the same way.
  const int k = static_cast<int>(basic::Int(n * r0));
  r.sAnimation = (k >= 0 && k < n) ? character.animations[k] : QString();
}
}  // namespace

// iCarIndex matters to the position alone and character to the idle phrase alone. The greeting has
// no case here, so asking for it changes nothing.
void InitAgnetTextfeld(int EventNr, int iCarIndex, const PhraseCharacter& character) {
  switch (EventNr) {
    case ReporterEventRaceStart: BuildRaceStart(); break;
    case ReporterEventPosition: BuildPosition(iCarIndex); break;
    case ReporterEventRaceEnd: BuildRaceEnd(); break;
    case ReporterEventIdle: BuildIdle(character); break;
    case ReporterEventTraining:
      Phrase(ReporterEventTraining).sText =
          QStringLiteral("Das wir ein spannender Traininglauf | Viel Spaß beim Training");
      break;
    case ReporterEventQualifying:
      Phrase(ReporterEventQualifying).sText =
          QStringLiteral("Das wird ein spanndes Qualifying | Viel Spaß ");
      break;
    default: break;
  }
}

void InitAgnetfeld(const PhraseCharacter& character) {
  BuildGreeting(character);
  // The position phrase is left out, as it needs a lane; the 0 passed below is not used by these
  // events.
  for (int e : {ReporterEventRaceStart, ReporterEventRaceEnd, ReporterEventIdle,
                ReporterEventTraining, ReporterEventQualifying}) {
    InitAgnetTextfeld(e, 0, character);
  }
}
