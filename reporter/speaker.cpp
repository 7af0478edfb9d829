/*
 * Turns one reporter text into timed speech through the shared speech backend. Control runs in a
 * circle: startNext takes a waiting text, picks an alternative and cuts it up, sayPiece hands over
 * one piece, and pieceEnded moves on, by way of the pause timer if a pause is due, until the
 * pieces run out and startNext is asked again. next_ stays on the piece being said until its end
 * is told. stop breaks the circle at any point, without calling onFinished.
 */
#include "reporter/speaker.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/basic.h"
#include "core/media.h"
#include "core/random.h"

namespace {
constexpr int kMaxPauseMs = 60000;

const QRegularExpression& PauseTag() {
  static const QRegularExpression re(QStringLiteral("\\\\Pau=(\\d+)\\\\"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}
}  // namespace

namespace {
bool IsMark(QChar c) { return QStringLiteral(".,;:!?").contains(c); }
// The mark that ends the most: a question or an exclamation over a full stop over the rest.
int Strength(QChar c) { return static_cast<int>(QStringLiteral(",;:.!?").indexOf(c)); }
}  // namespace

QString TidyPunctuation(const QString& text, bool keepBlankBefore) {
  const QString s = text.simplified();
  const qsizetype n = s.size();
  QString out;
  out.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = s[i];
    if (!IsMark(c)) {
      out += c;
      continue;
    }
    if (i > 0 && i + 1 < n && s[i - 1].isDigit() && s[i + 1].isDigit()) {
      out += c;  // 2,5 and 1:15
      continue;
    }
    // The run of marks, blanks between them included.
    QChar strongest = c;
    // Ends on the final mark, not on blanks after it, so those are left to the main loop: "a , .
    // b" becomes "a. b".
    qsizetype last = i;
    for (qsizetype k = i + 1; k < n; ++k) {
      if (s[k] == QLatin1Char(' ')) continue;
      if (!IsMark(s[k])) break;
      if (Strength(s[k]) > Strength(strongest)) strongest = s[k];
      last = k;
    }
    i = last;
    if (!keepBlankBefore)
      while (out.endsWith(QLatin1Char(' '))) out.chop(1);
    if (out.trimmed().isEmpty()) {
      out.clear();  // nothing before it to end
      while (i + 1 < n && s[i + 1] == QLatin1Char(' ')) ++i;
      continue;
    }
    out += strongest;
    if (i + 1 < n && s[i + 1] != QLatin1Char(' ')) out += QLatin1Char(' ');
  }
  return out;
}

QStringList SplitAlternatives(const QString& text) { return text.split(QLatin1Char('|')); }

QString PickAlternative(const QString& text) {
  const QStringList alternatives = SplitAlternatives(text);
  if (alternatives.size() == 1) return alternatives.front();
  const int n = static_cast<int>(alternatives.size());
  // With three alternatives a draw of 0.5 gives 1.5, cut to index 1; the clamp keeps the index
  // inside the list.
  const int k = std::clamp(static_cast<int>(basic::Int(n * Rnd())), 0, n - 1);
  return alternatives[k];
}

std::vector<SpeechPiece> SplitPauses(const QString& alternative) {
  std::vector<SpeechPiece> pieces;
  qsizetype from = 0;
  auto it = PauseTag().globalMatch(alternative);
  while (it.hasNext()) {
    const auto m = it.next();
    bool ok = false;
    const qlonglong ms = m.captured(1).toLongLong(&ok);
    // A run of digits fails to convert only when it is too big, so it gets the full cap; the
    // minimum is taken before the cast to stay within int.
    pieces.push_back({TidyPunctuation(alternative.mid(from, m.capturedStart() - from), true),
                      ok ? static_cast<int>(std::min<qlonglong>(ms, kMaxPauseMs)) : kMaxPauseMs});
    from = m.capturedEnd();
  }
  // The rest is added even when empty, so there is at least one piece: "Ja\Pau=500\Ben" gives "Ja"
  // with 500 and "Ben" with 0.
  pieces.push_back({TidyPunctuation(alternative.mid(from), true), 0});
  return pieces;
}

QString BalloonText(const QString& alternative) {
  QString words = alternative;
  words.replace(PauseTag(), QString());
  return TidyPunctuation(words);
}

ReporterSpeaker::ReporterSpeaker() {
  guardTimer_.setEnabled(false);
  guardTimer_.setOnTimer([this] { pieceEnded(); });
  pauseTimer_.setEnabled(false);
  pauseTimer_.setOnTimer([this] {
    pauseTimer_.setEnabled(false);
    sayPiece();
  });
}

// The notice captures this, so it must not stay in the backend after the speaker is gone.
ReporterSpeaker::~ReporterSpeaker() { CurrentSpeechBackend().setEndNotice({}); }

void ReporterSpeaker::speak(const QString& text, bool bWait) {
  if (!bWait) stop();
  waiting_ << text;
  if (!active_) startNext();
}

void ReporterSpeaker::stop() {
  waiting_.clear();
  pieces_.clear();
  next_ = 0;
  pauseTimer_.setEnabled(false);
  guardTimer_.setEnabled(false);
  active_ = false;
  awaitingEnd_ = false;
  // The notice goes before the backend stops, so an end told by that stop cannot start another
  // piece.
  CurrentSpeechBackend().setEndNotice({});
  CurrentSpeechBackend().stop();
}

void ReporterSpeaker::startNext() {
  while (!waiting_.isEmpty()) {
    const QString alternative = PickAlternative(waiting_.takeFirst());
    pieces_ = SplitPauses(alternative);
    next_ = 0;
    const QString words = BalloonText(alternative);
    if (words.isEmpty()) continue;  // an empty alternative says nothing
    active_ = true;
    if (onAlternative) onAlternative(words);
    sayPiece();
    return;
  }
  if (active_) {
    active_ = false;
    if (onFinished) onFinished();
  }
}

void ReporterSpeaker::sayPiece() {
  while (next_ < pieces_.size()) {
    const SpeechPiece& piece = pieces_[next_];
    if (!piece.text.isEmpty()) {
      awaitingEnd_ = true;
      SpeechBackend& backend = CurrentSpeechBackend();
      backend.setEndNotice([this] { pieceEnded(); });
      // Copied, because an end told inside say can lead to startNext, which replaces pieces_ and
      // leaves piece dangling.
      const QString text = piece.text;
      const uint64_t serial = ++pieceSerial_;
      backend.say(text);  // a backend may end it right here, and go on with the next
      // A changed serial means a later piece began inside say and saw to its own guard. For
      // "Hallo" the guard is 4000 + 5 * 150 = 4750 ms.
      if (awaitingEnd_ && serial == pieceSerial_) {
        guardTimer_.setInterval(GuardMs(text));
        guardTimer_.setEnabled(true);
      }
      return;
    }
    // A piece of pause only: wait it out before the next one.
    ++next_;
    if (piece.pauseAfterMs > 0 && next_ < pieces_.size()) {
      pauseTimer_.setInterval(piece.pauseAfterMs);
      pauseTimer_.setEnabled(true);
      return;
    }
  }
  startNext();
}

void ReporterSpeaker::pieceEnded() {
  // Backend notice and guard timer both lead here; the first counts, and a second one during the
  // pause does nothing.
  if (!awaitingEnd_) return;
  awaitingEnd_ = false;
  guardTimer_.setEnabled(false);
  const SpeechPiece& piece = pieces_[next_];
  ++next_;
  if (next_ < pieces_.size() && piece.pauseAfterMs > 0) {
    pauseTimer_.setInterval(piece.pauseAfterMs);
    pauseTimer_.setEnabled(true);
    return;
  }
  sayPiece();
}
