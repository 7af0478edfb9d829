/*
 * Exercises the message boxes at three levels: the layout and position functions with plain
 * numbers, FrmMsgBox driven directly, and MsgBox2 and MsgBox called as the program calls them. The
 * calls block until they are answered, so tests with real windows start a timer beforehand and
 * click or type from inside the waiting event loop. Those tests set the prompt backend to null
 * first and put the scripted one back at the end, since the backend is shared state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include "testsupport.h"
#include "ui/msgbox2.h"
#include "ui/prompts.h"

class MsgBox2Test : public TalmekoTest {};

namespace {
// Finds the box by its object name and casts without a check, so no other kind of top-level window
// may use that name. Returns null while no box is visible, which lets a timer poll before the box
// has opened.
FrmMsgBox* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmMsgBox" && w->isVisible()) return static_cast<FrmMsgBox*>(w);
  return nullptr;
}
}  // namespace

TEST_F(MsgBox2Test, EachButtonSetShowsItsCaptionsAndIconAndAnswers) {
  // The low three bits of buttons choose the button set and the higher ones the icon: 36 is 32 +
  // 4, so it has the captions of 4 and the icon of 32.
  struct Case {
    int buttons;
    QStringList captions;
    int iconId;
    std::vector<int> results;  // per button
  };
  const Case cases[] = {
      {0, {"OK"}, 0, {1}},
      {1, {"OK", "&Abbrechen"}, 0, {1, 2}},
      {2, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}, 0, {2, 4, 5}},
      {3, {"&Ja", "&Nein", "&Abbrechen"}, 0, {6, 0, 2}},
      {4, {"&Ja", "&Nein"}, 0, {6, 0}},
      {5, {"&Wiederholen", "&Abbrechen"}, 0, {4, 2}},
      {16, {"OK"}, 32513, {1}},
      {32, {"OK"}, 32514, {1}},
      {36, {"&Ja", "&Nein"}, 32514, {6, 0}},
      {48, {"OK"}, 32515, {1}},
      {64, {"OK"}, 32516, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    for (int pressed = 1; pressed <= static_cast<int>(c.captions.size()); ++pressed) {
      // A fresh box for each press, so that pressedButton() and result() can only come from this
      // one click.
      FrmMsgBox box("Frage?", c.buttons, "");
      box.show();
      for (int i = 1; i <= 3; ++i) {
        // Buttons count from 1 and captions from 0. A box has three buttons whatever its style,
        // and those without a caption must stay hidden.
        const bool used = i <= c.captions.size();
        EXPECT_EQ(box.button(i)->isVisible(), used) << i;
        if (used) {
          EXPECT_EQ(box.button(i)->text(), c.captions[i - 1]);
        }
      }
      EXPECT_EQ(box.iconId(), c.iconId);
      EXPECT_EQ(box.iconShown(), c.iconId != 0);
      EXPECT_EQ(box.iconBox()->isVisible(), c.iconId != 0);
      QTest::mouseClick(box.button(pressed), Qt::LeftButton);
      EXPECT_EQ(box.pressedButton(), pressed);
      EXPECT_EQ(box.result(), c.results[pressed - 1]) << "button " << pressed;
    }
    // The close box: "Abbrechen" or the one "OK"; a Yes/No box stays open.
    FrmMsgBox box("Frage?", c.buttons, "Titel");
    box.show();
    box.close();
    // Masking drops the icon bits, so 36 & 7 = 4 counts as a Yes/No box just as plain 4 does.
    const bool yesNo = (c.buttons & 7) == 4;
    EXPECT_EQ(box.isVisible(), yesNo);
    // 4 lies past the three real buttons and stands for closing without a click; 0 means that
    // nothing has answered yet.
    EXPECT_EQ(box.pressedButton(), yesNo ? 0 : 4);
    if (!yesNo) {
      const bool cancel = c.captions.contains("&Abbrechen");
      EXPECT_EQ(box.result(), cancel ? mb2::kCancel : mb2::kOK);
    }
  }
}

TEST_F(MsgBox2Test, TitleAndPromptAsGiven) {
  FrmMsgBox untitled("Das Gruppenrennen ist fertig!", 0, "");
  EXPECT_EQ(untitled.windowTitle(), "Talmeko");
  EXPECT_EQ(untitled.label()->text(), "Das Gruppenrennen ist fertig!");
  // The CR LF in the prompt becomes a single line feed in the label, while a given title is kept
  // as it is, lower case included.
  FrmMsgBox titled("Bitte, Spuren wechseln!\r\nDurchlauf 1 von 4 ist beendet!", 0, "talmeko");
  EXPECT_EQ(titled.windowTitle(), "talmeko");
  EXPECT_EQ(titled.label()->text(), "Bitte, Spuren wechseln!\nDurchlauf 1 von 4 ist beendet!");
}

TEST_F(MsgBox2Test, GoesThroughThePromptSeam) {
  // One answer is queued for two calls. The first uses it up, and the second is still recorded in
  // asked() although it gets no answer.
  prompts->answer(mb2::kYes);
  EXPECT_EQ(MsgBox2("Weiter?", 36), 6);
  EXPECT_EQ(MsgBox2("Sensorenanorgnung gewechselt! ", 64), 0);  // empty script: closed
  ASSERT_EQ(prompts->asked().size(), 2u);
  const PromptRequest& r = prompts->asked()[0];
  EXPECT_EQ(r.kind, PromptKind::MsgBox2);
  EXPECT_EQ(r.text, "Weiter?");
  EXPECT_EQ(r.style, 36);
  // The call named no title, so the default has been filled in by the time the request reaches the
  // backend.
  EXPECT_EQ(r.title, "Talmeko");
}

TEST_F(MsgBox2Test, RealBoxWaitsWithoutBlockingOtherEventsAndAnswers) {
  // Without a scripted backend the seam reaches the real window that start-up installed.
  SetPromptBackend(nullptr);
  // Counts the timeouts of a timer that has nothing to do with the box; it can only grow during
  // the call if the waiting box keeps the event loop running.
  int ticks = 0;
  QTimer other;
  QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
  other.start(1);
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    FrmMsgBox* box = OpenBox();
    // Clicking no earlier than the third tick makes the check on ticks below independent of how
    // quickly the box opens.
    if (box && ticks >= 3) QTest::mouseClick(box->button(1), Qt::LeftButton);
  });
  clicker.start(5);
  EXPECT_EQ(MsgBox2("Rennen wirklich beenden?", 3, "Frage"), mb2::kYes);
  EXPECT_GE(ticks, 3);
  // The call may not return while its window is still visible.
  EXPECT_EQ(OpenBox(), nullptr);

  // The close button answers "Abbrechen".
  clicker.disconnect();
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (FrmMsgBox* box = OpenBox()) box->close();
  });
  EXPECT_EQ(MsgBox2("Rennen wirklich beenden?", 3, "Frage"), mb2::kCancel);
  SetPromptBackend(prompts.get());
}

// A box opened at the screen's right edge that grows wider than its design size still shows
// all of its buttons.
TEST_F(MsgBox2Test, AWideBoxAtTheScreensEdgeStaysOnTheScreen) {
  SetPromptBackend(nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The box opens centred on the mouse, so from this corner it would hang over the right and
  // bottom edges unless it is moved back.
  QCursor::setPos(screen.bottomRight());
  QRect seen;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (FrmMsgBox* box = OpenBox()) {
      // Read before the box is closed, and with the window frame included, since the frame has to
      // stay on the screen as well.
      seen = box->frameGeometry();
      box->close();
    }
  });
  clicker.start(5);
  const QString prompt = QString("Fahrer hinzufügen? ").repeated(6);
  EXPECT_EQ(MsgBox2(prompt, 3, ""), mb2::kCancel);
  ASSERT_FALSE(seen.isEmpty());
  // Makes sure the prompt really stretched the box; a narrow one would pass the next check without
  // showing anything about growth.
  EXPECT_GT(seen.width(), 300);
  EXPECT_TRUE(screen.contains(seen)) << seen.x() << "," << seen.y() << " " << seen.width();
  SetPromptBackend(prompts.get());
}

// Keys as the window system delivers them: to the focus widget of the box once it is active.
TEST_F(MsgBox2Test, EnterAnswersWithTheFocusedButtonAndEscapeClosesTheBox) {
  SetPromptBackend(nullptr);
  struct Case {
    int buttons;
    std::vector<Qt::Key> keys;
    int pressed;
    int result;
  };
  // Focus starts on the first button unless a default flag moves it, and each Tab goes one
  // further: for set 2, Tab and Return press button 2, "&Wiederholen". A pressed value of 4 is a
  // box closed by Escape.
  const Case cases[] = {
      {4, {Qt::Key_Return}, 1, mb2::kYes},  // the first button has the focus
      {0, {Qt::Key_Enter}, 1, mb2::kOK},
      {2, {Qt::Key_Tab, Qt::Key_Return}, 2, mb2::kRetry},
      {2, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter}, 3, mb2::kIgnore},
      {3, {Qt::Key_Escape}, 4, mb2::kCancel},
      {1, {Qt::Key_Tab, Qt::Key_Escape}, 4, mb2::kCancel},
      {0, {Qt::Key_Escape}, 4, mb2::kOK},
      {36, {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Return}, 2, mb2::kNo},  // Escape: no answer
      {36 | vb::DefaultButton2, {Qt::Key_Return}, 2, mb2::kNo},
      {3 | vb::DefaultButton3, {Qt::Key_Enter}, 3, mb2::kCancel},
      {0 | vb::DefaultButton2, {Qt::Key_Return}, 1, mb2::kOK},  // no second button: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    FrmMsgBox box("Weiter?", c.buttons, "");
    QTimer keys;
    keys.setSingleShot(true);
    // run() blocks, so the keys are sent from a timer that fires once its event loop is going. The
    // wait for activation comes first because there is no focus widget to rely on before it.
    QObject::connect(&keys, &QTimer::timeout, [&] {
      if (!QTest::qWaitForWindowActive(&box, 2000)) {
        ADD_FAILURE() << "the box never became active";
        box.close();
        return;
      }
      for (Qt::Key k : c.keys) {
        // Looked up anew for each key, because a Tab just sent has moved the focus.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
        QTest::keyClick(to, k);
        // Once the box is answered, further keys would go to a widget that no longer belongs to
        // the question.
        if (!box.isVisible()) break;
      }
      if (box.isVisible()) {
        ADD_FAILURE() << "the keys left the box open";
        box.close();
      }
    });
    keys.start(0);
    EXPECT_EQ(box.run(), c.result);
    // The box lives on the stack here, so it can still be asked which button ended run().
    EXPECT_EQ(box.pressedButton(), c.pressed);
  }
  SetPromptBackend(prompts.get());
}

// The box is centred on the mouse with halves rounded down, 187 / 2 = 93 and 86 / 2 = 43, and then
// pushed inside the screen. From (1023, 767) the left edge would be 1023 - 93 = 930, but 1024 -
// 187 = 837 is the furthest right it may go. On the second screen 1030 - 93 = 937 is raised to
// that screen's left edge, 1024.
TEST_F(MsgBox2Test, PlacedAtTheMouseAndKeptOnTheScreen) {
  const QRect screen(0, 0, 1024, 768);
  const QSize box(187, 86);
  EXPECT_EQ(FormPosition(box, QPoint(0, 0), screen), QPoint(0, 0));
  EXPECT_EQ(FormPosition(box, QPoint(1023, 767), screen), QPoint(1024 - 187, 768 - 86));
  EXPECT_EQ(FormPosition(box, QPoint(500, 400), screen), QPoint(500 - 93, 400 - 43));
  // A second screen to the right keeps the box on that screen.
  EXPECT_EQ(FormPosition(box, QPoint(1030, 5), QRect(1024, 0, 800, 600)), QPoint(1024, 0));
}

TEST_F(MsgBox2Test, LayoutOfOneTwoAndThreeButtons) {
  // One button, no icon, a short prompt: centred text and button in the narrow box.
  MsgBox2Layout one = ComputeMsgBox2Layout(0, QSize(480, 210), QSize());
  // The single button sets the width: 160 + 1100 + 160 = 1420.
  EXPECT_EQ(one.windowWidth, 1420);
  EXPECT_EQ(one.windowHeight, 1290);
  EXPECT_EQ(one.label, QRect(460, 330, 480, 210));
  EXPECT_EQ(one.button[0], QRect(160, 780, 1100, 350));
  EXPECT_TRUE(one.button[1].isEmpty());
  EXPECT_TRUE(one.icon.isEmpty());

  // Question with two buttons: the text stands right of the icon, centred on its middle.
  MsgBox2Layout two = ComputeMsgBox2Layout(36, QSize(600, 210), QSize(480, 480));
  EXPECT_EQ(two.icon, QRect(150, 180, 480, 480));
  // The text starts 100 after the icon, 150 + 480 + 100 = 730, and shares its middle: 180 + 240 =
  // 420 and 315 + 105 = 420.
  EXPECT_EQ(two.label, QRect(730, 315, 600, 210));
  // The buttons decide the width here, not the text, which ends at 730 + 600 = 1330. Two buttons
  // of 1100 with a gap of 100 end at 2450, and the margin of 150 makes 2600.
  EXPECT_EQ(two.windowWidth, 2600);
  EXPECT_EQ(two.button[0].left(), 150);
  EXPECT_EQ(two.button[1].left(), 1350);

  // Three buttons under a wide prompt are centred as a group.
  MsgBox2Layout three = ComputeMsgBox2Layout(3, QSize(5000, 210), QSize());
  // Now the prompt decides: 5000 plus 150 on either side. The button group is 3 * 1100 + 2 * 100 =
  // 3500 wide, so it starts at (5300 - 3500) / 2 = 900, and the next ones follow at steps of 1200.
  EXPECT_EQ(three.windowWidth, 5300);
  EXPECT_EQ(three.label.left(), 150);
  EXPECT_EQ(three.button[0].left(), 900);
  EXPECT_EQ(three.button[1].left(), 2100);
  EXPECT_EQ(three.button[2].left(), 3300);
}

TEST_F(MsgBox2Test, ALongPromptGrowsTheBoxInsteadOfRunningIntoTheButtons) {
  for (int lines : {1, 3, 4, 12}) {
    SCOPED_TRACE(lines);
    const MsgBox2Layout l = ComputeMsgBox2Layout(4, QSize(2000, 210 * lines), QSize());
    EXPECT_GE(l.label.top(), 0);
    EXPECT_LT(l.label.bottom(), l.button[0].top());
    // The strip from the top of the buttons to the bottom of the window keeps its height of 510,
    // so the buttons move down by exactly as much as the window grows.
    EXPECT_EQ(l.windowHeight - l.button[0].top(), 1290 - 780);
    if (lines <= 2) {
      EXPECT_EQ(l.windowHeight, 1290);
    }
    // Four lines are 840 high. Centred where a single line sits, around 435, they would reach 855
    // and cover the buttons that start at 780. Three lines are left open: they only have to keep
    // clear of the buttons.
    if (lines >= 4) {
      EXPECT_GT(l.windowHeight, 1290);
    }
  }
  // The real window follows its layout.
  QString prompt = "Zeile";
  for (int i = 2; i <= 12; ++i) prompt += QString("\r\nZeile %1").arg(i);
  FrmMsgBox box(prompt, 4, "");
  box.show();
  // Checks the placed widgets rather than the computed numbers, since the window could still apply
  // its layout wrongly.
  EXPECT_LE(box.label()->geometry().bottom(), box.button(1)->geometry().top());
  EXPECT_LE(box.button(1)->geometry().bottom(), box.height());
}

// The system's box as the program shows it: Escape and the close box are "Abbrechen" where
// it has one; a Yes/No question ("Sollen die Renndaten gespeichert werden?") stays open.
TEST_F(MsgBox2Test, TheSystemsBoxTakesEscapeAsCancelAndAYesNoBoxWaits) {
  InstallRealPrompts();
  SetPromptBackend(nullptr);
  struct Case {
    int style;
    int answer;       // after Escape and the close box
    bool stillOpen;   // a Yes/No box: then answered with "Nein"
  };
  // Escape gives "Abbrechen" where the box has it, Abort for the set without it, and OK for a
  // single button. The Yes/No row says vb::No only because the timer clicks "&Nein" afterwards.
  const Case cases[] = {
      {vb::YesNo | vb::Question, vb::No, true},
      {vb::YesNoCancel | vb::Question, vb::Cancel, false},
      {vb::RetryCancel | vb::Exclamation, vb::Cancel, false},
      {vb::AbortRetryIgnore, vb::Abort, false},
      {vb::OKOnly, vb::OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    for (bool closeBox : {false, true}) {
      bool openAfter = false;
      // 0 means the box has not been touched, 1 that Escape or close was sent, 2 that a box still
      // open was seen and answered. If the box closes at step 0, MsgBox returns and the timer ends
      // with this round, so openAfter stays false.
      int step = 0;
      QTimer t;
      t.setInterval(10);
      QObject::connect(&t, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) box = m;
        if (!box) return;
        if (step == 0) {
          if (closeBox)
            box->close();
          else
            QTest::keyClick(box, Qt::Key_Escape);
          step = 1;
        } else if (step == 1) {
          openAfter = true;
          // The button is found by its caption, so a box without "&Nein" would not be answered by
          // this step.
          for (QAbstractButton* b : box->buttons())
            if (b->text() == "&Nein") b->click();
          step = 2;
        }
      });
      t.start();
      EXPECT_EQ(MsgBox("Sollen die Renndaten gespeichert werden?", c.style), c.answer)
          << (closeBox ? "close box" : "Escape");
      EXPECT_EQ(openAfter, c.stillOpen);
    }
  }
  SetPromptBackend(prompts.get());
}

TEST_F(MsgBox2Test, TheSystemsBoxAnswersReturnWithItsDefaultButton) {
  InstallRealPrompts();
  SetPromptBackend(nullptr);
  const struct {
    int style;
    int answer;
  } cases[] = {
      {vb::YesNo | vb::Question, vb::Yes},
      {vb::YesNo | vb::Question | vb::DefaultButton2, vb::No},
      {vb::YesNoCancel | vb::DefaultButton3, vb::Cancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
          // The key goes to the box itself and not to a focused button, so it is the dialog's
          // default button that answers. Without a default flag that is the first one, vb::Yes.
          QTest::keyClick(m, Qt::Key_Return);
          return;
        }
    });
    t.start();
    EXPECT_EQ(MsgBox("Datei löschen?", c.style), c.answer);
  }
  SetPromptBackend(prompts.get());
}
