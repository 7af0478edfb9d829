#pragma once
// Sound and speech go through here: the program plays wav files and speaks German; tests
// record which file was played and which text was spoken.
#include <QString>
#include <QStringList>
#include <functional>

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // Starts playing the file; false when it could not be handed to the player.
  virtual bool play(const QString& file) = 0;
};

class SpeechBackend {
 public:
  virtual ~SpeechBackend() = default;
  // Starts speaking; the end notice follows once the text has been said (or was dropped).
  virtual void say(const QString& text) = 0;
  // Ends the current text; no end notice follows for it.
  virtual void stop() {}
  // False when no German voice is there to speak with.
  virtual bool hasGermanVoice() { return true; }
  // The same answer without waiting for it: the engine starts and the answer comes once the
  // voice is known (at once where it already is), on the GUI thread.
  virtual void whenGermanVoiceKnown(std::function<void(bool)> answer) { answer(hasGermanVoice()); }
  // Who hears that a text has ended (one listener; an empty function: nobody).
  void setEndNotice(std::function<void()> notice) { endNotice_ = std::move(notice); }

 protected:
  void notifyEnded() {
    if (endNotice_) endNotice_();
  }

 private:
  std::function<void()> endNotice_;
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
  ~RecordingSound() override {
    if (&CurrentSoundBackend() == this) SetSoundBackend(nullptr);
  }
  bool play(const QString& file) override {
    played << file;
    return result;
  }
  QStringList played;
  bool result = true;
};

class RecordingSpeech final : public SpeechBackend {
 public:
  RecordingSpeech() { SetSpeechBackend(this); }
  ~RecordingSpeech() override {
    if (&CurrentSpeechBackend() == this) SetSpeechBackend(nullptr);
  }
  // Every text has ended as soon as it is handed over.
  void say(const QString& text) override {
    spoken << text;
    notifyEnded();
  }
  void stop() override { ++stops; }
  bool hasGermanVoice() override { return germanVoice; }
  QStringList spoken;
  int stops = 0;
  bool germanVoice = true;
};
