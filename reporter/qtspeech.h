#pragma once
#include <QList>
#include <QLocale>

// The program's voice: QTextToSpeech through speech-dispatcher (espeak-ng speaks German).
// Installs itself behind the speech seam of core/media.h. The engine runs on a thread of its
// own, so a speech daemon that does not answer never holds up the race.
void InstallReporterSpeech();

// What the engine told about its voices at one look. A daemon still starting (on a busy machine
// it comes up seconds after the program) gives no answer yet: an error state or no languages.
enum class VoiceAnswer { German, NoGerman, NoAnswer };
VoiceAnswer JudgeVoices(bool engineError, const QList<QLocale>& locales, bool germanVoices);
