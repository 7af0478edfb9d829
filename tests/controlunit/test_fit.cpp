// Every text of the control-unit windows fits: the settings dialog with its longest captions
// and the trace window.
#include <gtest/gtest.h>

#include <QCheckBox>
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
