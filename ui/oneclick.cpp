#include "ui/oneclick.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

#include "ui/inputclock.h"

OneClickGuard::OneClickGuard(QWidget* area) : QObject(area), area_(area) {
  // Presses reach the widget under the mouse, wherever it sits in the area: the application
  // sees them all, and only those inside the area count.
  qApp->installEventFilter(this);
  inputclock::WatchInput();
}

OneClickGuard::~OneClickGuard() {
  if (qApp) qApp->removeEventFilter(this);
}

void OneClickGuard::Arm() {
  armed_ = true;
  drawnKnown_ = false;
  const unsigned arming = ++arming_;
  inputclock::StampAfterDrawing(area_, this, [this, arming](uint64_t stamp) {
    if (arming != arming_) return;  // armed again meanwhile: the later content counts
    drawn_ = stamp;
    drawnKnown_ = true;
  });
}

bool OneClickGuard::armed() const { return armed_; }

bool OneClickGuard::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
      t != QEvent::MouseButtonRelease)
    return false;
  auto* me = static_cast<QMouseEvent*>(e);
  if (t == QEvent::MouseButtonRelease) {
    // The release of a dropped press, wherever it lands.
    if (!(dropped_ & me->button())) return false;
    dropped_ &= ~me->button();
    return true;
  }
  if (t == QEvent::MouseButtonDblClick) {
    if (dropped_ & me->button()) return true;  // the second half of a dropped press
  } else {
    dropped_ &= ~me->button();  // a release that never came ends with the next press
  }
  if (!armed_ || !area_ || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w != area_ && !area_->isAncestorOf(w)) return false;
  if (!drawnKnown_ || inputclock::Before(me->timestamp(), drawn_)) {
    if (t == QEvent::MouseButtonPress) dropped_ |= me->button();
    return true;
  }
  // Made on the new content: from here on every press counts.
  armed_ = false;
  return false;
}
