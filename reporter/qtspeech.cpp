#include "reporter/qtspeech.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextToSpeech>

#include "core/media.h"

namespace {
bool IsGerman(const QLocale& locale) { return locale.language() == QLocale::German; }

class QtSpeech final : public SpeechBackend {
 public:
  void say(const QString& text) override {
    QTextToSpeech* tts = engine();
    if (!tts || tts->state() == QTextToSpeech::Error) {
      notifyEnded();  // nothing to wait for
      return;
    }
    awaitingStart_ = true;
    tts->say(text);
  }

  void stop() override {
    awaitingStart_ = false;
    speaking_ = false;
    if (tts_) tts_->stop();
  }

  bool hasGermanVoice() override {
    QTextToSpeech* tts = engine();
    return tts && tts->state() != QTextToSpeech::Error && IsGerman(tts->locale()) &&
           !tts->availableVoices().isEmpty();
  }

 private:
  // Made on first use and owned by the application, so that it goes before the application.
  QTextToSpeech* engine() {
    if (tts_ || created_ || !QCoreApplication::instance()) return tts_;
    created_ = true;
    const bool speechd = QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"));
    tts_ = speechd ? new QTextToSpeech(QStringLiteral("speechd"), QCoreApplication::instance())
                   : new QTextToSpeech(QCoreApplication::instance());
    QLocale german(QLocale::German, QLocale::Germany);
    for (const QLocale& l : tts_->availableLocales()) {
      if (IsGerman(l)) {
        german = l;
        if (l.territory() == QLocale::Germany) break;
      }
    }
    tts_->setLocale(german);
    QObject::connect(tts_, &QTextToSpeech::stateChanged, tts_,
                     [this](QTextToSpeech::State state) { stateChanged(state); });
    return tts_;
  }

  // A stopped text also reports Ready; only the end of a text that was seen starting counts.
  void stateChanged(QTextToSpeech::State state) {
    if (state == QTextToSpeech::Speaking && awaitingStart_) {
      awaitingStart_ = false;
      speaking_ = true;
    } else if (state == QTextToSpeech::Ready && speaking_) {
      speaking_ = false;
      notifyEnded();
    } else if (state == QTextToSpeech::Error && (speaking_ || awaitingStart_)) {
      speaking_ = awaitingStart_ = false;
      notifyEnded();
    }
  }

  QPointer<QTextToSpeech> tts_;
  bool created_ = false;
  bool awaitingStart_ = false;
  bool speaking_ = false;
};
}  // namespace

void InstallReporterSpeech() {
  static QtSpeech speech;
  SetSpeechBackend(&speech);
}
