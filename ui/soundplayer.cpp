#include "ui/soundplayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "core/media.h"

namespace {
// One effect is kept so that a new sound replaces the one playing, as the system player does.
// The application owns it: it must go before the multimedia library's own sample cache does
// at the program's exit, or its destruction writes into freed memory.
class QtSound final : public SoundBackend {
 public:
  bool play(const QString& file) override {
    if (!QFileInfo(file).isFile()) return false;
    if (!effect_) effect_ = new QSoundEffect(QCoreApplication::instance());
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(file));
    effect_->play();
    return true;
  }

 private:
  QPointer<QSoundEffect> effect_;
};
}  // namespace

void InstallSoundPlayer() {
  static QtSound player;
  SetSoundPlayer(&player);
}
