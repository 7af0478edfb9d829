#include "reporter/qtspeech.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "core/media.h"
#include "reporter/state.h"

namespace {
// How long start-up waits for the voice's answer before it takes the voice as there.
constexpr auto kVoiceAnswerWait = std::chrono::seconds(8);

bool IsGerman(const QLocale& locale) { return locale.language() == QLocale::German; }

// The engine is looked at again while it gives no answer, up to this many times; after that
// no answer counts as no voice, but not as a sure one.
constexpr int kVoiceLooks = 6;
constexpr int kVoiceLookGapMs = 2500;

// Lives on a thread of its own: speech-dispatcher's calls wait for the daemon, and a daemon
// that hangs must not hold up the race. Every piece carries a number, so the end of a piece
// that was stopped is told apart from the end of the current one.
class SpeechWorker : public QObject {
 public:
  std::function<void(quint64)> ended;  // called on the worker's thread while alive
  std::function<void(bool, bool)> voiceKnown;  // (German, sure) once, on the worker's thread
  std::atomic<bool> alive{true};
  std::promise<bool> germanVoice;

  void start() { look(1); }

  void look(int n) {
    if (!alive) return;
    if (tts_) {
      tts_->disconnect(this);
      tts_->deleteLater();
    }
    const bool speechd = QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"));
    tts_ = speechd ? new QTextToSpeech(QStringLiteral("speechd"), this) : new QTextToSpeech(this);
    QLocale german(QLocale::German, QLocale::Germany);
    bool found = false;
    const QList<QLocale> locales = tts_->availableLocales();
    for (const QLocale& l : locales) {
      if (IsGerman(l) && (!found || l.territory() == QLocale::Germany)) {
        german = l;
        found = true;
      }
    }
    tts_->setLocale(german);
    connect(tts_, &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State s) { changed(s); });
    const VoiceAnswer answer =
        JudgeVoices(tts_->state() == QTextToSpeech::Error, locales,
                    found && IsGerman(tts_->locale()) && !tts_->availableVoices().isEmpty());
    if (answer == VoiceAnswer::NoAnswer && n < kVoiceLooks) {
      QTimer::singleShot(kVoiceLookGapMs, this, [this, n] { look(n + 1); });
      return;
    }
    const bool ok = answer == VoiceAnswer::German;
    germanVoice.set_value(ok);
    if (alive && voiceKnown) voiceKnown(ok, answer != VoiceAnswer::NoAnswer);
  }

  void say(const QString& text, quint64 serial) {
    serial_ = serial;
    started_ = false;
    if (!tts_ || tts_->state() == QTextToSpeech::Error) {
      if (alive) ended(serial);
      return;
    }
    tts_->say(text);
  }

  void stop() {
    serial_ = 0;
    if (tts_) tts_->stop();
  }

 private:
  // A stopped text also reports Ready; only the end of a text seen starting counts.
  void changed(QTextToSpeech::State state) {
    if (state == QTextToSpeech::Speaking) {
      started_ = true;
    } else if ((state == QTextToSpeech::Ready && started_) || state == QTextToSpeech::Error) {
      started_ = false;
      if (serial_ != 0 && alive) ended(serial_);
      serial_ = 0;
    }
  }

  QTextToSpeech* tts_ = nullptr;
  quint64 serial_ = 0;
  bool started_ = false;
};

class QtSpeech final : public SpeechBackend {
 public:
  // It goes at the program's exit, possibly before the reporter that still calls the
  // current backend: from then on that is the silent one.
  ~QtSpeech() override {
    if (&CurrentSpeechBackend() == this) SetSpeechBackend(nullptr);
    shutDown();
  }

  void say(const QString& text) override {
    if (!startWorker()) {
      notifyEnded();
      return;
    }
    const quint64 serial = ++serial_;
    QMetaObject::invokeMethod(
        worker_, [w = worker_.data(), text, serial] { w->say(text, serial); },
        Qt::QueuedConnection);
  }

  void stop() override {
    ++serial_;  // whatever ends now is no longer waited for
    if (worker_) QMetaObject::invokeMethod(worker_, [w = worker_.data()] { w->stop(); });
  }

  bool hasGermanVoice() override {
    if (!startWorker()) return false;
    if (!voiceKnown_) {
      // A daemon that does not answer in time is taken as there: no hint on a guess.
      if (voice_.wait_for(kVoiceAnswerWait) != std::future_status::ready) return true;
      voiceKnown_ = true;
      german_ = voice_.get();
    }
    return german_;
  }

  void whenGermanVoiceKnown(std::function<void(bool)> answer) override {
    if (!startWorker()) {
      answer(false);
      return;
    }
    if (!voiceKnown_ && voice_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      voiceKnown_ = true;
      german_ = voice_.get();
    }
    if (voiceKnown_) {
      answer(german_);
      return;
    }
    waiting_.push_back(std::move(answer));
  }

 private:
  bool startWorker() {
    if (worker_) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (started_ || !app) return false;
    started_ = true;
    thread_ = new QThread;  // left to the process's end when the daemon never lets it go
    thread_->setObjectName(QStringLiteral("Sprachausgabe"));
    auto* worker = new SpeechWorker;
    voice_ = worker->germanVoice.get_future();
    worker->ended = [this](quint64 serial) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, serial] {
            if (serial == serial_) notifyEnded();
          },
          Qt::QueuedConnection);
    };
    worker->voiceKnown = [this](bool german, bool sure) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, german, sure] {
            gReporterVoiceAnswerSure = sure;
            voiceArrived(german);
          },
          Qt::QueuedConnection);
    };
    worker->moveToThread(thread_);
    QObject::connect(thread_, &QThread::started, worker, [worker] { worker->start(); });
    QObject::connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { shutDown(); });
    worker_ = worker;
    thread_->start();
    return true;
  }

  void voiceArrived(bool german) {
    voiceKnown_ = true;
    german_ = german;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& answer : waiting) answer(german);
  }

  void shutDown() {
    waiting_.clear();
    if (!thread_) return;
    if (worker_) worker_->alive = false;
    thread_->quit();
    if (thread_->wait(2000)) delete thread_;
    thread_ = nullptr;
  }

  QThread* thread_ = nullptr;
  QPointer<SpeechWorker> worker_;
  std::shared_future<bool> voice_;
  bool started_ = false;
  bool voiceKnown_ = false;
  bool german_ = false;
  quint64 serial_ = 0;
  std::vector<std::function<void(bool)>> waiting_;
};
}  // namespace

VoiceAnswer JudgeVoices(bool engineError, const QList<QLocale>& locales, bool germanVoices) {
  if (engineError || locales.isEmpty()) return VoiceAnswer::NoAnswer;
  return germanVoices ? VoiceAnswer::German : VoiceAnswer::NoGerman;
}

void InstallReporterSpeech() {
  static QtSpeech speech;
  SetSpeechBackend(&speech);
}
