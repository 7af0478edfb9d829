#pragma once
// The sound table: the wav file for every sound number, with its German description.
#include "core/settings.h"

// Gives every entry its built-in file and description (sound numbers must be set first).
void InitSoundTable();
// Reads the [SOUND] section of the settings file into the table.
void LoadSoundTable();
// Writes the table's choices into the [SOUND] section.
void SaveSoundTable();
// Plays the entry unless sound is off and bForce is false. True when the file was handed
// to the player.
bool PlaySoundEntry(const SoundEntry& tSound, bool bForce);
// Plays the entry of the live settings' sound number, not forced; a number outside the
// table plays nothing.
void PlaySound(int16_t number);
