// Every test program of a folder with windows (ui and above): the real dialogs and the
// message-box window stand behind the prompt seam (reached where a test takes its script
// away), and the shared windows' own records are reset around every test.
#include "testsupport.h"
#include "ui/msgbox2.h"
#include "ui/prompts.h"
#include "ui/ui.h"

namespace {
const bool kInstalled = [] {
  InstallRealPrompts();
  InstallMsgBox2();
  RegisterTestReset(&ResetUi);
  return true;
}();
}  // namespace
