/*
 * Leads the user through the set-up of the USB box and ends in a live test of its inputs and
 * outputs. BuildUsbPages creates the widgets once; UsbPages then shows one page after another,
 * fills it from gUsbBox[1] and the live settings, and waits for the user. A wait that returns
 * false ends the run before Completion, which saves the options. During the last page,
 * IOTESTTK_USB and SetlblTKUSBStatus put the box's input and state on screen.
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


// The wizard's pages 5 to 8: the USB box's mode, its lanes and outputs, where its pit-stop
// sensors sit, and the test of its inputs and outputs.

using wizardlayout::T;

namespace {
// Small sketches of where the sensors sit: 1 the pit lane beside the track, 2 sensor 3 in the
// pit lane and 4 on the track, 3 both before the start/finish sensor.
QPixmap SensorSketch(int kind) {
  // Both sizes sit just inside their labels: 108 by 44 in one of 110 by 46, and 158 by 70 in one
  // of 160 by 73.
  QPixmap pm(kind == 1 ? 108 : 158, kind == 1 ? 44 : 70);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = pm.width(), h = pm.height();
  p.setPen(QPen(Qt::darkGray, 3));
  p.drawLine(4, h / 3, w - 4, h / 3);  // the track
  p.setPen(QPen(Qt::gray, 2));
  // In the larger sketch the lane leaves the track at (31, 23), runs level from (63, 52) to (94,
  // 52) and rejoins at (126, 23).
  p.drawLine(w / 5, h / 3, w * 2 / 5, h * 3 / 4);  // the pit lane
  p.drawLine(w * 2 / 5, h * 3 / 4, w * 3 / 5, h * 3 / 4);
  p.drawLine(w * 3 / 5, h * 3 / 4, w * 4 / 5, h / 3);
  if (kind == 1) return pm;
  // Draws a red stroke 12 pixels high, centred on the point, with its number in black above it.
  auto sensor = [&](int x, int y, const QString& n) {
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(x, y - 6, x, y + 6);
    p.setPen(Qt::black);
    p.drawText(x - 4, y - 9, n);
  };
  sensor(w - 14, h / 3, "1");
  if (kind == 2) {
    sensor(w / 2, h * 3 / 4, "3");
    sensor(w * 9 / 10 - 20, h / 3, "4");
  } else {
    // Sensors 3 and 4 land at x 98 and 120, both left of sensor 1 at 144. The 2 pixels up and down
    // set them slightly apart.
    sensor(w * 3 / 5 + 4, h / 3 - 2, "3");
    sensor(w * 4 / 5 - 6, h / 3 + 2, "4");
  }
  return pm;
}

}  // namespace

void WizardWindow::BuildUsbPages() {
  // Page 5: the USB box's mode.
  auto* p5 = MakePage(5, "Talmeko USB Konfiguration", false);
  const char* modes[4] = {"Digital 124/132/143 Modus",
                          "PRO-X Lochposition Modus (ein Loch im Leitkiel)",
                          "PRO-X Lochzählung Modus", "Lichtschranken oder Reedkontakt Modus"};
  // The index k is the option number that TKUSB_Festlegen uses for visibility and selection, so
  // the order of the captions must not change on its own.
  for (int k = 0; k < 4; ++k) {
    OptTKUSB[k] = new QRadioButton(modes[k], p5);
    OptTKUSB[k]->setGeometry(T(300), T(450 + 420 * k), T(5600), T(330));
  }

  // Page 6: lanes, start lamps, track power, the button.
  auto* p6 = MakePage(6, "Talmeko USB ", false);
  fraSpurAnzahl = new QGroupBox("Anzahl Spuren bzw. Auto IDs", p6);
  fraSpurAnzahl->setGeometry(T(120), T(300), T(3000), T(700));
  cmbSpurAnzahl = new QComboBox(fraSpurAnzahl);
  // An editable box can show a lane count that is not among its choices, which TKUSB_Config1
  // relies on when it writes the live count.
  cmbSpurAnzahl->setEditable(true);
  cmbSpurAnzahl->setEditText("2");
  cmbSpurAnzahl->setGeometry(T(150), T(280), T(1000), T(330));
  auto* line1 = new QFrame(p6);
  line1->setFrameShape(QFrame::HLine);
  line1->setGeometry(T(120), T(1060), T(5900), T(30));
  chkTKUSB_BOXSTOPP = new QCheckBox("mit Boxenstopp Erweiterung vorhanden.", p6);
  chkTKUSB_BOXSTOPP->setGeometry(T(150), T(1120), T(4000), T(300));
  chkTKUSB_PITLANE = new WrapCheckBox("mit Pit Stop Lane  (Boxengasse / Einspur)", p6);
  chkTKUSB_PITLANE->setGeometry(T(450), T(1400), T(3750), T(480));
  chkTKUSB_PITLANE->setEnabled(false);
  auto* pitPicture = new QLabel(p6);
  pitPicture->setPixmap(SensorSketch(1));
  pitPicture->setGeometry(T(4350), T(1120), T(1650), T(700));
  auto* line2 = new QFrame(p6);
  line2->setFrameShape(QFrame::HLine);
  line2->setGeometry(T(120), T(1900), T(5900), T(30));
  chkTKUSB_AMPEL = new QCheckBox("mit Ampelsteuerung.", p6);
  chkTKUSB_AMPEL->setGeometry(T(150), T(1960), T(4000), T(300));
  chkTKUSB_BAHNSTROM = new QCheckBox("mit Bahnstromschaltung.", p6);
  chkTKUSB_BAHNSTROM->setGeometry(T(150), T(2250), T(4000), T(300));
  chkTKUSB_RCLONG = new QCheckBox("kein Rennabbruch über Taster (>3 Sekunden)", p6);
  chkTKUSB_RCLONG->setGeometry(T(150), T(2540), T(5800), T(300));
  // The toggled signal also fires when code changes the tick, so the pit lane box is enabled when
  // TKUSB_Config1 or TKUSB_PL ticks this one.
  connect(chkTKUSB_BOXSTOPP, &QCheckBox::toggled, this, [this] { chkTKUSB_BOXSTOPP_Click(); });

  // Page 7: where the pit-stop sensors sit.
  auto* p7 = MakePage(7, "Sensoranordnung", false);
  const char* layouts[4] = {
      "Sensor 3/4 nach PitLane bzw. auf Spur 1/2, TopSpeed Messung möglich",
      "Sensor 3/4 in der PitLane",
      "Sensor 3 in der PitLane und 4 auf der Strecke, TopSpeed Messung möglich",
      "Sensor 3 und 4 vor Start/Ziel Sensor"};
  for (int k = 0; k < 4; ++k) {
    optPL[k] = new WrapRadioButton(layouts[k], p7);
    optPL[k]->setGeometry(T(150), T(330 + 500 * k), T(5800), T(480));
    optPL[k]->hide();
  }
  // One layout is selected from the start, so there is a choice even when page 7 is skipped.
  optPL[2]->setChecked(true);
  // The same number picks the option, the label and the sketch. Layouts 0 and 1 have no picture.
  for (int k : {2, 3}) {
    PicSensor[k] = new QLabel(p7);
    PicSensor[k]->setPixmap(SensorSketch(k));
    PicSensor[k]->setGeometry(T(150), T(2420), T(2400), T(1100));
    PicSensor[k]->hide();
  }

  // Page 8: the box's inputs and outputs.
  auto* p8 = MakePage(8, "TalmekoUSB I/O Test", false);
  fraTKUSBStatus = new QGroupBox("Status", p8);
  fraTKUSBStatus->setGeometry(T(120), T(300), T(5940), T(900));
  lblTKUSBStatus = new QLabel(
      "keine Komunnikation möglich,bitte Talmeko schliessen und Neustarten.", fraTKUSBStatus);
  lblTKUSBStatus->setWordWrap(true);
  lblTKUSBStatus->setGeometry(T(120), T(240), T(4500), T(600));
  cmdTKUSB_INIT = new QPushButton("DOD4e4", fraTKUSBStatus);
  cmdTKUSB_INIT->setGeometry(T(4700), T(300), T(1100), T(450));
  cmdTKUSB_INIT->hide();
  connect(cmdTKUSB_INIT, &QPushButton::clicked, this, [this] { cmdTKUSB_INIT_Click(); });
  auto* fraInputs = new QGroupBox("Eingänge", p8);
  fraInputs->setGeometry(T(120), T(1260), T(5940), T(1500));
  // Two columns of four: input 5 goes to the second column, second row, at pixel (206, 36). The
  // buttons stay disabled because they display frames and are not for clicking.
  for (int i = 0; i < 8; ++i) {
    optInputDOD4e4[i] = new QRadioButton("_", fraInputs);
    optInputDOD4e4[i]->setGeometry(T(150 + 2950 * (i / 4)), T(250 + 300 * (i % 4)), T(2800),
                                   T(280));
    optInputDOD4e4[i]->setEnabled(false);
  }
  auto* fraOutputs = new QGroupBox("Ausgänge", p8);
  fraOutputs->setGeometry(T(120), T(2820), T(4300), T(700));
  chkOutPutDOD4e4 = new QCheckBox("alle Ausgänge An/Aus", fraOutputs);
  chkOutPutDOD4e4->setGeometry(T(150), T(280), T(4000), T(300));
  connect(chkOutPutDOD4e4, &QCheckBox::toggled, this, [this] { chkOutPutDOD4e4_Click(); });
}

// OKButton_Click passes false for the micro box, which skips the choice of mode.
void WizardWindow::UsbPages(bool fromModePage) {
  auto& box = gUsbBox[1];
  frmComPort().bWizardBusy = false;
  if (fromModePage) {
    ShowPage(5);
    TKUSB_Festlegen();
    if (!WaitPage(5, false)) return;
  }
  ShowPage(6);
  TKUSB_Config1();
  if (!WaitPage(6, false)) return;
  // The sensor page depends on the two ticks just made on page 6, so this can be asked only after
  // that wait.
  if (UsbSensorPageNeeded(chkTKUSB_BOXSTOPP->isChecked(), chkTKUSB_PITLANE->isChecked())) {
    ShowPage(7);
    TKUSB_PL();
    if (!WaitPage(7, false)) return;
  }
  ShowPage(8);
  // Set before the ping and the init command go out, so the test is already in force when the box
  // answers. Completion clears the flag, as does the guard in OKButton_Click after an abandoned
  // run.
  box.bIOTest = true;
  TKUSB_Init_IO_Test();
  ShowInitButtonWhenDisconnected();
  if (!WaitPage(8, false)) return;
  Completion();
}

// Returns the index from 0 to 3 of the ticked option, or -1 when none is ticked.
int WizardWindow::Selected(const std::array<QRadioButton*, 4>& options) {
  for (int k = 0; k < 4; ++k)
    if (options[k]->isChecked()) return k;
  return -1;
}

namespace {
// An option button deselected without selecting another.
void Deselect(QRadioButton* o) {
  // Qt does not let the checked button of an exclusive group be unchecked on its own, so
  // exclusivity is lifted for the moment of the change.
  o->setAutoExclusive(false);
  o->setChecked(false);
  o->setAutoExclusive(true);
}
}  // namespace

void WizardWindow::TKUSB_Festlegen() {
  const auto& box = gUsbBox[1];
  const auto shown = UsbModeOptionsShown();
  for (int k = 0; k < 4; ++k) OptTKUSB[k]->setVisible(shown[k]);
  fra[5]->setTitle(IsMicroBox() ? box.sTypeName : QStringLiteral("Talmeko USB Konfiguration"));
  const int option = UsbModeOption();
  // A negative option means there is no mode to preselect; a tick left from an earlier visit is
  // then removed.
  if (option >= 0)
    OptTKUSB[option]->setChecked(true);
  else
    for (auto* o : OptTKUSB) Deselect(o);
}

void WizardWindow::TKUSB_Config1() {
  const auto& box = gUsbBox[1];
  cmbSpurAnzahl->clear();
  cmbSpurAnzahl->addItems(UsbLaneChoices());
  if (IsMicroBox()) {
    chkTKUSB_RCLONG->hide();
    // Unticked as well as hidden, so that a tick made for another box does not stay on unseen.
    chkTKUSB_RCLONG->setChecked(false);
    fra[6]->setTitle(box.sTypeName);
  } else {
    chkTKUSB_RCLONG->show();
    fra[6]->setTitle(QStringLiteral("Talmeko USB "));
  }
  // Has to follow addItems: filling an empty combo box selects its first entry and would replace
  // this text.
  cmbSpurAnzahl->setEditText(QString::number(Live().iLaneCount));
  Live().iDisplayType = 1;
  const UsbConfigTicks t = UsbConfigTicksFromSettings();
  // Comes after the lane count is written, because a new tick here runs chkTKUSB_BOXSTOPP_Click,
  // which adapts that text to pit stops and enables the pit lane box.
  if (t.boxStopp) chkTKUSB_BOXSTOPP->setChecked(true);
  if (t.ampel) chkTKUSB_AMPEL->setChecked(true);
  if (t.bahnStrom) chkTKUSB_BAHNSTROM->setChecked(true);
  if (t.pitLane) chkTKUSB_PITLANE->setChecked(true);
  if (t.rcLong) chkTKUSB_RCLONG->setChecked(true);
}

// Keeps the pit lane dependent on pit stops: without them it is both cleared and disabled. The
// lane count adapted on ticking is not put back on unticking.
void WizardWindow::chkTKUSB_BOXSTOPP_Click() {
  if (chkTKUSB_BOXSTOPP->isChecked()) {
    chkTKUSB_PITLANE->setEnabled(true);
    cmbSpurAnzahl->setEditText(UsbLanesWithPitStop(cmbSpurAnzahl->currentText()));
  } else {
    chkTKUSB_PITLANE->setChecked(false);
    chkTKUSB_PITLANE->setEnabled(false);
  }
}

void WizardWindow::TKUSB_PL() {
  // The page may have been open before with other ticks, so the old options and pictures go first.
  for (auto* o : optPL) o->hide();
  for (int k : {2, 3}) PicSensor[k]->hide();
  const UsbSensorLayout l =
      UsbSensorPageOpen(chkTKUSB_PITLANE->isChecked(), chkTKUSB_BOXSTOPP->isChecked());
  // If the box was unticked, this also runs its click handler, which can change the lane count on
  // page 6.
  if (l.tickBoxStopp) chkTKUSB_BOXSTOPP->setChecked(true);
  for (int k = 0; k < 4; ++k) optPL[k]->setVisible(l.shown[k]);
  if (l.selected >= 0) optPL[l.selected]->setChecked(true);
  // A negative value means no picture. Otherwise it has to be 2 or 3, the labels that
  // BuildUsbPages creates.
  if (l.picture >= 0) PicSensor[l.picture]->show();
}

void WizardWindow::TKUSB_Init_IO_Test() {
  // The micro box gets neither ping nor init command here, and hiding the status frame hides the
  // init button inside it too.
  if (IsMicroBox()) {
    fraTKUSBStatus->hide();
    fra[8]->setTitle(gUsbBox[1].sTypeName);
    return;
  }
  fraTKUSBStatus->show();
  fra[8]->setTitle(QStringLiteral("TalmekoUSB I/O Test"));
  // Written before the ping, so that it does not overwrite a status that comes from the box's
  // answer.
  SetlblTKUSBStatus(kUsbStatusWaking, 0);
  PingUsbBox(0);
  SendUsbInit();
}

// Only ever shows the button. It is hidden again by a successful cmdTKUSB_INIT_Click, not by the
// connection coming back.
void WizardWindow::ShowInitButtonWhenDisconnected() {
  if (!gUsbBox[1].bConnected) cmdTKUSB_INIT->show();
}

// Shows the latest frame alone: all eight inputs are cleared first, then the one it maps to is
// enabled, ticked and captioned. A frame that maps to no input still beeps but leaves them blank.
void WizardWindow::IOTESTTK_USB(int16_t iInputNr, int16_t iKontakt) {
  for (auto* o : optInputDOD4e4) {
    Deselect(o);
    o->setEnabled(false);
    o->setStyleSheet("color: black;");
    o->setText(QString());
  }
  Screen().Beep();
  const UsbInputLamp lamp = UsbInputForFrame(iInputNr, iKontakt);
  if (lamp.index >= 0) {
    auto* o = optInputDOD4e4[lamp.index];
    o->setEnabled(true);
    o->setChecked(true);
    o->setText(lamp.caption);
  }
  ShowInitButtonWhenDisconnected();
}

void WizardWindow::SetlblTKUSBStatus(const QString& sText, int32_t vColor) {
  QPalette pal = lblTKUSBStatus->palette();
  // The colour holds red in its lowest byte, then green, then blue: 255 gives pure red and 0 gives
  // black.
  pal.setColor(QPalette::WindowText,
               QColor(vColor & 0xFF, (vColor >> 8) & 0xFF, (vColor >> 16) & 0xFF));
  lblTKUSBStatus->setPalette(pal);
  lblTKUSBStatus->setText(sText);
  ShowInitButtonWhenDisconnected();
}

void WizardWindow::chkOutPutDOD4e4_Click() {
  const bool on = chkOutPutDOD4e4->isChecked();
  chkOutPutDOD4e4->setText(UsbOutputsCaption(on));
  // The tick drives the caption and the box alike, so the text follows what was asked for, not an
  // answer from the box.
  SetUsbOutput(0, on);
}

void WizardWindow::cmdTKUSB_INIT_Click() {
  SetlblTKUSBStatus(kUsbReinitRunning, 0);
  if (ReinitialiseUsbBox()) {
    cmdTKUSB_INIT->hide();
  } else {
    // Shown in red. The button is then shown explicitly, so the user can try again even if the box
    // still counts as connected.
    SetlblTKUSBStatus(kUsbReinitFailed, 255);
    cmdTKUSB_INIT->show();
  }
}
