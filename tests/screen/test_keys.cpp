// F1 to F9 during a race wherever the focus sits: in the main window, in another window of the
// program or in a control of it; taken once, and left to the windows that use a key themselves.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "core/settings.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"
#include "race/state.h"
#include "screen/chartview.h"
#include "screen/startlight.h"
#include "screen/timechart.h"
#include "tests/screen/screentest.h"

namespace {

// Counts the results window's openings; "open", it takes the focus from the control that had
// it, as a modal window does when it closes again.
class CountingResults : public Records {
 public:
  int opened = 0;
  void ShowResults() override {
    ++opened;
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  }
};

class KeyTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setUpRace(4);
    window();
    main->InitGrid();
    SetRecords(&results);
  }
  void TearDown() override {
    SetRecords(nullptr);
    ScreenTest::TearDown();
    delete other;
  }

  // The window active and the focus where the window keeps it, as the window system leaves them.
  static void activate(QWidget* window, QWidget* focus = nullptr) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (focus) focus->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == window && (!focus || focus->hasFocus()); },
        2000));
  }
  // A key as the window system delivers it: to the focus widget of the active window.
  static void press(Qt::Key key) {
    QWidget* to =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, key);
  }
  bool lapTimesShown() const {
    return MainModel().bTimeChartVisible && main->timeChart()->isVisible();
  }

  CountingResults results;
  QWidget* other = nullptr;  // a window of the program beside the main window
};

// Another window of the program has the focus, the race runs: F9 shows the lap-time window
// and F6 opens the results, each once.
TEST_F(KeyTest, FunctionKeysReachTheMainWindowFromTheProgramsOtherWindows) {
  struct Case {
    const char* where;
    std::function<void()> focus;
  };
  const Case cases[] = {
      {"a tool window's text field (register, control unit)",
       [this] {
         other = new QWidget(nullptr, Qt::Tool);
         auto* edit = new QLineEdit(other);
         activate(other, edit);
       }},
      {"a window that takes no focus itself (reporter panel)",
       [this] {
         other = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
         other->setFocusPolicy(Qt::NoFocus);
         activate(other);
       }},
      {"a combo box of another window (the register's fields)",
       [this] {
         other = new QWidget(nullptr, Qt::Window);
         auto* combo = new QComboBox(other);
         combo->addItems({"a", "b"});
         activate(other, combo);
       }},
      {"a non-modal message box with its button focused",
       [this] {
         other = new QWidget(nullptr, Qt::Dialog);
         auto* ok = new QPushButton(QStringLiteral("OK"), other);
         activate(other, ok);
       }},
      {"the start light, also without the simulation",
       [this] {
         Live().iSimulation = 0;
         activate(main->frmsAmpel());
       }},
      {"the start light in the simulation, which hands its keys on itself",
       [this] {
         Live().iSimulation = 1;
         activate(main->frmsAmpel());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    startAndRelease();
    ASSERT_TRUE(Live().bRaceReleased);
    c.focus();
    results.opened = 0;
    ASSERT_FALSE(lapTimesShown());
    press(Qt::Key_F9);
    EXPECT_TRUE(lapTimesShown()) << "F9 shows the lap-time window, once";
    // The lap-time window took the focus: F9 there is its copy key, which does nothing until
    // the race has stopped; F10 hides it.
    activate(main->timeChart(), main->timeChart()->GridTime());
    press(Qt::Key_F9);
    EXPECT_TRUE(lapTimesShown()) << "F9 in the lap-time window during the race";
    press(Qt::Key_F10);
    EXPECT_FALSE(lapTimesShown());
    if (other)
      activate(other, other->focusWidget());
    else
      activate(main->frmsAmpel());
    press(Qt::Key_F6);
    EXPECT_EQ(results.opened, 1);
    prompts->answer(vb::Yes);
    press(Qt::Key_F3);
    EXPECT_FALSE(Live().bRaceReleased) << "F3 stops the race";
    Live().iSimulation = 0;
    main->frmsAmpel()->hide();
    delete other;
    other = nullptr;
  }
}

// A message box waits in its own event loop (as MsgBox2 and the timed waits do) while it has
// the focus: F9 pressed then shows the lap-time window, and a second F9 hides it, each once.
TEST_F(KeyTest, KeysDuringANestedWaitAreTakenOnce) {
  startAndRelease();
  other = new QWidget(nullptr, Qt::Dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), other);
  activate(other, ok);
  bool shownInside = false;
  bool hiddenInside = false;
  QEventLoop wait;
  QTimer::singleShot(0, other, [&] {
    press(Qt::Key_F9);
    shownInside = lapTimesShown();
    activate(other, ok);
    press(Qt::Key_F9);
    hiddenInside = !lapTimesShown();
    wait.quit();
  });
  wait.exec();
  EXPECT_TRUE(shownInside);
  EXPECT_TRUE(hiddenInside);
  EXPECT_FALSE(lapTimesShown());
}

TEST_F(KeyTest, AControlThatWouldTakeTheKeyFirstLosesItToTheRace) {
  // F4 is the lane change; the combo box of another window would open its list with it.
  const QString first = gLanes[1].sDriverName;
  other = new QWidget(nullptr, Qt::Window);
  auto* combo = new QComboBox(other);
  combo->addItems({"a", "b"});
  activate(other, combo);
  press(Qt::Key_F4);
  EXPECT_NE(gLanes[1].sDriverName, first) << "the names moved a lane on";
  EXPECT_FALSE(combo->view()->isVisible());
}

// Where a window uses a key itself, it keeps it: the lap-time window's F9 copies after the
// race, the start light's F3 is its STOPP, the black screen lets nothing through, and a modal
// window blocks the main window's keys as it blocks its clicks.
TEST_F(KeyTest, WindowsThatUseAKeyKeepIt) {
  CmdF_Click(7);
  ASSERT_TRUE(lapTimesShown());
  MainModel().bTimeChartCopyEnabled = true;  // what the stop does
  ModelChanged(ModelPart::TimeChart);
  QApplication::clipboard()->clear();
  activate(main->timeChart(), main->timeChart()->GridTime());
  press(Qt::Key_F9);
  EXPECT_TRUE(lapTimesShown()) << "copied, not hidden";
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());

  startAndRelease();
  prompts->clear();
  prompts->answer(vb::Yes);
  activate(main->frmsAmpel());
  press(Qt::Key_F3);
  EXPECT_LE(prompts->asked().size(), 1u) << "the stop's question once";
  EXPECT_FALSE(Live().bRaceReleased);
  main->frmsAmpel()->hide();

  main->BlackScreen(true);
  activate(main->frmBlack());
  press(Qt::Key_F1);
  EXPECT_FALSE(Live().bStartPhase) << "the black screen lets no key through";
  main->BlackScreen(false);

  QDialog modal(main.get());
  modal.setModal(true);
  auto* edit = new QLineEdit(&modal);
  activate(&modal, edit);
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  press(Qt::Key_F9);
  EXPECT_TRUE(lapTimesShown()) << "the modal window keeps F9";
}

