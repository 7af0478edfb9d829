#pragma once
// The message-box window behind MsgBox2 (core/msgbox2.h): its layout, captions and answers.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "core/msgbox2.h"
#include "core/prompt.h"
#include "core/twips.h"

class QLabel;
class QPushButton;

// Registers the real window with the prompt seam (app/ does it at start-up).
void InstallMsgBox2();
// The real window's answer to a request: shows the box and waits, letting events run.
PromptAnswer ShowMsgBox2(const PromptRequest& request);

// Top-left corner that centres a window of size on centre, kept on screen: a negative left or
// top becomes the screen's edge, and a window that would run past the right or bottom edge is
// pulled back to end there.
QPoint FormPosition(QSize size, QPoint centre, const QRect& screen);

// The box's layout in twips (client coordinates).
struct MsgBox2Layout {
  int windowWidth = 0;
  int windowHeight = 0;
  QRect icon;  // empty without an icon
  QRect label;
  QRect button[3];  // empty for a hidden button
};
// Lays out a box for buttons, a label of labelSize twips and, with an icon, an icon of
// iconSize twips. A prompt taller than the room above the buttons grows the box downwards.
// Buttons are the design's width, or buttonWidth twips where their captions need more.
MsgBox2Layout ComputeMsgBox2Layout(int buttons, QSize labelSize, QSize iconSize,
                                   int buttonWidth = 0);

// The captions of the buttons 1 to 3 ("" for a hidden one) and the icon's identifier
// (0 none, 32513 error, 32514 question, 32515 exclamation, 32516 asterisk).
struct MsgBox2Buttons {
  QString caption[3];
  int iconId = 0;
  int defaultButton = 1;  // 1 to 3: the button that has the focus when the box opens
};
MsgBox2Buttons MsgBox2ButtonsFor(int buttons);
// The answer for a clicked button (1 to 3) or 4 for a box dismissed (Escape, the close box):
// its "Abbrechen", or "OK" for a box with only that; 0 for a Yes/No box ended without an answer.
int MsgBox2Result(const MsgBox2Buttons& set, int pressedButton);
// True for a Yes/No box: it has no "Abbrechen" and no "OK", so Escape and the close box do
// nothing and it waits for "Ja" or "Nein".
bool MsgBox2Waits(const MsgBox2Buttons& set);

// The window itself (frmMsgBox).
class FrmMsgBox : public QWidget {
 public:
  // owner: the window the box stays above until it is answered (nullptr: none).
  FrmMsgBox(const QString& prompt, int buttons, const QString& title, QWidget* owner = nullptr);
  ~FrmMsgBox() override;

  // Shows the box at the mouse pointer and waits until it is answered or closed; -1 when its
  // owner took it along meanwhile.
  int run();
  // 0 while waiting, 1 to 3 for the clicked button, 4 when closed otherwise.
  int pressedButton() const { return iPressedButton_; }
  int result() const;

  QPushButton* button(int index) const;  // 1 to 3
  QLabel* label() const { return lblText_; }
  QLabel* iconBox() const { return picIcon_; }
  int iconId() const { return set_.iconId; }
  bool iconShown() const { return bIconShown_; }
  const MsgBox2Layout& layoutTwips() const { return layout_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press(int index);

  MsgBox2Buttons set_;
  MsgBox2Layout layout_;
  QLabel* picIcon_ = nullptr;
  QLabel* lblText_ = nullptr;
  QPushButton* cmdKey_[3] = {nullptr, nullptr, nullptr};
  int iPressedButton_ = 0;
  bool bIconShown_ = false;
  class QEventLoop* loop_ = nullptr;
};
