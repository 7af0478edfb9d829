// Every text of the set-up wizard fits: its first screen with long port entries and each page
// with all of its controls shown, the longest captions the pages can take included.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "core/hardware.h"
#include "core/settings.h"
#include "tests/timing/timingtest.h"
#include "fitshot.h"
#include "textfit.h"
#include "timing/portsearch.h"
#include "timing/usbpages.h"
#include "timing/wizard.h"

namespace {

class WizardFitTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    Live().lMaxComPort = 14;
    w = &WizardForm();
  }
  void TearDown() override {
    DeleteWizard();
    TimingTest::TearDown();
  }
  WizardWindow* w = nullptr;
};

TEST_F(WizardFitTest, FirstScreenWithTheLongestPortEntries) {
  w->Form_Load();
  // What a search writes beside each port number.
  PortList().items = QStringList{"COM 1 nicht vorhanden", "COM 2 verwendet",
                                 "COM 3 Talmeko2X2",      "COM 4 Control Unit",
                                 "COM 16 nicht vorhanden", "COM 5 Talmeko Box",
                                 "COM 6 vorhanden",       "COM 7 VEROZEZ"};
  // Enough of them for the scroll bar.
  for (int n = 8; n <= 15; ++n) PortList().items << QStringLiteral("COM %1 nicht vorhanden").arg(n);
  lstComPort_Click(4);
  ASSERT_EQ(w->lstComPort->count(), 16);
  w->show();
  SaveFitShot(w, "wizard-ports");
  const auto cuts = FindCutTextsAtSizes(w);
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
}

TEST_F(WizardFitTest, EveryPageWithAllItsControlsShown) {
  w->Form_Load();
  w->show();
  // Controls that only some runs show, each with the longest text it can get (the frame of
  // light-barrier options stays hidden: nothing shows it).
  w->chkPITLANE->show();
  w->cmdTKUSB_INIT->show();
  for (QRadioButton* o : w->optPL) o->show();
  for (int k : {2, 3}) w->PicSensor[k]->show();
  w->cmdC1Test[2]->setText("BS1");
  w->cmdC1Test[3]->setText("BS2");
  for (int i = 0; i < 4; ++i) w->cmdC2Test[i]->setText("A" + QString::number(i + 1));
  w->SetlblTKUSBStatus(kUsbReinitFailed, 0x0000FF);
  gUsbBox[1].iMode = 1;  // the captions of the ID modes are the longer ones
  for (int16_t k = 1; k <= 8; ++k) {
    const UsbInputLamp lamp = UsbInputForFrame(8, k);
    ASSERT_GE(lamp.index, 0);
    w->optInputDOD4e4[lamp.index]->setText(lamp.caption);
  }
  w->cmbSpurAnzahl->setEditText("8");
  w->cmBComPort2->setEditText("16");
  for (int n : {0, 1, 2, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(n);
    for (QGroupBox* f : w->fra)
      if (f) f->hide();
    w->fra[n]->show();
    w->fra[n]->raise();
    SaveFitShot(w, QStringLiteral("wizard-page%1").arg(n));
    for (bool on : {false, true}) {
      w->chkOutPutDOD4e4->setText(UsbOutputsCaption(on));
      const auto cuts = FindCutTexts(w);
      EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
    }
  }
}

}  // namespace
