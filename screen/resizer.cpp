/*
 * Scales a container's widgets from a recorded design instead of from their present size, so
 * rounding does not add up over many resizes. Record() walks the widget tree and stores geometry,
 * font and whether the geometry may be scaled; Adapt() lets the AutoResize callback set the
 * switches, works out the ratios and walks the tree again. Exclude() and KeepChildren() must come
 * before Record(), which fixes their effect, while KeepFonts() is looked up at each adaptation.
 */
#include "screen/resizer.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace resizing {

void AutoResize(int16_t state, int16_t lastState, QSize windowTwips, QSize designTwips,
                Switches& s) {
  if (state != kMinimised && lastState == kMinimised) return;
  if (state == kMinimised) {
    s.includeContainers = false;
    return;
  }
  s.includeContainers = true;
  if (state != kNormal) return;
  // Integer twips as the window reports them: a tenth of the height added, then compared.
  const int h = windowTwips.height(), w = windowTwips.width();
  // The tenth is taken of the window, not of the design: for a design height of 10000, 9090 + 909
  // = 9999 shrinks the fonts and 9100 + 910 = 10010 does not.
  s.resizeFonts = h + h / 10.0 < designTwips.height() || w + w / 10.0 < designTwips.width();
}

double FontScale(QSize now, QSize design, bool resizeFonts) {
  if (!resizeFonts || design.width() <= 0 || design.height() <= 0) return 1.0;
  const double r = std::min(static_cast<double>(now.width()) / design.width(),
                            static_cast<double>(now.height()) / design.height());
  return std::clamp(r, 0.0, 1.0);
}

// Two neighbours 5 wide at 0 and 5, halved, get the edges 0, 3 and 5, so widths 3 and 2. Rounding
// each width by itself would give 3 twice and run over.
QRect ScaleRect(const QRect& design, double sx, double sy) {
  const int left = static_cast<int>(std::lround(design.x() * sx));
  const int top = static_cast<int>(std::lround(design.y() * sy));
  const int right = static_cast<int>(std::lround((design.x() + design.width()) * sx));
  const int bottom = static_cast<int>(std::lround((design.y() + design.height()) * sy));
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace resizing

namespace {
// The parent's layout places this widget.
bool InLayout(const QWidget* w) {
  const QWidget* p = w->parentWidget();
  return p && p->layout() && p->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}
}  // namespace

ProportionalResizer::ProportionalResizer(QWidget* container) : container_(container) {}

bool ProportionalResizer::isExcluded(const QWidget* w) const {
  for (const QWidget* p = w; p && p != container_; p = p->parentWidget()) {
    if (excluded_.contains(const_cast<QWidget*>(p))) return true;
    // The widget itself is skipped here, so a KeepChildren frame still scales while its contents
    // do not.
    if (p != w && keepChildren_.contains(const_cast<QWidget*>(p))) return true;
  }
  return false;
}

bool ProportionalResizer::keepsFont(const QWidget* w) const {
  for (const QWidget* p = w; p && p != container_; p = p->parentWidget()) {
    if (keepFonts_.contains(const_cast<QWidget*>(p))) return true;
  }
  return false;
}

void ProportionalResizer::Record() {
  designs_.clear();
  design_ = container_->size();
  recordTree(container_);
}

void ProportionalResizer::recordTree(QWidget* parent) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    Design d;
    d.self = w;
    d.rect = w->geometry();
    d.placed = !InLayout(w) && !isExcluded(w);
    d.font = w->font();
    d.ownFont = w->testAttribute(Qt::WA_SetFont);
    designs_.insert(w, d);
    recordTree(w);
  }
}

void ProportionalResizer::Adapt() {
  // An unrecorded design_ is empty too, so this also keeps the divisions below from a zero size.
  if (!Enabled || design_.isEmpty()) return;
  if (AutoResize) AutoResize();
  const QSize now = container_->size();
  const double sx = static_cast<double>(now.width()) / design_.width();
  const double sy = static_cast<double>(now.height()) / design_.height();
  adaptTree(container_, false, sx, sy, resizing::FontScale(now, design_, switches.resizeFonts));
}

void ProportionalResizer::adaptTree(QWidget* parent, bool inContainer, double sx, double sy,
                                    double fontScale) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    auto it = designs_.find(w);
    // An unknown widget, or a new one at a dead one's address, is recorded with placed left false:
    // its font scales, its geometry does not.
    if (it == designs_.end() || it->self != w) {
      Design d;
      d.self = w;
      d.rect = w->geometry();
      d.font = w->font();
      d.ownFont = w->testAttribute(Qt::WA_SetFont);
      it = designs_.insert(w, d);
    }
    const Design& d = *it;
    if (d.placed && (!inContainer || switches.includeContainers)) {
      w->setGeometry(resizing::ScaleRect(d.rect, sx, sy));
    }
    // Inherited fonts follow their parent, and fonts sized in pixels report no positive point
    // size; both are left alone.
    if (d.ownFont && d.font.pointSizeF() > 0 && !keepsFont(w)) {
      QFont f = d.font;
      f.setPointSizeF(std::max(1.0, d.font.pointSizeF() * fontScale));
      if (w->font() != f) w->setFont(f);
    }
    // Must stay last: recording new widgets further down can rehash designs_ and invalidate d.
    adaptTree(w, true, sx, sy, fontScale);
  }
}
