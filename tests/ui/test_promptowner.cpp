// Every message box and question is owned by the window it belongs to, so that the window
// manager keeps it above that window until it is answered (a click on the main window must not
// bury it): the window that asked, else the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "core/msgbox2.h"
#include "testsupport.h"
#include "ui/msgbox2.h"
#include "ui/prompts.h"

namespace {
class PromptOwnerTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    SetPromptBackend(nullptr);  // the real boxes
    main.setWindowTitle("Talmeko   Version");
    main.resize(400, 300);
    main.show();
  }
  void TearDown() override {
    SetPromptBackend(prompts.get());
    TalmekoTest::TearDown();
  }
  QMainWindow main;
};

QWidget* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || w->objectName() == "frmMsgBox"))
      return w;
  return nullptr;
}

QPushButton* FirstButton(QWidget* box) {
  if (auto* m = qobject_cast<QMessageBox*>(box)) return qobject_cast<QPushButton*>(m->buttons().front());
  return static_cast<FrmMsgBox*>(box)->button(1);
}

// Asks with kind, and once the box shows runs look(box) and answers with its first button.
void AskAndLook(PromptKind kind, const std::function<void(QWidget*)>& look) {
  bool looked = false;
  QTimer t;
  t.setInterval(10);
  QObject::connect(&t, &QTimer::timeout, [&] {
    QWidget* box = OpenBox();
    if (!box || looked) return;
    looked = true;
    look(box);
    FirstButton(box)->click();
  });
  t.start();
  if (kind == PromptKind::MsgBox)
    MsgBox(QStringLiteral("Programm beenden?"), vb::Question | vb::YesNo);
  else
    MsgBox2(QStringLiteral("Bitte, Spuren wechseln!\r\nDurchlauf 1 von 4 ist beendet!"));
  EXPECT_TRUE(looked);
}
}  // namespace

TEST_F(PromptOwnerTest, BoxesAreOwnedByTheAskingWindowElseTheMainWindow) {
  QWidget options;
  options.setWindowTitle("Optionen");
  for (PromptKind kind : {PromptKind::MsgBox, PromptKind::MsgBox2}) {
    SCOPED_TRACE(kind == PromptKind::MsgBox ? "MsgBox" : "MsgBox2");
    struct Case {
      const char* what;
      QWidget* active;  // nullptr: no window of the program active (a timer or device asks)
      QWidget* owner;
    };
    const Case cases[] = {
        {"asked from a timer", nullptr, &main},
        {"asked from the main window", &main, &main},
        {"asked from another window", &options, &options},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      options.setVisible(c.active == &options);
      QApplication::setActiveWindow(c.active);
      AskAndLook(kind, [&](QWidget* box) {
        EXPECT_EQ(box->parentWidget(), c.owner);
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), c.owner->windowHandle());
        EXPECT_TRUE(box->isWindow());
      });
    }
  }
}

TEST_F(PromptOwnerTest, AnOwnerThatTakesNoInputYetLeavesTheBoxAnswerable) {
  main.setEnabled(false);  // start-up: the main window waits for its timer
  for (PromptKind kind : {PromptKind::MsgBox, PromptKind::MsgBox2}) {
    AskAndLook(kind, [&](QWidget* box) {
      EXPECT_EQ(box->parentWidget(), &main);
      EXPECT_TRUE(box->isEnabled());
      EXPECT_TRUE(FirstButton(box)->isEnabled());
    });
  }
}

TEST_F(PromptOwnerTest, ABoxAskedWhileAnotherWaitsBelongsToTheSameWindow) {
  QApplication::setActiveWindow(&main);
  QWidget* firstBox = nullptr;
  QWidget* secondOwner = nullptr;
  int second = -1;
  QTimer t;
  t.setInterval(10);
  QObject::connect(&t, &QTimer::timeout, [&] {
    QWidget* box = OpenBox();
    if (!box) return;
    if (!firstBox) {
      firstBox = box;
      QApplication::setActiveWindow(box);  // the user looks at the first box
      QTimer::singleShot(0, [&] {
        QTimer inner;
        inner.setInterval(10);
        QObject::connect(&inner, &QTimer::timeout, [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "frmMsgBox" && w != firstBox) {
              secondOwner = w->parentWidget();
              static_cast<FrmMsgBox*>(w)->button(1)->click();
            }
        });
        inner.start();
        second = MsgBox2(QStringLiteral("Das Gruppenrennen ist fertig!"));
      });
      return;
    }
    if (second >= 0 && box == firstBox) static_cast<FrmMsgBox*>(box)->button(1)->click();
  });
  t.start();
  EXPECT_EQ(MsgBox2(QStringLiteral("Bitte, Spuren wechseln!")), mb2::kOK);
  EXPECT_EQ(second, mb2::kOK);
  EXPECT_EQ(secondOwner, &main);
}

// A Yes/No question whose window goes while it waits is asked again above the main window:
// neither answer is taken for the user. A box with "Abbrechen" is dismissed.
TEST_F(PromptOwnerTest, AnOwnerClosedWhileTheBoxWaitsAsksAgainOrCancels) {
  auto* asking = new QWidget;
  asking->setWindowTitle("Wettkampf");
  asking->show();
  QApplication::setActiveWindow(asking);
  QPointer<QWidget> box;
  QWidget* secondOwner = nullptr;
  QTimer t;
  t.setInterval(10);
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (!box) box = OpenBox();
    if (box && asking) {
      EXPECT_EQ(box->parentWidget(), asking);
      delete asking;
      asking = nullptr;
      return;
    }
    if (!asking && !secondOwner) {
      if (QWidget* again = OpenBox()) {
        secondOwner = again->parentWidget();
        static_cast<FrmMsgBox*>(again)->button(2)->click();
      }
    }
  });
  t.start();
  EXPECT_EQ(MsgBox2(QStringLiteral("Wettkampfdaten speichern?"), 4), mb2::kNo);
  EXPECT_TRUE(box.isNull());
  EXPECT_EQ(secondOwner, &main);

  asking = new QWidget;
  asking->show();
  QApplication::setActiveWindow(asking);
  box = nullptr;
  secondOwner = &main;  // no second box expected
  EXPECT_EQ(MsgBox2(QStringLiteral("Fahrer hinzufügen?"), 3), mb2::kCancel);
}
