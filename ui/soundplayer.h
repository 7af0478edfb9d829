#pragma once
// The real sound player: wav files through QSoundEffect.
#include <functional>

// Installs the player behind the sound seam (core/media.h).
void InstallSoundPlayer();
// Whether a sound output is there to play on (the system's default output); tests replace it,
// an empty function goes back to asking the system.
void SetSoundOutputCheck(std::function<bool()> check);
