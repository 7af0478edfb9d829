#pragma once
// Keeps a window's controls proportional to its size: the design geometry and fonts of the
// children are recorded once, and every later size scales them from there. Widgets that their
// owner places itself (a layout, a resize handler of their own) are left alone, but their
// fonts still follow.
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <cstdint>
#include <functional>

class QWidget;

namespace resizing {

// The window states as the resize handlers see them.
enum WindowState : int16_t { kNormal = 0, kMinimised = 1, kMaximised = 2 };

struct Switches {
  bool includeContainers = false;  // the children of frames follow, not only the frames
  bool resizeFonts = true;         // fonts follow the size (never above their design size)
};

// The switches before an adaptation. Coming back from the minimised state changes nothing;
// minimised, the frames' children are left as they are; a normal window shrinks its fonts only
// when it is more than a tenth under the design size in either direction; a maximised one keeps
// the font switch as it was. Sizes in twips.
void AutoResize(int16_t state, int16_t lastState, QSize windowTwips, QSize designTwips,
                Switches& s);

// The factor for the fonts: the smaller of the two ratios, never above 1; 1 while the fonts
// do not follow.
double FontScale(QSize now, QSize design, bool resizeFonts);

// A design rectangle scaled by the two ratios (edges rounded, so neighbours stay neighbours).
QRect ScaleRect(const QRect& design, double sx, double sy);

}  // namespace resizing

class ProportionalResizer {
 public:
  explicit ProportionalResizer(QWidget* container);

  // Records the container's size and every child's geometry and font as the design.
  void Record();
  // Leaves the geometry of this widget and everything in it to its owner.
  void Exclude(QWidget* w) { excluded_.insert(w); }
  // The widget follows, but what is inside it is placed by its owner.
  void KeepChildren(QWidget* w) { keepChildren_.insert(w); }
  // The fonts of this widget and everything in it are sized by its owner.
  void KeepFonts(QWidget* w) { keepFonts_.insert(w); }
  // Scales to the container's size as the switches say (nothing while not Enabled). A widget
  // created after Record() keeps its geometry; its font when first seen is its design font.
  void Adapt();

  bool Enabled = false;
  resizing::Switches switches;
  // Raised before each adaptation (may change the switches).
  std::function<void()> AutoResize;
  QSize designSize() const { return design_; }

 private:
  struct Design {
    QPointer<QWidget> self;  // a widget born at a dead one's address is new
    QRect rect;
    bool placed = false;  // the geometry is ours to scale
    QFont font;
    bool ownFont = false;
  };
  bool isExcluded(const QWidget* w) const;
  bool keepsFont(const QWidget* w) const;
  void recordTree(QWidget* parent);
  void adaptTree(QWidget* parent, bool inContainer, double sx, double sy, double fontScale);

  QWidget* container_;
  QSize design_;
  QHash<QWidget*, Design> designs_;
  QSet<QWidget*> excluded_;
  QSet<QWidget*> keepChildren_;
  QSet<QWidget*> keepFonts_;
};
