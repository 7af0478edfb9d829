/*
 * Keeps a stack of the windows whose handlers are asking, and swallows their input. The destructor
 * pops the last entry, not its own, so owners must end in reverse order, as locals do. They share
 * one application filter, which goes with the last of them.
 */
#include "ui/questionowner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace {
std::vector<QPointer<QWidget>> gOwners;

bool IsInput(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin: return true;
    default: return false;
  }
}

class InputBlock : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!IsInput(e->type()) || !o->isWidgetType()) return false;
    // Top-level windows are compared: child widgets are blocked too, while a dialog is a window of
    // its own and stays usable.
    const QWidget* target = static_cast<QWidget*>(o)->window();
    for (const QPointer<QWidget>& w : gOwners)
      if (w && w == target) return true;
    return false;
  }
};
InputBlock* gBlock = nullptr;
}  // namespace

QuestionOwner::QuestionOwner(QWidget* window) {
  // A null window is pushed as well, since the destructor pops in any case.
  gOwners.emplace_back(window ? window->window() : nullptr);
  if (!gBlock && qApp) {
    gBlock = new InputBlock;
    qApp->installEventFilter(gBlock);
  }
}

QuestionOwner::~QuestionOwner() {
  gOwners.pop_back();
  if (gOwners.empty() && gBlock) {
    delete gBlock;  // removes itself from the application's filters
    gBlock = nullptr;
  }
}

QWidget* QuestionOwnerWindow() {
  for (auto it = gOwners.rbegin(); it != gOwners.rend(); ++it)
    if (*it && (*it)->isVisible()) return *it;
  return nullptr;
}
