#pragma once
// The real dialogs behind the prompt seam: QMessageBox, QInputDialog and the file, colour and
// font dialogs. A MsgBox2 request goes to the message-box window once it is installed.

// Installs them as the seam's real backend (core/prompt.h).
void InstallRealPrompts();

class QWidget;
// The window a question belongs to and stays above until it is answered: the window that is
// active when it is asked (a message box's own owner when the active window is a box), else
// the program's main window. nullptr before any window shows.
QWidget* PromptOwner();
