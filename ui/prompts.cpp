#include "ui/prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <vector>

#include "core/prompt.h"
#include "ui/questionowner.h"

namespace {
// Windows that cannot own a question: a box on the splash would go with it, and tooltips and
// popups close at the next click.
bool CanOwn(const QWidget* w) {
  if (!w || !w->isVisible()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::SplashScreen && type != Qt::ToolTip && type != Qt::Popup;
}

// What a title bar needs for `title`: the text in a bold face at least as large as window
// managers' own (8 points), beside the window icon and three buttons of the bar's height.
int TitleBarWidth(const QString& title) {
  QFont f = QApplication::font();
  f.setPointSizeF(std::max(8.0, f.pointSizeF()));
  f.setBold(true);
  const QFontMetrics fm(f);
  const int button = fm.height() + 8;
  return fm.horizontalAdvance(title) + 4 * button + 24;
}

bool IsMessageBox(const QWidget* w) {
  return qobject_cast<const QMessageBox*>(w) || w->objectName() == QLatin1String("frmMsgBox");
}

// The window of the question answered last, until the program's events run again. A question
// asked straight after another one's answer ("Foto-Studio starten?", then the picture file
// dialog) finds no active window: the window manager has not given the focus back yet. It
// belongs where the first one did; the main window would come up over the asking window.
QPointer<QWidget> gJustAnsweredFor;

void Answered(QWidget* owner) {
  gJustAnsweredFor = owner;
  QMetaObject::invokeMethod(qApp, [] { gJustAnsweredFor = nullptr; }, Qt::QueuedConnection);
  // The keys go back to the window that asked, not to whichever the window manager picks.
  if (CanOwn(owner) && !QApplication::activeModalWidget() &&
      QApplication::activeWindow() != owner)
    owner->activateWindow();
}
}  // namespace

QWidget* PromptOwner() {
  QWidget* w = QApplication::activeModalWidget();
  // A window's handler asking: its window, whichever window the user clicked meanwhile.
  if (!CanOwn(w)) w = QuestionOwnerWindow();
  if (!CanOwn(w)) w = QApplication::activeWindow();
  // A question asked while another box is open belongs where that box does: a box does not
  // outlive its answer.
  while (w && IsMessageBox(w)) w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  if (CanOwn(w)) return w;
  if (!QApplication::activeWindow() && CanOwn(gJustAnsweredFor)) return gJustAnsweredFor;
  // Asked from a timer or a device while no window of the program is active: the main window.
  QWidget* main = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(top) && CanOwn(top)) main = top;
  return main;
}

namespace {
// The system's box with the program's rule for dismissing it: Escape and the close box answer
// the question's "Abbrechen" (or its only button); a Yes/No question ignores them and waits.
class QuestionBox final : public QMessageBox {
 public:
  explicit QuestionBox(QWidget* parent) : QMessageBox(parent) {}
  QAbstractButton* dismissButton = nullptr;  // nullptr: the box waits for a button

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!dismissButton && !clickedButton()) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!dismissButton && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
};

// Not modal and not waited for: the caller (a race's start in its go second, say) goes on.
void ShowNotice(const PromptRequest& r) {
  static QList<QPointer<QMessageBox>> open;
  open.removeAll(nullptr);
  for (const QPointer<QMessageBox>& b : open) {
    if (b->text() == r.text) {
      b->raise();
      return;
    }
  }
  // Owned by the main window, which outlasts whatever window was active (the start light).
  QWidget* owner = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(top) && top->isVisible()) owner = top;
  auto* box = new QMessageBox(owner ? owner : PromptOwner());
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The keys stay with the window that was active (the race's keys go on reaching it).
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->setWindowModality(Qt::NonModal);
  box->setWindowTitle(r.title.isEmpty() ? AppTitle() : r.title);
  box->setTextFormat(Qt::PlainText);
  box->setText(r.text);
  switch (r.style & 0x70) {
    case vb::Critical: box->setIcon(QMessageBox::Critical); break;
    case vb::Question: box->setIcon(QMessageBox::Question); break;
    case vb::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case vb::Information: box->setIcon(QMessageBox::Information); break;
    default: break;
  }
  box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  open.append(box);
  box->show();
  // Above the window it belongs to, though not the active one.
  box->raise();
}

// The message boxes open now, with the text each was asked with.
QList<QPair<QString, QPointer<QMessageBox>>>& OpenQuestions() {
  static QList<QPair<QString, QPointer<QMessageBox>>> open;
  return open;
}

class QtPrompts final : public PromptBackend {
 public:
  void withdraw(const QString& text) override {
    for (const auto& [asked, box] : OpenQuestions())
      if (box && asked == text) box->done(0);  // as closed: its last button
  }

  PromptAnswer ask(const PromptRequest& r) override {
    if (r.kind == PromptKind::Notice) {
      ShowNotice(r);
      return {};
    }
    // Owned, so that the window manager keeps the box above that window until it is answered.
    QPointer<QWidget> parent = PromptOwner();
    PromptAnswer a = askOwnedBy(parent, r);
    Answered(parent);
    return a;
  }

