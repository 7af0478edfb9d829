#pragma once
// The program's own message box, as the code asks for it: German captions, opened at the mouse
// pointer, and it does not block the program's other windows while it waits for the answer.
// It goes through the prompt seam (PromptKind::MsgBox2), so tests script it like every other
// question; the window itself is ui/msgbox2.h, which app/ registers at start-up.
#include <QString>

#include "core/prompt.h"

// Answers of MsgBox2. "&Nein" and a box closed without a button both give 0.
namespace mb2 {
constexpr int kNo = 0;
constexpr int kClosed = 0;
constexpr int kOK = 1;
constexpr int kCancel = 2;
constexpr int kRetry = 4;
constexpr int kIgnore = 5;
constexpr int kYes = 6;
}  // namespace mb2

// Shows prompt (several lines where it holds line breaks) with the buttons and icon chosen by
// buttons (0 OK, 1 OK/Abbrechen, 2 Abbrechen/Wiederholen/Ignorieren, 3 Ja/Nein/Abbrechen,
// 4 Ja/Nein, 5 Wiederholen/Abbrechen, plus 16/32/48/64 for the error, question, exclamation
// and asterisk icon, plus vb::DefaultButton2 or 3 for the button Return answers with when the
// box opens, the first one without) and returns the answer once the user has given it. An empty title
// shows the program's title. A box asked for while another one waits (from an event that runs
// during the wait) gets a window of its own; the earlier caller resumes after the later one.
int MsgBox2(const QString& prompt, int buttons = 0, const QString& title = QString());
