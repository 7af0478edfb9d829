#pragma once
// One click, one step: where a button's click replaces what is shown (the next page of a
// wizard, a window's next step), the second click of a quick double click must not act on
// what appears under the mouse. Arm() right after the new content is shown: for the
// double-click interval, mouse presses on the watched area and its children are dropped.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/clock.h"

class OneClickGuard final : public QObject {
 public:
  // Watches the area and every widget in it now or later.
  explicit OneClickGuard(QWidget* area);
  ~OneClickGuard() override;
  // The area has just been shown (or its content replaced).
  void Arm();
  // Presses are dropped now.
  bool armed() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWidget> area_;
  Ticks armedAt_ = -1;
};
