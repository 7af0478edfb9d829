#include "ui/soundplayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "core/media.h"

namespace {
std::function<bool()>& OutputCheck() {
  static std::function<bool()> check;
  return check;
}

bool OutputPresent() {
  if (OutputCheck()) return OutputCheck()();
  return !QMediaDevices::defaultAudioOutput().isNull();
}

// One effect is kept so that a new sound replaces the one playing, as the system player does.
// The application owns it: it must go before the multimedia library's own sample cache does
// at the program's exit, or its destruction writes into freed memory.
class QtSound final : public SoundBackend {
 public:
  bool play(const QString& file) override {
    if (!QFileInfo(file).isFile()) return false;
    // Without an output the multimedia library complains once per sound: say it once here
    // and hand it nothing until an output is there again.
    if (!OutputPresent()) {
      if (!toldNoOutput_)
        qWarning("Keine Tonausgabe gefunden: die Töne des Programms bleiben stumm.");
      toldNoOutput_ = true;
      return false;
    }
    toldNoOutput_ = false;
    if (!effect_) effect_ = new QSoundEffect(QCoreApplication::instance());
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(file));
    effect_->play();
    return true;
  }

 private:
  QPointer<QSoundEffect> effect_;
  bool toldNoOutput_ = false;
};
}  // namespace

void InstallSoundPlayer() {
  static QtSound player;
  SetSoundPlayer(&player);
}

void SetSoundOutputCheck(std::function<bool()> check) { OutputCheck() = std::move(check); }
