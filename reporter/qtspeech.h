#pragma once
// The program's voice: QTextToSpeech through speech-dispatcher (espeak-ng speaks German).
// Installs itself behind the speech seam of core/media.h.
void InstallReporterSpeech();
