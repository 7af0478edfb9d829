#pragma once
// Every message box, question, input box and file, colour or font dialog goes through here.
// The program shows real dialogs; tests install a ScriptedPrompts that answers from a script
// and records what was asked.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Message box styles and answers, with the values that stored files and callers know.
namespace vb {
enum MsgBoxStyle : int {
  OKOnly = 0,
  OKCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5,
  Critical = 16,
  Question = 32,
  Exclamation = 48,
  Information = 64,
  // The button Return answers with when the box opens: a question whose "Ja" destroys results
  // gives "Nein" (YesNo | Question | DefaultButton2). MsgBox2 reads it the same way.
  DefaultButton1 = 0,
  DefaultButton2 = 256,
  DefaultButton3 = 512,
  SystemModal = 4096
};
enum MsgBoxResult : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}  // namespace vb

// Notice: a message that waits for no answer; the program goes on while it stands (its real box
// is not modal).
enum class PromptKind { MsgBox, MsgBox2, InputBox, OpenFile, SaveFile, Folder, Color, Font, Notice };

struct PromptRequest {
  PromptKind kind = PromptKind::MsgBox;
  QString text;         // message or prompt
  QString title;        // window title
  int style = 0;        // MsgBox: buttons + icon + default button; MsgBox2: its own button set
  QString defaultText;  // InputBox default, file dialog start name
  QString filter;       // file dialogs
  QString folder;       // file dialogs: start folder
  QColor color;         // colour dialog start colour
  QFont font;           // font dialog start font
};

struct PromptAnswer {
  int result = 0;        // message boxes: the answer (vb::MsgBoxResult, or MsgBox2's own values)
  bool accepted = true;  // dialogs: false when cancelled
  QString text;          // input text or chosen path
  QColor color;
  QFont font;
};

class PromptBackend {
 public:
  virtual ~PromptBackend() = default;
  virtual PromptAnswer ask(const PromptRequest& request) = 0;
  // Closes the open message box asked with this text without an answer (WithdrawPrompt).
  virtual void withdraw(const QString& /*text*/) {}
};

// Installs the backend for the whole program (nullptr: the real dialogs).
void SetPromptBackend(PromptBackend* backend);
PromptBackend& CurrentPromptBackend();
// The real dialogs (ui/prompts.h installs them at start-up). Until then, and for nullptr, every
// message box answers with its first button and every dialog is cancelled.
void SetRealPromptBackend(PromptBackend* backend);
// The real dialogs for MsgBox2 come from the message-box window; it registers itself here.
void SetMsgBox2Handler(std::function<PromptAnswer(const PromptRequest&)> handler);
const std::function<PromptAnswer(const PromptRequest&)>& MsgBox2Handler();

// What a dismiss gesture (Escape, the close box, Alt+F4) answers: a question's "Abbrechen"
// where it has one, the button of a box with only one. Nothing for a Yes/No question: one of
// its answers may keep or throw away results, so it waits until one of them is chosen.
// Dialogs (input, file, colour, font) are cancelled.
std::optional<int> DismissAnswer(const PromptRequest& request);

// Convenience wrappers.
int MsgBox(const QString& text, int style = vb::OKOnly, const QString& title = QString());
// A message box with an OK button that holds nothing up: it stands beside the windows until it
// is closed (one of the same text at a time) while events, timers and laps go on.
void Notice(const QString& text, int style = vb::Information, const QString& title = QString());
// Empty string when cancelled, as an input box gives it.
QString InputBox(const QString& text, const QString& title = QString(),
                 const QString& defaultText = QString());
PromptAnswer AskPrompt(const PromptRequest& request);
// A question whose reason has passed while it stands open (the race it asks about has ended):
// the box asked with this text closes without an answer: its Abbrechen where it has one, else
// neither Yes nor No (0); nothing happens when none is open.
void WithdrawPrompt(const QString& text);

// The program's title for message boxes ("Talmeko" unless set otherwise).
QString AppTitle();

// A scripted backend for tests: answers in order, records every request.
class ScriptedPrompts final : public PromptBackend {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;
  PromptAnswer ask(const PromptRequest& request) override;
  // Withdrawn from inside onAsk, the question being asked answers as a closed box, and the
  // script keeps its answer for the next one.
  void withdraw(const QString& text) override;
  const QStringList& withdrawn() const { return withdrawn_; }

  // Queue answers. When the script runs dry, message boxes answer with their first
  // button's value and dialogs are cancelled.
  void answer(int result) {
    PromptAnswer a;
    a.result = result;
    script_.push_back({a, false});
  }
  void answerText(const QString& text, bool accepted = true) {
    PromptAnswer a;
    a.text = text;
    a.accepted = accepted;
    a.result = accepted ? vb::OK : vb::Cancel;
    script_.push_back({a, false});
  }
  void answerWith(const PromptAnswer& a) { script_.push_back({a, false}); }
  // Queues a dismiss gesture (Escape or the close box), which the question takes as the real
  // box does: as its DismissAnswer, or, where it waits, not at all: the next entry answers.
  void dismiss() { script_.push_back({PromptAnswer{}, true}); }
  // Dismiss gestures a question did not take.
  int ignoredDismisses() const { return ignoredDismisses_; }

  const std::vector<PromptRequest>& asked() const { return asked_; }
  QStringList texts() const;
  void clear() {
    asked_.clear();
    script_.clear();
    ignoredDismisses_ = 0;
  }
  size_t pending() const { return script_.size(); }
  // Runs inside ask(), before the answer is given (to act while a box is "open").
  std::function<void(const PromptRequest&)> onAsk;

 private:
  struct Entry {
    PromptAnswer answer;
    bool dismiss = false;
  };
  std::deque<Entry> script_;
  std::vector<PromptRequest> asked_;
  int ignoredDismisses_ = 0;
  QStringList withdrawn_;
  QStringList open_;  // texts of the questions being asked, innermost last
  bool withdrawnNow_ = false;
};
