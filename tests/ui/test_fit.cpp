// Every text of the shared windows fits: splash, about window, debug window and the message box
// with long prompts, at their own size and, where they can be resized, maximised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

#include "core/debuglines.h"
#include "testsupport.h"
#include "fitshot.h"
#include "textfit.h"
#include "ui/debugwindow.h"
#include "ui/infowindow.h"
#include "ui/msgbox2.h"
#include "ui/splash.h"

namespace {

class UiFitTest : public TalmekoTest {
 protected:
  // Runs after a failed ASSERT as well, so it closes whatever the test left open; the debug window
  // may not exist, hence the check.
  void TearDown() override {
    CloseSplash();
    if (FrmDeBug* w = DebugWindow()) w->close();
    // Objects handed to deleteLater wait for an event loop, which does not run between tests;
    // sending these events destroys them before the base teardown.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClearDebugLines();
    TalmekoTest::TearDown();
  }
};

TEST_F(UiFitTest, SplashAndAboutWindow) {
  ShowSplash();
  ASSERT_NE(Splash(), nullptr);
  SaveFitShot(Splash(), "splash");
  auto cuts = FindCutTextsAtSizes(Splash());
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();

  FrmInfo info;
  info.show();
  SaveFitShot(&info, "about");
  cuts = FindCutTextsAtSizes(&info);
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
}

// Start-up reads the settings without an event loop; on a real display the splash must be
// drawn as it is shown, or it is gone before anyone sees it.
TEST_F(UiFitTest, TheSplashIsDrawnAsItIsShown) {
  // Returning false lets each paint go on to its widget, so that counting does not change what is
  // drawn.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  // A filter on the application sees the events of all widgets, so it is in place just for this
  // one call: a paint that came later, from an event loop, must not count.
  qApp->installEventFilter(&counter);
  ShowSplash();
  qApp->removeEventFilter(&counter);
  ASSERT_NE(Splash(), nullptr);
  EXPECT_GT(counter.paints, 0);
}

TEST_F(UiFitTest, DebugWindowFitsItsMenuAndStaysOnTheScreen) {
  // Gives the list a text to measure; TearDown clears it again.
  DebugLine(QStringLiteral("Spur 1 Runde 12 1:23,456"));
  ShowDebugWindow();
  FrmDeBug* w = DebugWindow();
  ASSERT_NE(w, nullptr);
  SaveFitShot(w, "debug");
  const auto cuts = FindCutTextsAtSizes(w);
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  // The frame includes title bar and borders, and the available area leaves out task bars, so this
  // is stricter than comparing the bare window with the screen.
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w->frameGeometry()))
      << w->frameGeometry().height() << " on " << screen.height();
}

TEST_F(UiFitTest, MessageBoxWithLongPrompts) {
  const QString lines =
      QStringLiteral("Die Schnittstelle COM 16 ist nicht vorhanden oder wird verwendet.\r\n\r\n"
                     "Bitte im Hardware-Assistenten eine andere Schnittstelle auswählen und "
                     "die Verbindung zur Zeitmessung prüfen.\r\n"
                     "Talmeko wird danach neu gestartet.");
  const QString oneLine = QStringLiteral(
      "Fehler: TalmekoDOD4e4 trennen und wieder verbinden! Dann auf <DOD4e4> drücken >> "
      "wenn kein Funktion möglich ist, bitte Talmeko schliessen und Neustarten.");
  struct Case {
    QString prompt;
    int buttons;
  } cases[] = {{lines, 0},   {lines, 35},           {oneLine, 4},
               {oneLine, 18}, {oneLine + oneLine, 0}, {"Weiter?", 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    FrmMsgBox box(c.prompt, c.buttons, QStringLiteral("Talmeko"));
    box.show();
    SaveFitShot(&box, QStringLiteral("msgbox%1").arg(c.buttons));
    const auto cuts = FindCutTexts(&box);
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
    // A box could avoid cut text by growing without end; these two bounds hold it to the screen
    // even for the doubled one-line prompt.
    EXPECT_LE(box.height(), box.screen()->availableGeometry().height());
    EXPECT_LE(box.width(), box.screen()->availableGeometry().width());
  }
}

}  // namespace
