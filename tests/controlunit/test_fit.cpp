// Every text of the control-unit windows fits: the settings dialog with its longest captions
// and the trace window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>

#include "controlunit/cudialog.h"
#include "controlunit/culink.h"
#include "controlunit/cudialogwindow.h"
#include "controlunit/drzwindow.h"
#include "core/settings.h"
#include "tests/controlunit/cutest.h"
#include "fitshot.h"
#include "textfit.h"

namespace {

class CuFitTest : public CuTest {};

TEST_F(CuFitTest, SettingsDialogWithItsLongestCaptions) {
  FrmCUDialog w;
  w.chkCar[2]->setText(QStringLiteral("Auto ok!"));
  w.show();
  SaveFitShot(&w, "cu-dialog");
  const auto cuts = FindCutTextsAtSizes(&w);
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  // The title bar shows "Control Unit Einstellungen" whole, in a bold title font, beside the
  // window manager's icon, its three buttons and their gaps: openbox takes 120 pixels for them.
  QFont bold = QApplication::font();
  bold.setBold(true);
  EXPECT_GE(w.width(), QFontMetrics(bold).horizontalAdvance(w.windowTitle()) + 120);
}

TEST_F(CuFitTest, TraceWindow) {
  FrmDRZ w;
  Live().bDebug = true;
  DrzTrace(QStringLiteral("\"J60921$"));
  w.show();
  SaveFitShot(&w, "cu-drz");
  const auto cuts = FindCutTextsAtSizes(&w);
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
}

}  // namespace
