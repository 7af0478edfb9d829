#include "ui/oneclick.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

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
  trigger_ = last_;
  const unsigned arming = ++arming_;
  inputclock::StampAfterDrawing(area_, this, [this, arming](uint64_t stamp) {
    if (arming != arming_) return;  // armed again meanwhile: the later content counts
    drawn_ = stamp;
    drawnKnown_ = true;
  });
}

bool OneClickGuard::armed() const { return armed_; }

// As the platform pairs two presses into a double click: the same button, soon after by the
// user's own clock, hardly moved.
bool OneClickGuard::secondOfTrigger(const Press& p) const {
  if (!trigger_.valid || p.button != trigger_.button) return false;
  if (inputclock::Before(p.stamp, trigger_.stamp)) return false;
  const QStyleHints* hints = QGuiApplication::styleHints();
  const auto interval = static_cast<uint64_t>(hints->mouseDoubleClickInterval());
  if (!inputclock::Before(p.stamp, trigger_.stamp + interval)) return false;
  return (p.where - trigger_.where).manhattanLength() <= hints->mouseDoubleClickDistance();
}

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
  Press p;
  p.valid = true;
  p.stamp = me->timestamp();
  p.where = me->globalPosition().toPoint();
  p.button = me->button();
  if (t == QEvent::MouseButtonDblClick) {
    if (dropped_ & me->button()) return true;  // the second half of a dropped press
  } else {
    dropped_ &= ~me->button();  // a release that never came ends with the next press
    last_ = p;
  }
  if (!armed_ || !area_ || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w != area_ && !area_->isAncestorOf(w)) return false;
  if (!drawnKnown_ || inputclock::Before(p.stamp, drawn_) || secondOfTrigger(p)) {
    if (t == QEvent::MouseButtonPress) dropped_ |= me->button();
    return true;
  }
  // Made on the new content: from here on every press counts.
  armed_ = false;
  return false;
}