TEST_F(KeyTest, AHeldFunctionKeyPressesItsButtonOnce) {
  activate(main.get());
  QKeyEvent first(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier, QString(), true);
  QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : main.get();
  QApplication::sendEvent(to, &first);
  QApplication::sendEvent(to, &repeat);
  QApplication::sendEvent(to, &repeat);
  EXPECT_TRUE(lapTimesShown());
}

TEST_F(KeyTest, AMinimisedLapTimeWindowComesBackWithF9) {
  activate(main.get());
  press(Qt::Key_F9);
  FrmTimeChart* t = main->timeChart();
  ASSERT_TRUE(lapTimesShown());
  t->showMinimized();
  activate(main.get());
  press(Qt::Key_F9);
  EXPECT_TRUE(t->isVisible());
  EXPECT_FALSE(t->isMinimized()) << "out of sight, F9 brings it back rather than hiding it";
  EXPECT_TRUE(MainModel().bTimeChartVisible);
}

// The lap-time window is a tool window of the main window: the window manager keeps it above
// that window, so a click on the maximised main window does not bury it, and F9 there hides
// only a window the director sees.
TEST_F(KeyTest, TheLapTimeWindowStaysAboveTheMainWindow) {
  activate(main.get());
  press(Qt::Key_F9);
  FrmTimeChart* t = main->timeChart();
  ASSERT_TRUE(lapTimesShown());
  EXPECT_EQ(t->windowType(), Qt::Tool);
  ASSERT_NE(t->windowHandle(), nullptr);
  EXPECT_EQ(t->windowHandle()->transientParent(), main->windowHandle());
  EXPECT_FALSE(t->windowFlags() & Qt::WindowMinimizeButtonHint);
  activate(main.get());
  press(Qt::Key_F9);
  EXPECT_FALSE(lapTimesShown());
}

// The start light and the black screen go; the focus they had goes back to the main window, not
// to whichever window the window system picks, where the keys would be lost.
TEST_F(KeyTest, TheStartLightAndTheBlackScreenGiveTheFocusBack) {
  other = new QWidget(nullptr, Qt::Tool);
  other->show();
  StartLightState& a = MainModel().ampel;
  a.bVisible = true;
  ModelChanged(ModelPart::StartLight);
  activate(main->frmsAmpel());
  a.bVisible = false;
  ModelChanged(ModelPart::StartLight);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.get(); }, 2000));

  main->BlackScreen(true);
  activate(main->frmBlack());
  main->BlackScreen(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.get(); }, 2000));
}

}  // namespace

