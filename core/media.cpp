#include "core/media.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

namespace {
SoundBackend* gSound = nullptr;
SpeechBackend* gSpeech = nullptr;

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

class SilentSpeech final : public SpeechBackend {
 public:
  void say(const QString&) override {}
};
}  // namespace

void SetSoundBackend(SoundBackend* backend) { gSound = backend; }
SoundBackend& CurrentSoundBackend() {
  static QtSound real;
  return gSound ? *gSound : real;
}
void SetSpeechBackend(SpeechBackend* backend) { gSpeech = backend; }
SpeechBackend& CurrentSpeechBackend() {
  static SilentSpeech silent;
  return gSpeech ? *gSpeech : silent;
}
