#pragma once
// One click, one step: where a button's click replaces what is shown (the next page of a
// wizard, a window's next step), a press the user aimed at what was shown before must not act
// on what appears under the mouse, however late the new content reaches the screen. Arm()
// right after the new content is shown. From then on a press (or double click) on the watched
// area is dropped, with the rest of its click, when it was made before the new content was
// drawn on the screen, or when it is the second click of a double click whose first click
// changed the content; the first press that is neither counts, and so does every one after it.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class OneClickGuard final : public QObject {
 public:
  // Watches the area and every widget in it now or later.
  explicit OneClickGuard(QWidget* area);
  ~OneClickGuard() override;
  // The area has just been shown (or its content replaced).
  void Arm();
  // Presses on the area are judged by when they were made: none has counted since Arm().
  bool armed() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Press {
    bool valid = false;
    uint64_t stamp = 0;
    QPoint where;
    Qt::MouseButton button = Qt::NoButton;
  };
  // The press makes a double click with the press that changed the content.
  bool secondOfTrigger(const Press& p) const;

  QPointer<QWidget> area_;
  bool armed_ = false;
  // The moment, on the input events' clock, at which the new content was on the screen;
  // until it is known every press on the area is one made before.
  bool drawnKnown_ = false;
  uint64_t drawn_ = 0;
  unsigned arming_ = 0;
  // The latest press anywhere, and the one that was latest when the content changed.
  Press last_;
  Press trigger_;
  // Buttons whose press was dropped: their release (and double click) go too.
  Qt::MouseButtons dropped_;
};
