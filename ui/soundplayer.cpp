#include "ui/soundplayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

#include "core/media.h"

namespace {
// One effect is kept so that a new sound replaces the one playing, as the system player does.
class QtSound final : public SoundBackend {
 public:
  bool play(const QString& file) override {
    if (!QFileInfo(file).isFile()) return false;
    if (!effect_) effect_ = std::make_unique<QSoundEffect>();
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(file));
    effect_->play();
    return true;
  }

 private:
  std::unique_ptr<QSoundEffect> effect_;
};
}  // namespace

void InstallSoundPlayer() {
  static QtSound player;
  SetSoundPlayer(&player);
}
