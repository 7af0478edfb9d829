#pragma once
// The program's voice: QTextToSpeech through speech-dispatcher (espeak-ng speaks German).
// Installs itself behind the speech seam of core/media.h. The engine runs on a thread of its
// own, so a speech daemon that does not answer never holds up the race.
void InstallReporterSpeech();
