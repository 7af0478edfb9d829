#pragma once
// The real dialogs behind the prompt seam: QMessageBox, QInputDialog and the file, colour and
// font dialogs. A MsgBox2 request goes to the message-box window once it is installed.

// Installs them as the seam's real backend (core/prompt.h).
void InstallRealPrompts();
