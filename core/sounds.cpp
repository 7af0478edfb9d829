#include "core/sounds.h"

#include "core/inikeys.h"
#include "core/media.h"
#include "core/paths.h"

namespace {

struct BuiltInSound {
  int16_t SettingsRecord::*number;  // a sound-number field, or
  int lane;                         // a lane of aLaneSounds (number == nullptr)
  const char16_t* description;
  const char* file;
};

// In the order the sound-number fields are taken: lanes 1 to 8, then the events.
const BuiltInSound kBuiltIn[] = {
    {nullptr, 1, u"Spur/ID 1 Durchfahrt", "slot1.wav"},
    {nullptr, 2, u"Spur/ID 2 Durchfahrt", "slot2.wav"},
    {nullptr, 3, u"Spur/ID 3 Durchfahrt*", "slot1.wav"},
    {nullptr, 4, u"Spur/ID 4 Durchfahrt*", "slot2.wav"},
    {nullptr, 5, u"Spur/ID 5 Durchfahrt*", "slot1.wav"},
    {nullptr, 6, u"Spur/ID 6 Durchfahrt*", "slot2.wav"},
    {nullptr, 7, u"Spur/ID 7 Durchfahrt*", "slot1.wav"},
    {nullptr, 8, u"Spur/ID 8 Durchfahrt*", "slot2.wav"},
    {&SettingsRecord::iSoundRaceEnd, 0, u"Rennende", "ende.wav"},
    {&SettingsRecord::iSoundStart, 0, u"Start", "start.wav"},
    {&SettingsRecord::iSoundStartLamp, 0, u"Startphase Ampel", "beep.wav"},
    {&SettingsRecord::iSoundFalseStart, 0, u"Frühstart", "stopp.wav"},
    {&SettingsRecord::iSoundLastLap, 0, u"Letzte Runde", "last.wav"},
    {&SettingsRecord::iSoundTimeUp, 0, u"Ende Zeitrennen", "time.wav"},
    {&SettingsRecord::iSoundRefuel, 0, u"Tankgeräusch", "tank.wav"},
    {&SettingsRecord::iSoundTankFull, 0, u"Tank voll", "tankfull.wav"},
    {&SettingsRecord::iSoundPauseOn, 0, u"Pause an", "pauseon.wav"},
    {&SettingsRecord::iSoundPauseOff, 0, u"Pause aus", "pauseoff.wav"},
    {&SettingsRecord::iSoundBestLap, 0, u"Rundenbestzeit", "besttime.wav"},
    {&SettingsRecord::iSoundTrackRecord, 0, u"Streckenrecord", "record.wav"},
};

}  // namespace

void InitSoundTable() {
  SettingsRecord& s = Live();
  const QString folder = ProgramFolder();
  for (const BuiltInSound& b : kBuiltIn) {
    const int n = b.number ? s.*b.number : s.aLaneSounds[b.lane];
    if (n < 1 || n >= kSoundCount) continue;  // sound numbers not set yet
    SoundEntry& e = s.aSounds[n];
    e.sDefaultFile = JoinPath(folder, QString::fromLatin1(b.file));
    e.sFile = e.sDefaultFile;
    e.sDescription = QString::fromUtf16(b.description);
  }
}

void LoadSoundTable() {
  SettingsRecord& s = Live();
  for (int n = 1; n < kSoundCount; ++n) {
    SoundEntry& e = s.aSounds[n];
    e.sFile = e.sDefaultFile;
    // The value is taken as it stands; a file that is gone simply plays nothing.
    const QString v = ReadIni(ini::kSound, ini::kSoundBase + n);
    if (!v.isEmpty()) e.sFile = v;
  }
}

namespace {
// What the key of entry n is to hold: the entry's own choice, or the empty text for its
// built-in file. Entries 15 and 16 share "BestRound": the later entry's choice wins, and when
// only the earlier one has a choice the key keeps that one, so that a file chosen for either
// entry is still there after the next start (both entries read the key).
QString StoredChoice(const SettingsRecord& s, int n) {
  const QString& key = s.aIniKeys[ini::kSoundBase + n];
  QString choice;
  for (int m = 1; m < kSoundCount; ++m) {
    const SoundEntry& e = s.aSounds[m];
    if ((m == n || s.aIniKeys[ini::kSoundBase + m].compare(key, Qt::CaseInsensitive) == 0) &&
        e.sFile != e.sDefaultFile)
      choice = e.sFile;
  }
  return choice;
}
}  // namespace

void SaveSoundTable() {
  const SettingsRecord& s = Live();
  for (int n = 1; n < kSoundCount; ++n) {
    const SoundEntry& e = s.aSounds[n];
    if (s.aIniKeys[ini::kSoundBase + n].isEmpty()) {
      if (e.sFile != e.sDefaultFile) WriteIni(ini::kSound, ini::kSoundBase + n, e.sFile);
      continue;
    }
    WriteIni(ini::kSound, ini::kSoundBase + n, StoredChoice(s, n));
  }
}

bool PlaySoundEntry(const SoundEntry& tSound, bool bForce) {
  if (!Live().bSoundOn && !bForce) return false;
  if (tSound.sFile.isEmpty()) return false;
  return CurrentSoundBackend().play(tSound.sFile);
}

void PlaySound(int16_t number) {
  if (number < 0 || number >= kSoundCount) return;
  PlaySoundEntry(Live().aSounds[number], false);
}
