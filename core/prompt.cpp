/*
 * Passes questions through one replaceable backend. The wrappers build a PromptRequest, AskPrompt
 * hands it to the backend in force, and each wrapper picks out the part of the answer its caller
 * needs. A backend set with SetPromptBackend comes first, then the registered real dialogs, then a
 * built-in one that shows nothing. ScriptedPrompts installs itself for its lifetime, answers from
 * a queue and uses DismissAnswer to work out what closing a box gives.
 */
#include "core/prompt.h"

namespace {
// Null means no override. The pointer is not owned, so a backend must be uninstalled before it is
// destroyed.
PromptBackend* gPromptBackend = nullptr;

// A function-local static, so that a window registering itself during static start-up finds
// it already made.
std::function<PromptAnswer(const PromptRequest&)>& Handler() {
  static std::function<PromptAnswer(const PromptRequest&)> handler;
  return handler;
}

// The mask keeps the button set and drops the icon and default-button bits: YesNo + Question +
// DefaultButton2 is 4 + 32 + 256 = 292, and 292 & 7 is 4, which gives vb::Yes.
int FirstButtonOf(int style) {
  switch (style & 7) {
    case vb::OKCancel: return vb::OK;
    case vb::AbortRetryIgnore: return vb::Abort;
    case vb::YesNoCancel: return vb::Yes;
    case vb::YesNo: return vb::Yes;
    case vb::RetryCancel: return vb::Retry;
    default: return vb::OK;
  }
}

// Without real dialogs (headless, before ui installs them) every question is answered as a
// box closed without a choice: its first button, a cancelled dialog.
class NoDialogs final : public PromptBackend {
 public:
  PromptAnswer ask(const PromptRequest& request) override {
    PromptAnswer a;
    // A MsgBox2 request matches neither branch and keeps result 0, its value for a box closed
    // without a button.
    if (request.kind == PromptKind::MsgBox)
      a.result = FirstButtonOf(request.style);
    else if (request.kind != PromptKind::MsgBox2)
      a.accepted = false;
    return a;
  }
};

NoDialogs gNoDialogs;
PromptBackend* gRealPrompts = &gNoDialogs;
}  // namespace

void SetPromptBackend(PromptBackend* backend) { gPromptBackend = backend; }
PromptBackend& CurrentPromptBackend() { return gPromptBackend ? *gPromptBackend : *gRealPrompts; }
void SetRealPromptBackend(PromptBackend* backend) {
  // gRealPrompts is never null, so CurrentPromptBackend can dereference it unchecked.
  gRealPrompts = backend ? backend : &gNoDialogs;
}
void SetMsgBox2Handler(std::function<PromptAnswer(const PromptRequest&)> handler) {
  Handler() = std::move(handler);
}
const std::function<PromptAnswer(const PromptRequest&)>& MsgBox2Handler() { return Handler(); }

PromptAnswer AskPrompt(const PromptRequest& request) { return CurrentPromptBackend().ask(request); }

std::optional<int> DismissAnswer(const PromptRequest& request) {
  // Style 35 (YesNoCancel plus Question) leaves 3 here, so a MsgBox is dismissed with vb::Cancel.
  const int set = request.style & 7;
  switch (request.kind) {
    case PromptKind::MsgBox:
      switch (set) {
        case vb::OKCancel:
        case vb::YesNoCancel:
        case vb::RetryCancel: return vb::Cancel;
        case vb::AbortRetryIgnore: return vb::Abort;  // its "Abbrechen"
        case vb::YesNo: return std::nullopt;
        default: return vb::OK;
      }
    case PromptKind::MsgBox2:
      // The message box's own answers: "Abbrechen" is 2, "OK" 1.
      switch (set) {
        case 1:
        case 2:
        case 3:
        case 5: return 2;
        case 4: return std::nullopt;
        default: return 1;
      }
    case PromptKind::Notice: return vb::OK;
    default: return vb::Cancel;
  }
}

void WithdrawPrompt(const QString& text) { CurrentPromptBackend().withdraw(text); }

int MsgBox(const QString& text, int style, const QString& title) {
  PromptRequest r;
  r.kind = PromptKind::MsgBox;
  r.text = text;
  r.style = style;
  r.title = title.isEmpty() ? AppTitle() : title;
  return AskPrompt(r).result;
}

void Notice(const QString& text, int style, const QString& title) {
  PromptRequest r;
  r.kind = PromptKind::Notice;
  r.text = text;
  r.style = style;
  r.title = title.isEmpty() ? AppTitle() : title;
  AskPrompt(r);
}

QString InputBox(const QString& text, const QString& title, const QString& defaultText) {
  PromptRequest r;
  r.kind = PromptKind::InputBox;
  r.text = text;
  r.title = title.isEmpty() ? AppTitle() : title;
  r.defaultText = defaultText;
  const PromptAnswer a = AskPrompt(r);
  // Cancelling gives a null string, which isEmpty() cannot tell from an accepted empty input.
  return a.accepted ? a.text : QString();
}

QString AppTitle() { return QStringLiteral("Talmeko"); }

ScriptedPrompts::ScriptedPrompts() { SetPromptBackend(this); }
ScriptedPrompts::~ScriptedPrompts() {
  // A backend installed after this one stays in place.
  if (&CurrentPromptBackend() == this) SetPromptBackend(nullptr);
}

PromptAnswer ScriptedPrompts::ask(const PromptRequest& request) {
  asked_.push_back(request);
  open_.push_back(request.text);
  withdrawnNow_ = false;
  // The hook may ask a further question, which pushes its own text on open_ and pops it before
  // this one goes on.
  if (onAsk) onAsk(request);
  open_.pop_back();
  // Checked before the script is touched, so no entry is used up. An OKCancel box gives 2 here, a
  // YesNo box, which has no dismiss answer, 0.
  if (withdrawnNow_) {
    withdrawnNow_ = false;
    PromptAnswer a;
    a.result = DismissAnswer(request).value_or(0);
    a.accepted = false;
    return a;
  }
  // Repeats only after a dismiss the box refuses. With dismiss() and answer(7) queued, a YesNo box
  // counts the first as ignored and returns 7 from the second.
  while (!script_.empty()) {
    const Entry e = script_.front();
    script_.pop_front();
    if (!e.dismiss) return e.answer;
    if (request.kind != PromptKind::MsgBox && request.kind != PromptKind::MsgBox2 &&
        request.kind != PromptKind::Notice) {
      PromptAnswer cancelled;
      cancelled.accepted = false;
      cancelled.result = vb::Cancel;
      return cancelled;
    }
    if (const std::optional<int> d = DismissAnswer(request)) {
      PromptAnswer a;
      a.result = *d;
      return a;
    }
    ++ignoredDismisses_;  // the box stays open
  }
  return gNoDialogs.ask(request);
}

void ScriptedPrompts::withdraw(const QString& text) {
  // Only the innermost open question can be withdrawn; the text of an outer one is ignored. The
  // empty test must come first, since back() needs an element.
  if (open_.isEmpty() || open_.back() != text) return;
  withdrawn_ << text;
  withdrawnNow_ = true;
}

QStringList ScriptedPrompts::texts() const {
  QStringList out;
  for (const auto& r : asked_) out << r.text;
  return out;
}
