#include "core/sounds.h"

#include "core/media.h"

bool PlaySoundEntry(const SoundEntry& tSound, bool bForce) {
  if (!Live().bSoundOn && !bForce) return false;
  if (tSound.sFile.isEmpty()) return false;
  return CurrentSoundBackend().play(tSound.sFile);
}