namespace {

// The focus on any control of the main window that the window also watches for its own sake
// (the centre, the grid screen's frame, the chart): a key acts once. Ctrl+Alt+T opens a box, a
// nested wait while the key is still on its way; the digit "3" toggles a lane.
TEST_F(KeyTest, EveryKeyActsOnceWhereverTheMainWindowsFocusSits) {
  ASSERT_TRUE(Live().iDisplayType == 1 && Live().iSimulation == 0);
  Live().bLapChart = true;
  main->InitChart();
  struct Case {
    const char* where;
    std::function<QWidget*()> widget;
  };
  const Case cases[] = {
      {"the window itself", [this] { return static_cast<QWidget*>(main.get()); }},
      {"the centre", [this] { return main->centralWidget(); }},
      {"the grid screen's frame", [this] { return main->fraMore(); }},
      {"the chart", [this] { return static_cast<QWidget*>(main->MSChart1()); }},
      {"the chart's drawing area", [this] { return main->MSChart1()->viewport(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    QWidget* w = c.widget();
    ASSERT_TRUE(w->isVisible());
    activate(main.get(), w == main.get() ? nullptr : w);
    prompts->clear();
    Live().bTestMode = false;
    bool boxOpenInside = false;
    prompts->onAsk = [&](const PromptRequest&) {
      // The box waits in its own loop, as the real one does, while the key still travels.
      QEventLoop wait;
      QTimer::singleShot(0, &wait, &QEventLoop::quit);
      wait.exec();
      boxOpenInside = true;
    };
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(),
                    Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    prompts->onAsk = nullptr;
    EXPECT_TRUE(boxOpenInside);
    EXPECT_TRUE(Live().bTestMode) << "test mode on";
    ASSERT_EQ(prompts->asked().size(), 1u) << prompts->texts().join(" / ").toStdString();
    EXPECT_TRUE(prompts->asked()[0].text.startsWith(QStringLiteral("Test-Modus ist aktiviert")));
    Live().bTestMode = false;

    const bool inactive = gLanes[3].bInactive;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(),
                    Qt::Key_3);
    EXPECT_NE(gLanes[3].bInactive, inactive) << "\"3\" switches lane 3";
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(),
                    Qt::Key_3);
    EXPECT_EQ(gLanes[3].bInactive, inactive) << "and back";
  }
}

}  // namespace

namespace {

// A left click on the gap panel opens its picture menu; a function key pressed while it is open
// closes it and acts, at once (not after an Esc).
TEST_F(KeyTest, AFunctionKeyClosesTheGapPanelsMenuAndActs) {
  activate(main.get());
  QWidget* gap = main->GridGAPMore()->viewport();
  ASSERT_TRUE(gap->isVisible());
  QTest::mouseClick(gap, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 2000));
  QWidget* popup = QApplication::activePopupWidget();
  // The window system gives the keys to the open menu.
  QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_F9);
  EXPECT_TRUE(lapTimesShown()) << "F9 acts with the menu open";
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 2000))
      << "and the menu is gone";
  EXPECT_FALSE(main->mnuFBD()->isVisible());
}

}  // namespace

namespace {

// A key whose handler opens a box travels on when the box has closed. Where the focus did not
// come back to the control that had it, the key's way on passes the window itself: the window
// takes that key once all the same. Keys come with the window system's time, as on X.
TEST_F(KeyTest, AKeyThatOpensABoxActsOnceWhenTheFocusMovedMeanwhile) {
  Live().bTestMode = false;
  QWidget* grid = main->GridMore();
  activate(main.get(), grid);
  prompts->clear();
  prompts->onAsk = [](const PromptRequest&) {
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  };
  ulong time = 5000;
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : main.get();
    QKeyEvent down(QEvent::KeyPress, key, mods);
    down.setTimestamp(time);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    up.setTimestamp(time + 40);
    QApplication::sendEvent(to, &up);
    time += 300;
  };
  press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(Live().bTestMode);
  EXPECT_EQ(prompts->asked().size(), 1u) << prompts->texts().join(" / ").toStdString();
  // The focus is on the window now: the next key, the same again, acts too.
  press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(Live().bTestMode);
  EXPECT_EQ(prompts->asked().size(), 2u) << prompts->texts().join(" / ").toStdString();
  prompts->onAsk = nullptr;
}

}  // namespace
