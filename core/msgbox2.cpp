/*
 * Puts the arguments into a PromptRequest, falls back to the program's title and returns the
 * backend's result.
 */
#include "core/msgbox2.h"

int MsgBox2(const QString& prompt, int buttons, const QString& title) {
  PromptRequest r;
  r.kind = PromptKind::MsgBox2;
  r.text = prompt;
  r.style = buttons;
  r.title = title.isEmpty() ? AppTitle() : title;
  return AskPrompt(r).result;
}