 private:
  static PromptAnswer askOwnedBy(QWidget* parent, const PromptRequest& r) {
    PromptAnswer a;
    const QString title = r.title.isEmpty() ? AppTitle() : r.title;
    switch (r.kind) {
      case PromptKind::MsgBox2:
        if (MsgBox2Handler()) return MsgBox2Handler()(r);
        [[fallthrough]];
      case PromptKind::MsgBox: {
        // On the heap: a parent destroyed while the box is open takes the box with it.
        QPointer<QuestionBox> owned = new QuestionBox(parent);
        QuestionBox& box = *owned;
        box.setWindowTitle(title);
        box.setTextFormat(Qt::PlainText);  // messages quote drivers' names as typed
        box.setText(r.text);
        switch (r.style & 0x70) {
          case vb::Critical: box.setIcon(QMessageBox::Critical); break;
          case vb::Question: box.setIcon(QMessageBox::Question); break;
          case vb::Exclamation: box.setIcon(QMessageBox::Warning); break;
          case vb::Information: box.setIcon(QMessageBox::Information); break;
          default: break;
        }
        struct B {
          int result;
          const char* caption;
          QMessageBox::ButtonRole role;
        };
        std::vector<B> buttons;
        switch (r.style & 7) {
          case vb::OKCancel:
            buttons = {{vb::OK, "OK", QMessageBox::AcceptRole},
                       {vb::Cancel, "Abbrechen", QMessageBox::RejectRole}};
            break;
          case vb::AbortRetryIgnore:
            buttons = {{vb::Abort, "&Abbrechen", QMessageBox::RejectRole},
                       {vb::Retry, "&Wiederholen", QMessageBox::AcceptRole},
                       {vb::Ignore, "&Ignorieren", QMessageBox::AcceptRole}};
            break;
          case vb::YesNoCancel:
            buttons = {{vb::Yes, "&Ja", QMessageBox::YesRole},
                       {vb::No, "&Nein", QMessageBox::NoRole},
                       {vb::Cancel, "Abbrechen", QMessageBox::RejectRole}};
            break;
          case vb::YesNo:
            buttons = {{vb::Yes, "&Ja", QMessageBox::YesRole},
                       {vb::No, "&Nein", QMessageBox::NoRole}};
            break;
          case vb::RetryCancel:
            buttons = {{vb::Retry, "&Wiederholen", QMessageBox::AcceptRole},
                       {vb::Cancel, "Abbrechen", QMessageBox::RejectRole}};
            break;
          default: buttons = {{vb::OK, "OK", QMessageBox::AcceptRole}}; break;
        }
        std::vector<QPushButton*> made;
        const std::optional<int> dismiss = DismissAnswer(r);
        for (const B& b : buttons) {
          made.push_back(box.addButton(QString::fromUtf8(b.caption), b.role));
          if (dismiss && *dismiss == b.result) box.dismissButton = made.back();
        }
        if (box.dismissButton) box.setEscapeButton(box.dismissButton);
        const int def = (r.style >> 8) & 3;
        if (def < static_cast<int>(made.size())) box.setDefaultButton(made[def]);
        OpenQuestions().append({r.text, QPointer<QMessageBox>(owned.data())});
        box.exec();
        OpenQuestions().removeIf([](const auto& q) { return !q.second || q.second->isHidden(); });
        // Ended without a button (its owner gone, the program ending): as dismissed, and a
        // question that waits gets neither "Ja" nor "Nein".
        a.result = dismiss.value_or(0);
        if (!owned) return a;
        for (size_t i = 0; i < made.size(); ++i)
          if (owned->clickedButton() == made[i]) a.result = buttons[i].result;
        delete owned;
        return a;
      }
      case PromptKind::InputBox: {
        QPointer<QInputDialog> owned = new QInputDialog(parent);
        QInputDialog& box = *owned;
        box.setWindowTitle(title);
        box.setInputMode(QInputDialog::TextInput);
        box.setLabelText(r.text);
        box.setTextValue(r.defaultText);
        // Its title often says how to answer ("0=Autoskalierung"): the box is made wide
        // enough for the window manager to show it whole.
        const QSize hint = box.sizeHint();
        box.resize(std::max(hint.width(), TitleBarWidth(title)), hint.height());
        const bool ok = box.exec() == QDialog::Accepted;
        if (!owned) return a;
        a.accepted = ok;
        if (ok) a.text = owned->textValue();
        delete owned;
        return a;
      }
      case PromptKind::OpenFile:
        a.text = QFileDialog::getOpenFileName(
            parent, title, r.folder.isEmpty() ? r.defaultText : r.folder, r.filter);
        a.accepted = !a.text.isEmpty();
        return a;
      case PromptKind::SaveFile: {
        // A start name without wildcards is offered inside the start folder.
        QString start = r.folder.isEmpty() ? r.defaultText : r.folder;
        if (!r.folder.isEmpty() && !r.defaultText.isEmpty() &&
            !r.defaultText.contains(QLatin1Char('*')))
          start = QDir(r.folder).filePath(r.defaultText);
        a.text = QFileDialog::getSaveFileName(parent, title, start, r.filter);
        a.accepted = !a.text.isEmpty();
        return a;
      }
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
      case PromptKind::Notice: return a;  // shown by ask(), never waited for
    }
    return a;
  }
};

}  // namespace

void InstallRealPrompts() {
  static QtPrompts prompts;
  SetRealPromptBackend(&prompts);
}
