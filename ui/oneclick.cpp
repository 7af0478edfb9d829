#include "ui/oneclick.h"

#include <QApplication>
#include <QEvent>

OneClickGuard::OneClickGuard(QWidget* area) : QObject(area), area_(area) {
  // Presses reach the widget under the mouse, wherever it sits in the area: the application
  // sees them all, and only those inside the area count.
  qApp->installEventFilter(this);
}

OneClickGuard::~OneClickGuard() {
  if (qApp) qApp->removeEventFilter(this);
}

void OneClickGuard::Arm() { armedAt_ = CurrentTimeBackend().now(); }

bool OneClickGuard::armed() const {
  if (armedAt_ < 0) return false;
  const Ticks span = static_cast<Ticks>(QApplication::doubleClickInterval()) * kTicksPerMs;
  return CurrentTimeBackend().now() - armedAt_ < span;
}

bool OneClickGuard::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick) return false;
  if (!area_ || !watched->isWidgetType() || !armed()) return false;
  auto* w = static_cast<QWidget*>(watched);
  return w == area_ || area_->isAncestorOf(w);
}
