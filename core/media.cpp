#include "core/media.h"

namespace {
// Without a player (headless, before ui installs one) nothing is handed on.
class NoSound final : public SoundBackend {
 public:
  bool play(const QString&) override { return false; }
};

// Says nothing, and is done with it at once, so that what follows a pause is not held up.
class SilentSpeech final : public SpeechBackend {
 public:
  void say(const QString&) override { notifyEnded(); }
};

NoSound gNoSound;
SoundBackend* gSound = nullptr;
SoundBackend* gPlayer = &gNoSound;
SpeechBackend* gSpeech = nullptr;
}  // namespace

void SetSoundBackend(SoundBackend* backend) { gSound = backend; }
void SetSoundPlayer(SoundBackend* player) { gPlayer = player ? player : &gNoSound; }
SoundBackend& CurrentSoundBackend() { return gSound ? *gSound : *gPlayer; }
void SetSpeechBackend(SpeechBackend* backend) { gSpeech = backend; }
SpeechBackend& CurrentSpeechBackend() {
  // Never destroyed: a reporter with static storage still calls it at the program's exit.
  static auto* silent = new SilentSpeech;
  return gSpeech ? *gSpeech : *silent;
}
