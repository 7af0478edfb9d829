#pragma once
// Sound and speech go through here: the program plays wav files and speaks German; tests
// record which file was played and which text was spoken.
#include <QString>
#include <QStringList>

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // Starts playing the file; false when it could not be handed to the player.
  virtual bool play(const QString& file) = 0;
};

class SpeechBackend {
 public:
  virtual ~SpeechBackend() = default;
  virtual void say(const QString& text) = 0;
  virtual void stop() {}
};

void SetSoundBackend(SoundBackend* backend);  // nullptr: the installed player
// The real player (ui/soundplayer.h installs it at start-up); nullptr: none, nothing plays.
void SetSoundPlayer(SoundBackend* player);
SoundBackend& CurrentSoundBackend();
void SetSpeechBackend(SpeechBackend* backend);  // nullptr: silent until the reporter installs one
SpeechBackend& CurrentSpeechBackend();

class RecordingSound final : public SoundBackend {
 public:
  RecordingSound() { SetSoundBackend(this); }
  ~RecordingSound() override { if (&CurrentSoundBackend() == this) SetSoundBackend(nullptr); }
  bool play(const QString& file) override { played << file; return result; }
  QStringList played;
  bool result = true;
};

class RecordingSpeech final : public SpeechBackend {
 public:
  RecordingSpeech() { SetSpeechBackend(this); }
  ~RecordingSpeech() override { if (&CurrentSpeechBackend() == this) SetSpeechBackend(nullptr); }
  void say(const QString& text) override { spoken << text; }
  void stop() override { ++stops; }
  QStringList spoken;
  int stops = 0;
};
