/*
 * Drives the splash, the about window and the debug window as a user would, with shown widgets,
 * key presses and clicks, and compares texts, sizes and visibility. The fixture replaces the two
 * openers with recorders, so a clicked link or folder button leaves its address in a list the test
 * can read. Questions are answered by the scripted prompts of the base fixture, except in the one
 * test that takes the script away to get a real message box. Closed windows are deleted through
 * posted events, so tests that open one again deliver those events by hand first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "core/debuglines.h"
#include "core/fileutil.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "testsupport.h"
#include "ui/debugwindow.h"
#include "ui/infowindow.h"
#include "ui/prompts.h"
#include "ui/splash.h"

class WindowsTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    ClearDebugLines();
    // Reports openerWorks back to the caller, so a test can make opening the folder fail; the
    // shell opener below reports success on every call.
    SetDataFolderOpener([this](const QUrl& url) {
      opened << url.toString();
      return openerWorks;
    });
    SetShellOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
  }
  // The order matters: windows close first, then their posted deletions are delivered, as no event
  // loop runs here to do it. The openers are emptied because their lambdas hold this fixture's
  // pointer and would outlive it.
  void TearDown() override {
    CloseSplash();
    if (FrmDeBug* w = DebugWindow()) w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDataFolderOpener({});
    SetShellOpener({});
    ClearDebugLines();
    TalmekoTest::TearDown();
  }
  QStringList opened;
  // Read at each call of the opener, so a test may flip it between two clicks.
  bool openerWorks = true;
};

TEST_F(WindowsTest, SplashShowsTheVersionInformation) {
  ShowSplash();
  FrmSplash* s = Splash();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lblVersion()->text(), "Version 4.2.0");
  EXPECT_EQ(s->lblCompanyProduct()->text(), "Talmeko");
  EXPECT_EQ(s->lblPlatform()->text(), "Talmeko");
  EXPECT_EQ(s->lblDescription()->text(), "Talmeko Zeitmessung für Slot-Bahnen");
  EXPECT_EQ(s->size(), QSize(515, 283));
}

TEST_F(WindowsTest, AQuestionNeverOpensUnderTheSplash) {
  // The splash stays on top of everything: any window that opens meanwhile closes it.
  ShowSplash();
  ASSERT_NE(Splash(), nullptr);
  // Without a parent, just like the question below: being a top-level window must not be enough to
  // close the splash.
  QWidget tip(nullptr, Qt::ToolTip);
  tip.show();
  EXPECT_NE(Splash(), nullptr) << "a tool tip is no question";
  QWidget question;
  question.setWindowTitle(QStringLiteral("Comport"));
  question.show();
  EXPECT_EQ(Splash(), nullptr);
  // Hidden so that the later show() is a new showing, and the closed splash's deletion is
  // delivered before the next splash is made.
  question.hide();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A splash shown again watches again.
  ShowSplash();
  ASSERT_NE(Splash(), nullptr);
  question.show();
  EXPECT_EQ(Splash(), nullptr);
}

// A message asked while the splash is the active window (a device message of the hardware
// start): the splash closes for it and goes, the message stays until it is answered.
TEST_F(WindowsTest, AMessageOverTheSplashOutlivesIt) {
  InstallRealPrompts();
  // With no script behind the prompts, MsgBox opens a real QMessageBox with an event loop of its
  // own, which the timer below has to end.
  SetPromptBackend(nullptr);
  ShowSplash();
  ASSERT_NE(Splash(), nullptr);
  QApplication::setActiveWindow(Splash());
  // Turns null by itself if the box is destroyed, so a tick never clicks a dead box.
  QPointer<QMessageBox> seen;
  int shownTicks = 0;
  QTimer answer;
  // The tick that first sees the box counts as 1, so the click on the tenth comes nine intervals,
  // about 180 ms, later.
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) seen = box;
    // Long enough for the splash's deferred deletion to run inside the box's own loop.
    if (seen && ++shownTicks == 10) seen->buttons().front()->click();
  });
  answer.start();
  EXPECT_EQ(MsgBox(QStringLiteral("9 : Schnitstelle kann nicht initialisiert werden")), vb::OK);
  SetPromptBackend(prompts.get());
  // Fewer than ten ticks would mean that the box went away before it was answered, for instance
  // together with the splash.
  EXPECT_EQ(shownTicks, 10);
  EXPECT_EQ(Splash(), nullptr);
}

TEST_F(WindowsTest, AKeyWithACharacterClosesTheSplashAndALaterCloseDoesNothing) {
  struct Case {
    Qt::Key key;
    bool closes;
  };
  // Return and Escape count as characters because Qt gives their key events a control character as
  // text; Shift and F5 carry no text.
  for (const Case c :
       {Case{Qt::Key_A, true}, Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, true},
        Case{Qt::Key_Shift, false}, Case{Qt::Key_F5, false}}) {
    SCOPED_TRACE(c.key);
    ShowSplash();
    ASSERT_NE(Splash(), nullptr);
    QTest::keyClick(Splash(), c.key);
    EXPECT_EQ(Splash() == nullptr, c.closes);
    // After a key that closed the splash this is already a close without one; after Shift or F5 it
    // is the real close, and the call after the check is the empty one.
    CloseSplash();
    EXPECT_EQ(Splash(), nullptr);
    CloseSplash();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WindowsTest, AboutWindowTexts) {
  FrmInfo info;
  // Splitting at CR LF pins the line ends too: with bare line feeds the list would hold a single
  // element.
  const QStringList lines = info.lblKeys()->text().split("\r\n");
  EXPECT_EQ(lines, (QStringList{
                       "Tastenbelegung:",
                       "Leertaste     -> Pause AN/AUS",
                       "p                  -> Pause AN/AUS",
                       "1                  -> Spur1/ID1 deaktivieren (nicht im Simulationsmodus)",
                       "2                  -> Spur2/ID2 deaktivieren (nicht im Simulationsmodus)",
                       "3                  -> Spur3/ID3 deaktivieren (nicht im Simulationsmodus)",
                       "4                  -> Spur4/ID4 deaktivieren (nicht im Simulationsmodus)",
                       "Strg + n        -> Bildschirm schwarz AUS für Nachtfahrt",
                       "Shift + n       -> Bildschirm AN",
                   }));
  EXPECT_FALSE(info.lblKeys()->text().endsWith("\n"));
  EXPECT_TRUE(info.lblKeys()->wordWrap());
  EXPECT_EQ(info.frame()->title(), "Info über Talmeko");
  EXPECT_EQ(info.lblweb()->text(), "Web Hilfe");
  EXPECT_EQ(info.lblUpdate()->text(), "Download von der neusten Version");
  EXPECT_EQ(info.cmdOpen()->text(), "&Verzeichnis");
  EXPECT_EQ(info.cmdOpen()->toolTip(), "Arbeitsverzeichnis öffnen");
  EXPECT_EQ(info.cmdOK()->text(), "&OK");
  EXPECT_EQ(info.size(), QSize(516, 407));
  EXPECT_EQ(info.palette().color(QPalette::Window), QColor(128, 128, 128));
}

TEST_F(WindowsTest, EnterEscAndOkCloseTheAboutWindow) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    FrmInfo info;
    info.show();
    // With the focus here, a Return taken by the button would open the folder, and the check on
    // opened below would catch it.
    info.cmdOpen()->setFocus();
    if (how == 0) QTest::keyClick(info.cmdOpen(), Qt::Key_Return);  // not the focused button's
    if (how == 1) QTest::keyClick(&info, Qt::Key_Escape);
    if (how == 2) QTest::mouseClick(info.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
    EXPECT_TRUE(opened.isEmpty());
  }
}

TEST_F(WindowsTest, AboutLinksOpenTheWebPagesWithSlashes) {
  FrmInfo info;
  info.show();
  QTest::mouseClick(info.lblweb(), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{"https://www.talmeko.de/hilfe/indexhlp.htm"});

  // The list keeps growing from click to click; the help address left in it would spoil the check
  // after No.
  opened.clear();
  prompts->answer(vb::No);
  QTest::mouseClick(info.lblUpdate(), Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty());
  prompts->answer(vb::Yes);
  QTest::mouseClick(info.lblUpdate(), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{"https://www.talmeko.de/download/download2.htm"});
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[0].text,
            "Neue Talmeko Version aus dem Internet herrunterladen.\r\n\r\n"
            "Wollen Sie die Talmeko Download-Seite besuchen?");
  EXPECT_EQ(prompts->asked()[0].style, vb::Question | vb::YesNo);
  EXPECT_EQ(prompts->asked()[0].title, "Talmeko");
}

TEST_F(WindowsTest, DataFolderButtonOpensTheFolderOrShowsItsPath) {
  Live().sDataFolder = dataFolder();
  FrmInfo info;
  info.show();
  QTest::mouseClick(info.cmdOpen(), Qt::LeftButton);
  // The opener receives a QUrl, so the plain path is turned into its file address before
  // comparing.
  EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(dataFolder()).toString()});
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(info.isVisible());

  openerWorks = false;
  QTest::mouseClick(info.cmdOpen(), Qt::LeftButton);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::MsgBox);
  EXPECT_EQ(prompts->asked()[0].text, dataFolder());
  EXPECT_EQ(prompts->asked()[0].style, vb::OKOnly);
  EXPECT_EQ(prompts->asked()[0].title, "Talmeko");
}

TEST_F(WindowsTest, DebugWindowShowsTheNewestLineFirstAndClearsOnLoeschen) {
  // Written before the window exists: it must still appear, at the bottom, as each later DebugLine
  // goes on top.
  DebugLine("vorher");
  ShowDebugWindow();
  FrmDeBug* w = DebugWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "DeBUG Modus");
  EXPECT_EQ(w->mnuDel()->text(), "Löschen");
  DebugLine("1");
  DebugLine("2");
  auto texts = [&] {
    QStringList out;
    for (int i = 0; i < w->lstBS()->count(); ++i) out << w->lstBS()->item(i)->text();
    return out;
  };
  EXPECT_EQ(texts(), (QStringList{"2", "1", "vorher"}));
  w->mnuDel()->trigger();
  EXPECT_TRUE(texts().isEmpty());
  EXPECT_TRUE(DebugLines().isEmpty());
  // Clearing a list that is already empty must do no harm, and lines written afterwards must still
  // arrive.
  w->mnuDel()->trigger();
  EXPECT_TRUE(texts().isEmpty());
  DebugLine("3");
  EXPECT_EQ(texts(), QStringList{"3"});

  // Shrunk below its margins the list keeps a size of zero, never less.
  w->resize(3, 3);
  EXPECT_GE(w->lstBS()->width(), 0);
  EXPECT_GE(w->lstBS()->height(), 0);
}

TEST_F(WindowsTest, ClosingTheDebugWindowEndsDebugModeAndDiscardsItsLines) {
  Live().bDebug = true;
  // Set as well, to show that closing ends bDebug alone and leaves pit tracing on.
  Live().tPitStop.bPitDebug = true;
  ShowDebugWindow();
  DebugLine("alt");
  DebugWindow()->close();
  EXPECT_FALSE(Live().bDebug);
  EXPECT_TRUE(Live().tPitStop.bPitDebug);
  // The window counts as gone as soon as it is closed, before its posted deletion is delivered
  // below.
  EXPECT_EQ(DebugWindow(), nullptr);
  EXPECT_TRUE(DebugLines().isEmpty());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Pit tracing goes on while the window is closed; its lines show at the next opening.
  DebugLine("Box 1");
  ShowDebugWindow();
  ASSERT_NE(DebugWindow(), nullptr);
  ASSERT_EQ(DebugWindow()->lstBS()->count(), 1);
  EXPECT_EQ(DebugWindow()->lstBS()->item(0)->text(), "Box 1");
}

// The trace keeps at most kMaxDebugLines: the oldest line goes at the other end, and the
// window follows line by line, also when lines come faster than it redraws.
TEST_F(WindowsTest, TheDebugListIsBoundedAndTheWindowFollowsIt) {
  ShowDebugWindow();
  FrmDeBug* w = DebugWindow();
  ASSERT_NE(w, nullptr);
  auto texts = [&] {
    QStringList out;
    QListWidget* l = w->lstBS();
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  };
  // The USB box's lines come at the end: the first ones go.
  for (int i = 1; i <= kMaxDebugLines + 25; ++i) DebugLineAppend(QString::number(i));
  ASSERT_EQ(DebugLines().size(), kMaxDebugLines);
  QStringList shown = texts();
  ASSERT_EQ(shown.size(), kMaxDebugLines);
  EXPECT_EQ(shown.first(), "26");
  EXPECT_EQ(shown.last(), QString::number(kMaxDebugLines + 25));
  EXPECT_EQ(shown, DebugLines());

  // The first port's lines come at the top: the last ones go.
  DebugLine("oben 1");
  EXPECT_EQ(texts().first(), "oben 1");  // taken at once when looked at
  for (int i = 2; i <= 10; ++i) DebugLine("oben " + QString::number(i));
  shown = texts();
  ASSERT_EQ(shown.size(), kMaxDebugLines);
  EXPECT_EQ(shown.first(), "oben 10");
  // Ten lines on top pushed ten out at the bottom: the last number falls from the bound plus 25 to
  // the bound plus 15.
  EXPECT_EQ(shown.last(), QString::number(kMaxDebugLines + 15));
  EXPECT_EQ(shown, DebugLines());

  // Both ends between two redraws, and more lines than the bound: still the same list.
  DebugLineAppend("unten");
  // The list is full, so "unten" pushes out "oben 10" at the top, and "oben 11" then pushes out
  // "unten" itself before the window has drawn it.
  DebugLine("oben 11");
  EXPECT_EQ(texts(), DebugLines());
  // Twice the bound replaces the whole content; the second half of the x lines is what stays.
  for (int i = 0; i < 2 * kMaxDebugLines; ++i) DebugLineAppend("x" + QString::number(i));
  EXPECT_EQ(texts(), DebugLines());
  EXPECT_EQ(texts().last(), "x" + QString::number(2 * kMaxDebugLines - 1));

  // Unlooked at, the window redraws by itself a moment later.
  QListWidget* raw = w->findChild<QListWidget*>("lstBS");
  DebugLineAppend("neu");
  EXPECT_NE(raw->item(raw->count() - 1)->text(), "neu");
  time->advanceMs(FrmDeBug::kSyncMs);
  EXPECT_EQ(raw->item(raw->count() - 1)->text(), "neu");
}
