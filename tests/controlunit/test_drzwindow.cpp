/*
 * Drives the trace window through its widgets and checks it against the shared state: traces fill
 * the list, typing and clicks reach the model and its timer, and closing clears the visible flag.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "controlunit/culink.h"
#include "controlunit/drzwindow.h"
#include "tests/controlunit/cutest.h"

namespace {

class DrzWindowTest : public CuTest {};

TEST_F(DrzWindowTest, ShowsTheTraceInDebugModeAndOnlyHidesWhenClosed) {
  FrmDRZ w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("DRZ"));
  EXPECT_EQ(w.txtSende->text(), QStringLiteral("\"?"));
  EXPECT_EQ(w.txtPort->text(), QStringLiteral("5"));
  EXPECT_FALSE(w.isVisible());
  // Nothing here calls show(): the window has to come up from these two flags and the traces
  // alone.
  s().bDebug = true;
  Drz().bVisible = true;
  DrzTrace(QStringLiteral("eins"));
  DrzTrace(QStringLiteral("zwei"));
  ASSERT_TRUE(w.isVisible());
  ASSERT_EQ(w.List1->count(), 2);
  // The newest trace goes on top: after "eins" and then "zwei", row 0 holds "zwei".
  EXPECT_EQ(w.List1->item(0)->text(), QStringLiteral("zwei"));
  // Typing goes into the model; "sende immer" starts its 50 ms timer.
  w.txtPort->clear();
  QTest::keyClicks(w.txtPort, QStringLiteral("7"));
  EXPECT_EQ(Drz().txtPort, QStringLiteral("7"));
  w.Check1->click();
  EXPECT_TRUE(Timer1SendeImmerDRZ().running());
  EXPECT_EQ(Timer1SendeImmerDRZ().interval(), 50);
  // A second click unchecks the box, which has to stop the timer again.
  w.Check1->click();
  EXPECT_FALSE(Timer1SendeImmerDRZ().running());
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(Drz().bVisible);
}

}  // namespace
