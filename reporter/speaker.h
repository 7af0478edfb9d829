#pragma once
// Speaking a reporter text: one "|" alternative chosen at random, said in pieces split at the
// "\Pau=N\" tags, each piece once the one before has ended and its pause has passed. A new
// text stops the current one and drops what was still to come.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/clock.h"

// One piece of an alternative and the pause that follows it.
struct SpeechPiece {
  QString text;  // trimmed; may be empty (a pause only)
  int pauseAfterMs = 0;
};

// The alternatives of a text (a text without "|" is one alternative).
QStringList SplitAlternatives(const QString& text);
// One alternative chosen with Rnd; a single alternative draws nothing.
QString PickAlternative(const QString& text);
// The pieces of an alternative; a pause is capped at a minute.
std::vector<SpeechPiece> SplitPauses(const QString& alternative);
// What the balloon shows of an alternative: the words without the pause tags, punctuation
// as it is written (see TidyPunctuation).
QString BalloonText(const QString& alternative);
// The phrases join their pieces with marks of their own, so that a mark can stand alone
// ("talmeko\r\n."), twice (", ." where a roster meets the rules), or glued to the next word
// (" .Ben"). Line breaks and blank runs become one blank, a run of marks becomes its strongest
// one, marks at the start go, and a word follows a mark after a blank. A mark between two
// digits ("2,5") stays as it is. Blanks before a mark go unless keepBlankBefore: a voice
// reads "Platz 2. ben" as an ordinal, "Platz 2 . ben" not.
QString TidyPunctuation(const QString& text, bool keepBlankBefore = false);

class ReporterSpeaker {
 public:
  // A voice that never tells the end of a piece (a speech daemon without sound output) does
  // not hold up the rest: the piece counts as ended after this long.
  static int GuardMs(const QString& piece) { return 4000 + 150 * static_cast<int>(piece.size()); }

  ReporterSpeaker();
  ~ReporterSpeaker();

  // Chooses an alternative and speaks it. With bWait it waits behind what is being said;
  // otherwise it stops that first.
  void speak(const QString& text, bool bWait);
  // Stops the current text and drops every waiting one.
  void stop();
  bool speaking() const { return active_; }

  // Told the words of each alternative as it starts (for the balloon) and when all is said.
  std::function<void(const QString&)> onAlternative;
  std::function<void()> onFinished;

 private:
  void startNext();
  void sayPiece();
  void pieceEnded();

  ProgramTimer pauseTimer_;
  ProgramTimer guardTimer_;
  QStringList waiting_;              // whole texts queued behind the current one
  std::vector<SpeechPiece> pieces_;  // of the current alternative
  size_t next_ = 0;
  bool active_ = false;
  bool awaitingEnd_ = false;
  uint64_t pieceSerial_ = 0;
};
