/*
 * Lays out two rows of four push buttons that act as lamps, one row for each serial port, and
 * lights them as pulses come in. OKButton_Click shows the page and then calls
 * ComportTestFestlegen, which picks captions and visible lamps from the live settings. After that
 * the two Anzeige methods move the light within their row. With power lines on the second port,
 * the first two buttons of its row are switches instead.
 */
#include "timing/wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <utility>

#include "core/hardware.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/services.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"
#include "timing/usbpages.h"
#include "ui/fitfont.h"
#include "timing/wizardlayout.h"


// The wizard's page 4: the input test of the first and second port.

using wizardlayout::T;

void WizardWindow::BuildInputTestPage() {
  // Page 4.
  auto* p4 = MakePage(4, "Schnittstellen TEST", true);
  fraCom1Test = new QGroupBox("Comport 1", p4);
  fraCom1Test->setGeometry(T(120), T(300), T(5900), T(1000));
  fraCom2Test = new QGroupBox("Comport 2", p4);
  fraCom2Test->setGeometry(T(120), T(1400), T(5900), T(1000));
  // Positions are in twips, which T turns into pixels: the buttons start at 10, 70, 130 and 190
  // and are 55 wide, which leaves gaps of 5.
  for (int i = 0; i < 4; ++i) {
    cmdC1Test[i] = new QPushButton(QString::number(i + 1), fraCom1Test);
    cmdC1Test[i]->setGeometry(T(150 + 900 * i), T(220), T(825), T(735));
    cmdC2Test[i] = new QPushButton(QString::number(i + 1), fraCom2Test);
    cmdC2Test[i]->setGeometry(T(150 + 900 * i), T(220), T(825), T(735));
    connect(cmdC1Test[i], &QPushButton::clicked, this, [this, i] { cmdC1Test_Click(i); });
    connect(cmdC2Test[i], &QPushButton::clicked, this, [this, i] { cmdC2Test_Click(i); });
  }
  chkPITLANE = new QCheckBox("mit Pit-Lane   Lichtschranke 3 und 4", p4);
  chkPITLANE->setGeometry(T(120), T(2500), T(4000), T(280));
  chkPITLANE->hide();
  // Ticking also turns on the pit-stop hardware, which the lane sensors build on. Unticking clears
  // the lane sensors alone, so pit stops without a lane stay set.
  connect(chkPITLANE, &QCheckBox::toggled, this, [](bool on) {
    auto& s = Live();
    if (on) {
      s.tPitStop.bPitStopHardware = true;
      s.bPitLaneSensors = true;
    } else {
      s.bPitLaneSensors = false;
    }
  });
}

// A button whose property was never set gives an invalid variant, which reads as false, so it
// counts as unlit.
bool WizardWindow::Lit(const QPushButton* b) { return b->property("lit").toBool(); }

// Property and style change together here, so Lit agrees with the colour on screen.
void WizardWindow::SetLamp(QPushButton* b, bool lit) {
  b->setProperty("lit", lit);
  b->setStyleSheet(lit ? "QPushButton { background: #FFD000; font-weight: bold; }"
                       : "QPushButton { background: #606060; color: #C0C0C0; }");
}

