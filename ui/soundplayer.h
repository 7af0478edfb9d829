#pragma once
// The real sound player: wav files through QSoundEffect.

// Installs the player behind the sound seam (core/media.h).
void InstallSoundPlayer();
