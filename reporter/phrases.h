#pragma once
// The phrase builders: each phrase is rebuilt from the race state of the moment, right before
// it is spoken; only the greeting is built at loading alone.
#include <QString>
#include <QStringList>
#include <cstdint>

// What the builders need of the loaded character.
struct PhraseCharacter {
  bool loaded = false;     // false: its name cannot be read, the greeting stays as it is
  QString name;            // "MERLIN"
  QStringList animations;  // its animation names, in the file's order
};

// The greeting (event 1) and then events 2, 7, 10, 11 and 12.
void InitAgnetfeld(const PhraseCharacter& character);
// Rebuilds event EventNr (2, 3, 7, 10, 11 or 12; others change nothing). iCarIndex is the
// lane whose lap event 3 reports; a lane outside 1..8 leaves that phrase as it was.
void InitAgnetTextfeld(int EventNr, int iCarIndex, const PhraseCharacter& character);
