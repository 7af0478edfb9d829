// A speech engine for the tests that stands in for speech-dispatcher coming up late: the first
// engine made has no daemon behind it (an error, no languages), every later one is up and
// speaks German. It takes the name "speechd", as the program asks for that engine.
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QTimer>
#include <QVoice>
#include <atomic>

namespace {
std::atomic<int> gMade{0};

class LateEngine final : public QTextToSpeechEngine {
 public:
  explicit LateEngine(QObject* parent) : QTextToSpeechEngine(parent), up_(++gMade > 1) {}
  QList<QLocale> availableLocales() const override {
    if (!up_) return {};
    return {QLocale(QLocale::English, QLocale::UnitedStates), German()};
  }
  QList<QVoice> availableVoices() const override {
    if (!up_ || locale_ != German()) return {};
    return {createVoice(QStringLiteral("de"), German(), QVoice::Male, QVoice::Adult, {})};
  }
  // A piece "spoken" takes a moment, as a real one does.
  void say(const QString&) override {
    if (!up_) return;
    setState(QTextToSpeech::Speaking);
    QTimer::singleShot(300, this, [this] { setState(QTextToSpeech::Ready); });
  }
  void stop(QTextToSpeech::BoundaryHint) override {}
  void pause(QTextToSpeech::BoundaryHint) override {}
  void resume() override {}
  double rate() const override { return 0; }
  bool setRate(double) override { return true; }
  double pitch() const override { return 0; }
  bool setPitch(double) override { return true; }
  QLocale locale() const override { return locale_; }
  bool setLocale(const QLocale& l) override {
    if (!up_) return false;
    locale_ = l;
    return true;
  }
  double volume() const override { return 1; }
  bool setVolume(double) override { return true; }
  QVoice voice() const override { return {}; }
  bool setVoice(const QVoice&) override { return true; }
  QTextToSpeech::State state() const override { return up_ ? state_ : QTextToSpeech::Error; }
  QTextToSpeech::ErrorReason errorReason() const override {
    return up_ ? QTextToSpeech::ErrorReason::NoError : QTextToSpeech::ErrorReason::Initialization;
  }
  QString errorString() const override { return up_ ? QString() : QStringLiteral("no daemon"); }

 private:
  static QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }
  void setState(QTextToSpeech::State s) {
    state_ = s;
    emit stateChanged(s);
  }
  QTextToSpeech::State state_ = QTextToSpeech::Ready;
  const bool up_;
  QLocale locale_{QLocale::English, QLocale::UnitedStates};
};
}  // namespace

class LateEnginePlugin : public QObject, public QTextToSpeechPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "lateengine.json")
  Q_INTERFACES(QTextToSpeechPlugin)

 public:
  QTextToSpeechEngine* createTextToSpeechEngine(const QVariantMap&, QObject* parent,
                                                QString*) const override {
    return new LateEngine(parent);
  }
};

#include "lateengine.moc"
