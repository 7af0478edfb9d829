#include "core/prompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
PromptBackend* gPromptBackend = nullptr;
std::function<PromptAnswer(const PromptRequest&)> gMsgBox2Handler;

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

class QtPrompts final : public PromptBackend {
 public:
  PromptAnswer ask(const PromptRequest& r) override {
    PromptAnswer a;
    QWidget* parent = QApplication::activeWindow();
    const QString title = r.title.isEmpty() ? AppTitle() : r.title;
    switch (r.kind) {
      case PromptKind::MsgBox2:
        if (gMsgBox2Handler) return gMsgBox2Handler(r);
        [[fallthrough]];
      case PromptKind::MsgBox: {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(r.text);
        switch (r.style & 0x70) {
          case vb::Critical: box.setIcon(QMessageBox::Critical); break;
          case vb::Question: box.setIcon(QMessageBox::Question); break;
          case vb::Exclamation: box.setIcon(QMessageBox::Warning); break;
          case vb::Information: box.setIcon(QMessageBox::Information); break;
          default: break;
        }
        struct B { int result; const char* caption; QMessageBox::ButtonRole role; };
        std::vector<B> buttons;
        switch (r.style & 7) {
          case vb::OKCancel: buttons = {{vb::OK, "OK", QMessageBox::AcceptRole}, {vb::Cancel, "Abbrechen", QMessageBox::RejectRole}}; break;
          case vb::AbortRetryIgnore: buttons = {{vb::Abort, "&Abbrechen", QMessageBox::RejectRole}, {vb::Retry, "&Wiederholen", QMessageBox::AcceptRole}, {vb::Ignore, "&Ignorieren", QMessageBox::AcceptRole}}; break;
          case vb::YesNoCancel: buttons = {{vb::Yes, "&Ja", QMessageBox::YesRole}, {vb::No, "&Nein", QMessageBox::NoRole}, {vb::Cancel, "Abbrechen", QMessageBox::RejectRole}}; break;
          case vb::YesNo: buttons = {{vb::Yes, "&Ja", QMessageBox::YesRole}, {vb::No, "&Nein", QMessageBox::NoRole}}; break;
          case vb::RetryCancel: buttons = {{vb::Retry, "&Wiederholen", QMessageBox::AcceptRole}, {vb::Cancel, "Abbrechen", QMessageBox::RejectRole}}; break;
          default: buttons = {{vb::OK, "OK", QMessageBox::AcceptRole}}; break;
        }
        std::vector<QPushButton*> made;
        for (const B& b : buttons) made.push_back(box.addButton(QString::fromUtf8(b.caption), b.role));
        const int def = (r.style >> 8) & 3;
        if (def < static_cast<int>(made.size())) box.setDefaultButton(made[def]);
        box.exec();
        a.result = buttons.back().result;  // closing the box counts as its last button
        for (size_t i = 0; i < made.size(); ++i)
          if (box.clickedButton() == made[i]) a.result = buttons[i].result;
        return a;
      }
      case PromptKind::InputBox: {
        bool ok = false;
        a.text = QInputDialog::getText(parent, title, r.text, QLineEdit::Normal, r.defaultText, &ok);
        a.accepted = ok;
        if (!ok) a.text.clear();
        return a;
      }
      case PromptKind::OpenFile:
        a.text = QFileDialog::getOpenFileName(parent, title, r.folder.isEmpty() ? r.defaultText : r.folder, r.filter);
        a.accepted = !a.text.isEmpty();
        return a;
      case PromptKind::SaveFile:
        a.text = QFileDialog::getSaveFileName(parent, title, r.folder.isEmpty() ? r.defaultText : r.folder, r.filter);
        a.accepted = !a.text.isEmpty();
        return a;
      case PromptKind::Folder:
        a.text = QFileDialog::getExistingDirectory(parent, title, r.folder);
        a.accepted = !a.text.isEmpty();
        return a;
      case PromptKind::Color: {
        const QColor c = QColorDialog::getColor(r.color, parent, title);
        a.accepted = c.isValid();
        a.color = c.isValid() ? c : r.color;
        return a;
      }
      case PromptKind::Font: {
        bool ok = false;
        a.font = QFontDialog::getFont(&ok, r.font, parent, title);
        a.accepted = ok;
        return a;
      }
    }
    return a;
  }
};

QtPrompts& RealPrompts() {
  static QtPrompts p;
  return p;
}
}  // namespace

void SetPromptBackend(PromptBackend* backend) { gPromptBackend = backend; }
PromptBackend& CurrentPromptBackend() { return gPromptBackend ? *gPromptBackend : RealPrompts(); }
void SetMsgBox2Handler(std::function<PromptAnswer(const PromptRequest&)> handler) {
  gMsgBox2Handler = std::move(handler);
}

PromptAnswer AskPrompt(const PromptRequest& request) { return CurrentPromptBackend().ask(request); }

int MsgBox(const QString& text, int style, const QString& title) {
  PromptRequest r;
  r.kind = PromptKind::MsgBox;
  r.text = text;
  r.style = style;
  r.title = title.isEmpty() ? AppTitle() : title;
  return AskPrompt(r).result;
}

QString InputBox(const QString& text, const QString& title, const QString& defaultText) {
  PromptRequest r;
  r.kind = PromptKind::InputBox;
  r.text = text;
  r.title = title.isEmpty() ? AppTitle() : title;
  r.defaultText = defaultText;
  const PromptAnswer a = AskPrompt(r);
  return a.accepted ? a.text : QString();
}

QString AppTitle() { return QStringLiteral("Talmeko"); }

ScriptedPrompts::ScriptedPrompts() { SetPromptBackend(this); }
ScriptedPrompts::~ScriptedPrompts() {
  if (&CurrentPromptBackend() == this) SetPromptBackend(nullptr);
}

PromptAnswer ScriptedPrompts::ask(const PromptRequest& request) {
  asked_.push_back(request);
  if (onAsk) onAsk(request);
  if (!script_.empty()) {
    PromptAnswer a = script_.front();
    script_.pop_front();
    return a;
  }
  PromptAnswer a;
  if (request.kind == PromptKind::MsgBox) a.result = FirstButtonOf(request.style);
  else if (request.kind == PromptKind::MsgBox2) a.result = 0;
  else a.accepted = false;
  return a;
}

QStringList ScriptedPrompts::texts() const {
  QStringList out;
  for (const auto& r : asked_) out << r.text;
  return out;
}
