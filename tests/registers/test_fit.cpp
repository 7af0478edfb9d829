// Every text of the register windows and the photo studio fits its room, at the design size
// and maximised.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>

#include "registers/photostudio.h"
#include "registers/registertable.h"
#include "registers/studiocamera.h"
#include "tests/registers/registerfixture.h"
#include "textfit.h"

namespace {

class RegistersFitTest : public RegisterTest {
 protected:
  // The studio window goes first, while the driver table behind its name list still exists.
  void TearDown() override {
    UnloadCamCapture();
    RegisterTest::TearDown();
  }
  void expectFits(QWidget* window) {
    const auto cuts = FindCutTextsAtSizes(window);
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  }
};

}  // namespace

TEST_F(RegistersFitTest, DriverAndCarWindowsNarrowWideWithPanelsAndSearch) {
  put(data("driver.dat"),
      "ID\tGruppe\tName\tBild\tInfo\r\n"
      "1\tPrivat\tMaximilian Mustermann-Luedenscheid\t\tschnell\r\n"
      "2\tVerein\tAnna\t\t\r\n");
  DriverTable().DataOpen();
  for (RegisterWindow* w : {&frmDriverManager(), &frmCarManager()}) {
    SCOPED_TRACE(w->objectName().toStdString());
    for (bool all : {false, true}) {
      SCOPED_TRACE(all ? "wide" : "narrow");
      w->ShowMe(true, all);
      expectFits(w);
    }
    for (bool pictures : {true, false}) {
      // The box is set before its handler is called directly. Pictures are tried on and then off,
      // so the search and the column panel below are measured with pictures off.
      w->chkWithPic->setChecked(pictures);
      w->chkWithPic_Click();
      expectFits(w);
    }
    w->chkSearch->setChecked(true);
    w->chkSearch_Click();
    // The search is still open here, so this one measurement covers both panels together.
    w->ShowNewColumnPanel();
    expectFits(w);
    w->hide();
  }
}

TEST_F(RegistersFitTest, PhotoStudio) {
  put(data("driver.dat"),
      "ID\tGruppe\tName\tBild\tInfo\r\n"
      "1\tPrivat\tMaximilian Mustermann-Luedenscheid\t\t\r\n");
  // The table is loaded before the window's first use, so that its name list already holds the
  // long name when the texts are measured.
  DriverTable().DataOpen();
  FrmCamCapture& s = frmCamCapture();
  expectFits(&s);
  s.hide();
}