void WizardWindow::ComportTestFestlegen() {
  auto& s = Live();
  // The page can be reached again after going back, so everything is hidden and reset before the
  // settings decide what to show.
  fraCom2Test->hide();
  for (int i = 0; i < 4; ++i) {
    for (auto* b : {cmdC1Test[i], cmdC2Test[i]}) {
      b->hide();
      b->setEnabled(false);
      SetLamp(b, false);
      b->setText(QString::number(i + 1));
    }
  }
  for (int i = 0; i < std::min<int>(s.iLaneCount, 4); ++i) cmdC1Test[i]->show();
  // Two lanes leave lamps 3 and 4 free for the pit contacts. With three or four lanes the third
  // lamp already belongs to a lane.
  if (s.tPitStop.bPitStopHardware && s.iLaneCount == 2) {
    cmdC1Test[2]->setText("BS1");
    cmdC1Test[3]->setText("BS2");
    cmdC1Test[2]->show();
    cmdC1Test[3]->show();
  }
  if (s.bComPort2Ready) {
    fraCom2Test->show();
    if (s.iComPort2Mode == kPort2PowerLines) {
      for (int i = 0; i < 2; ++i) {
        cmdC2Test[i]->setText("A" + QString::number(i + 1));
        // These two are enabled at once because the user clicks them to switch a line; the pit
        // contact lamps stay disabled until a pulse lights one.
        cmdC2Test[i]->setEnabled(true);
        cmdC2Test[i]->show();
      }
    } else if (s.iComPort2Mode == kPort2PitContacts1 || s.iComPort2Mode == kPort2PitContacts2) {
      for (int i = 0; i < 4; ++i) {
        cmdC2Test[i]->setText("BS" + QString::number(i + 1));
        cmdC2Test[i]->show();
      }
    }
  }
  fraCom1Test->setTitle("ComPort : " + QString::number(s.iComPort));
  fraCom2Test->setTitle("ComPort : " + QString::number(s.iComPort2));
}

void WizardWindow::Comport1TestAnzeige(int16_t iPuls, int16_t iKontakt) {
  auto& s = Live();
  for (auto* b : cmdC1Test) {
    SetLamp(b, false);
    b->setEnabled(false);
  }
  // Pulse 3 lights cmdC1Test[2]; a number outside 1 to 4 leaves the whole row dark.
  if (iPuls >= 1 && iPuls <= 4) {
    SetLamp(cmdC1Test[iPuls - 1], true);
    cmdC1Test[iPuls - 1]->setEnabled(true);
  }
  QString caption = "ComPort : " + QString::number(s.iComPort);
  if (s.tPitStop.bPitStopHardware) {
    caption += "  |  ";
    if (iKontakt == 3)
      caption += s.bPitLaneSensors ? "BOXENSTOPP EINFAHRT (Pit-Lane)" : "BOXENSTOPP AUSFAHRT";
    else if (iKontakt == 4)
      caption += s.bPitLaneSensors ? "BOXENSTOPP AUSFAHRT (Pit-Lane)" : "BOXENSTOPP AUSFAHRT";
  }
  fraCom1Test->setTitle(caption);
}

void WizardWindow::Comport2TestAnzeige(int16_t iPuls) {
  // When holes are counted, the second port's pulses belong to the first row. Contact 0 adds no
  // pit-stop text to its title.
  if (Live().iSensorMode == kSensorHoleCount) {
    Comport1TestAnzeige(iPuls, 0);
    return;
  }
  for (auto* b : cmdC2Test) {
    SetLamp(b, false);
    b->setEnabled(false);
  }
  // This row takes pulses 5 to 8: pulse 6 gives lamp 2, index 1. Lower or higher numbers only
  // clear the row.
  const int lamp = iPuls - 4;
  if (lamp >= 1 && lamp <= 4) {
    SetLamp(cmdC2Test[lamp - 1], true);
    cmdC2Test[lamp - 1]->setEnabled(true);
  }
}

void WizardWindow::cmdC1Test_Click(int index) {
  SetLamp(cmdC1Test[index], false);
  cmdC1Test[index]->setEnabled(false);
}

void WizardWindow::cmdC2Test_Click(int index) {
  if (Live().iComPort2Mode != kPort2PowerLines || index > 1) return;
  auto& port = frmComPort().MSComm2;
  SetLamp(cmdC2Test[index], false);
  // The state comes from the port, not from the lamp: a line that was already on when the page
  // opened goes off at the first click, and its lamp stays dark.
  const bool set = index == 0 ? port.DTREnable() : port.RTSEnable();
  if (index == 0)
    port.setDTREnable(!set);
  else
    port.setRTSEnable(!set);
  if (!set) SetLamp(cmdC2Test[index], true);
}
