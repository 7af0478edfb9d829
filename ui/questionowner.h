#pragma once
// For the length of a window's handler: every question it asks belongs to that window (the
// window manager keeps it above the window), and the window takes no mouse or key input while
// the handler waits, so a click on it neither buries the question nor starts another action.
class QWidget;

class QuestionOwner {
 public:
  explicit QuestionOwner(QWidget* window);
  ~QuestionOwner();
  QuestionOwner(const QuestionOwner&) = delete;
  QuestionOwner& operator=(const QuestionOwner&) = delete;
};

// The window of the innermost living QuestionOwner that is still shown; nullptr for none.
QWidget* QuestionOwnerWindow();
