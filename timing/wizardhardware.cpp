/*
 * Keeps the box, hardware and lane controls in step with the live settings in both directions. The
 * ...festlegen methods set the ticks from Live(), and several ticks write back at once through
 * their toggled handlers, so filling a page can itself run those handlers. BuildHardwarePages has
 * to run first, as the other methods use its controls. ProXEinstellung settles the sensor mode
 * against the light-barrier boxes. On the lane page the enabled state of fraComport2 says whether
 * a second port is wanted: the handlers set it, and Page2Weiter reads it before it opens the port.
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


// The wizard's pages 0 to 2: the passive box's type, the hardware in use, the lanes with pit
// stops and track power.

using wizardlayout::T;

namespace {
constexpr int kMostSecondPort = 255;

// Text that is not a whole number, such as "abc", "3.5" or an empty field, gives 0, which
// Page2Weiter treats as no port. The cast does not check the range; Page2Weiter does that
// beforehand while the port frame is enabled.
int16_t PortNumber(const QString& s) {
  bool ok = false;
  const int n = s.trimmed().toInt(&ok);
  return ok ? static_cast<int16_t>(n) : 0;
}
}  // namespace

void WizardWindow::BuildHardwarePages() {
  // Page 0.
  auto* p0 = MakePage(0, "TalmekoBox festlegen", false);
  OptBoxType[2] = new QRadioButton("Talmeko Box", p0);
  OptBoxType[2]->setGeometry(T(600), T(700), T(3000), T(300));
  OptBoxType[4] = new QRadioButton("Talmeko2X2 Box", p0);
  OptBoxType[4]->setGeometry(T(600), T(1150), T(3000), T(300));

  // Page 1.
  auto* p1 = MakePage(1, "Welche Hardware wird eingesetzt", false);
  ChkKontakte = new VbCheckBox("Kontakte (Reedkontakte, Taster oä.)", p1);
  ChkKontakte->setGeometry(T(300), T(400), T(5500), T(300));
  chkPro_X = new QCheckBox("Mit Lichtschranken im Slot", p1);
  chkPro_X->setGeometry(T(300), T(800), T(5500), T(300));
  fraPro_x = new QGroupBox("__", p1);
  fraPro_x->setGeometry(T(300), T(1150), T(5500), T(900));
  OptPro_x[1] = new QRadioButton("", fraPro_x);
  OptPro_x[2] = new QRadioButton(
      "Lochzählung, d.h die Anzahl der Löcher im Leitkiel werden gezählt und ausgewertet. Z.B bei "
      "Carrera PRO-X",
      fraPro_x);
  OptPro_x[5] = new QRadioButton(
      "ohne Lochkodierung, d.h. der Leitkeil besitzt keine Löcher, das Auto bleibt immer auch der "
      "gleichen Spur.",
      fraPro_x);
  OptPro_x[2]->setGeometry(T(100), T(250), T(5300), T(250));
  OptPro_x[5]->setGeometry(T(100), T(550), T(5300), T(250));
  OptPro_x[1]->hide();
  // Selected before the toggled handlers are connected below, so the default writes no setting and
  // no handler reaches chkPITLANE, which is not made in this method.
  OptPro_x[5]->setChecked(true);
  fraPro_x->hide();
  chkDRZ = new VbCheckBox(
      "Control Unit 30352 oder D132/D124 Carrera Rundenzähler 30342 mit PC Anschluß\n"
      "(Anleitung: siehe Hilfe)",
      p1);
  chkDRZ->setGeometry(T(300), T(1200), T(5700), T(750));
  // Runs while the box still has its old state. Unticking chkPro_X runs chkPro_X_Click, which
  // clears this box too; done before the press, that costs nothing, while after it the user's new
  // tick would be lost.
  ChkKontakte->onMouseDown = [this] {
    if (ChkKontakte->isChecked()) Live().iSensorMode = kSensorContacts;
    chkPro_X->setChecked(false);
    chkSim->setChecked(false);
    chkDRZ->setChecked(false);
  };
  // On mouse-down for the same reason: chkPro_X_Click also clears chkDRZ, and the press ticks it
  // afterwards.
  chkDRZ->onMouseDown = [this] {
    chkPro_X->setChecked(false);
    ChkKontakte->setChecked(false);
  };
  connect(chkPro_X, &QCheckBox::toggled, this, [this] { chkPro_X_Click(); });
  for (int i : {1, 2, 5})
    connect(OptPro_x[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // A change of option signals twice, once for the option losing the selection and once for
      // the one gaining it; only the latter counts.
      if (on) OptPro_x_Click(i);
    });

  // Page 2.
  auto* p2 = MakePage(2, "Spur-Festlegung", true);
  auto* fraSpur = new QGroupBox("Spuranzahl", p2);
  fraSpur->setGeometry(T(120), T(300), T(2300), T(1300));
  // The index is not in order of lanes: 0 is 2 lanes, 1 is 4 and 2 is 3. Bahnfestlegen,
  // Page2Weiter and the handlers rely on these positions.
  const char* lanes[3] = {"2 Spur System", "4 Spur System", "3 Spur System"};
  for (int i = 0; i < 3; ++i) {
    OptSpurAnzahl[i] = new QRadioButton(lanes[i], fraSpur);
    OptSpurAnzahl[i]->setGeometry(T(150), T(300 + 320 * i), T(2000), T(280));
    connect(OptSpurAnzahl[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) OptSpurAnzahl_Click(i);
    });
  }
  chkScreenTyp = new WrapCheckBox("Rennanzeige in Tabellenform", p2);
  chkScreenTyp->setGeometry(T(2550), T(330), T(3500), T(480));
  chkBoxenStopp = new WrapCheckBox("mit Boxenstopp Erweiterung vorhanden.", p2);
  chkBoxenStopp->setGeometry(T(2550), T(810), T(3500), T(480));
  chkBS_SensorPOS = new WrapCheckBox("BoxenStopp ENDE Sensoren (3/4) vor START/ZIEL", p2);
  chkBS_SensorPOS->setGeometry(T(2550), T(1290), T(3500), T(480));
  chkBS_SensorPOS->setEnabled(false);
  chkBahnStrom = new WrapCheckBox("mit Bahnstromabschaltung", p2);
  chkBahnStrom->setGeometry(T(2550), T(1770), T(3500), T(480));
  fraComport2 = new QGroupBox("Schnittstelle für Bahnstrom / Boxenstopp 4Spur auswählen!", p2);
  fraComport2->setStyleSheet("QGroupBox { color: #FF0000; }");
  fraComport2->setGeometry(T(120), T(2280), T(5940), T(720));
  auto* l2 = new QLabel("zweite Schnittstelle:", fraComport2);
  l2->setGeometry(T(150), T(350), T(1850), T(300));
  cmBComPort2 = new QComboBox(fraComport2);
  cmBComPort2->setEditable(true);
  cmBComPort2->setGeometry(T(2000), T(320), T(1200), T(330));
  connect(chkScreenTyp, &QCheckBox::toggled, this,
          [](bool on) { Live().iDisplayType = on ? 1 : 0; });
  connect(chkBoxenStopp, &QCheckBox::toggled, this, [this] { chkBoxenStopp_Click(); });
  connect(chkBS_SensorPOS, &QCheckBox::toggled, this,
          [](bool on) { Live().tPitStop.bPitEndBeforeLine = on; });
  connect(chkBahnStrom, &QCheckBox::toggled, this, [this] { chkBahnStrom_Click(); });
}

// Takes the lane page into the settings and opens the second port. On false, cmd_Click returns
// before hiding the page, so the user can correct the entry and press again.
bool WizardWindow::Page2Weiter() {
  auto& s = Live();
  // A port number beyond any port is refused before anything is taken; the page stays.
  if (fraComport2->isEnabled()) {
    const QString typed = cmBComPort2->currentText().trimmed();
    bool number = false;
    // Read as a double so that numbers too large for an int are still recognised and refused:
    // "300" and "99999999999" both get the message, while "abc" is no number and passes on to
    // become port 0.
    const double n = typed.toDouble(&number);
    if (number && (n < 0 || n > kMostSecondPort)) {
      MsgBox(QStringLiteral("„%1“ ist keine gültige Schnittstelle.\r\nBitte eine Nummer von 1 bis "
                            "%2 eingeben.")
                 .arg(typed)
                 .arg(kMostSecondPort),
             vb::OKOnly | vb::Exclamation);
      return false;
    }
  }
  s.iDisplayType = chkScreenTyp->isChecked() ? 1 : 0;
  // The second port starts from nothing, so one from an earlier visit does not stay when the ticks
  // no longer ask for it. It counts as ready only after InitComport succeeds below.
  s.bComPort2Ready = false;
  s.iComPort2 = 0;
  s.iComPort2Mode = kPort2None;
  // These sensor modes fix four lanes and the table display, and leave the second port at none
  // whatever the boxes say.
  if (s.iSensorMode > kSensorContacts && s.iSensorMode < kSensorNoCarIds) {
    s.iLaneCount = 4;
    s.iDisplayType = 1;
  } else if (OptSpurAnzahl[0]->isChecked()) {
    s.iLaneCount = 2;
    // With two lanes the second port serves track power only; with three or four it serves the pit
    // contacts only.
    if (chkBahnStrom->isChecked()) {
      s.iComPort2Mode = kPort2PowerLines;
      s.iComPort2 = PortNumber(cmBComPort2->currentText());
    }
  } else if (OptSpurAnzahl[1]->isChecked() || OptSpurAnzahl[2]->isChecked()) {
    s.iLaneCount = OptSpurAnzahl[1]->isChecked() ? 4 : 3;
    if (chkBoxenStopp->isChecked()) {
      s.iComPort2Mode = kPort2PitContacts2;
      s.iComPort2 = PortNumber(cmBComPort2->currentText());
    }
  }
  // Overrides the display type taken from the box above: more than two lanes are shown as a table.
  if (s.iLaneCount > 2) {
    s.iDisplayType = 1;
    Screen().IntGridMorePlayer();
  }
  const QString failed = " : " + Msg(MSG_PORT_INIT_FAILED);
  if (s.iComPort2 > 0) {
    if (frmComPort().InitComport(s.iComPort2, s.iComPort2Mode)) {
      s.bComPort2Ready = true;
    } else {
      MsgBox(QString::number(s.iComPort2) + failed, vb::OKOnly);
      return false;
    }
  } else if (fraComport2->isEnabled()) {
    MsgBox(QString::number(0) + failed, vb::OKOnly);
  }
  // With pit stop hardware but no pit lane sensors, neither branch applies and the tick stays as
  // it was.
  if (s.bPitLaneSensors && s.tPitStop.bPitStopHardware)
    chkPITLANE->setChecked(true);
  else if (!s.tPitStop.bPitStopHardware)
    chkPITLANE->setChecked(false);
  // A tick left on the greyed box does not count.
  s.tPitStop.bPitEndBeforeLine = chkBS_SensorPOS->isChecked() && chkBS_SensorPOS->isEnabled();
  return true;
}
void WizardWindow::TalmekoBoxfestlegen() {
  const int16_t t = Live().iBoxType;
  // Qt refuses to uncheck the selected button of an exclusive group, so exclusiveness is lifted
  // while both are set. A type other than 2 or 4 leaves both empty, and cmd_Click then keeps the
  // type unchanged.
  OptBoxType[2]->setAutoExclusive(false);
  OptBoxType[4]->setAutoExclusive(false);
  OptBoxType[2]->setChecked(t == 2);
  OptBoxType[4]->setChecked(t == 4);
  OptBoxType[2]->setAutoExclusive(true);
  OptBoxType[4]->setAutoExclusive(true);
  OptBoxType[2]->setText("Talmeko Box");
  OptBoxType[4]->setText("Talmeko2X2 Box");
}

void WizardWindow::Hardwarefestlegen() {
  // Comes first: it may tick chkPro_X, whose handler clears chkSim and chkDRZ, and would undo the
  // ticks set below.
  ProXEinstellung();
  if (Live().iSimulation == 1) chkSim->setChecked(true);
  // The page shows the lap source in force: a "weiter" straight on keeps the unit, and a unit
  // ticked in an earlier run does not come back once another source was chosen.
  chkDRZ->setChecked(fromUnit_);
}

void WizardWindow::Bahnfestlegen() {
  auto& s = Live();
  // An earlier visit may have greyed the two-lane or the four-lane option.
  for (auto* o : OptSpurAnzahl) o->setEnabled(true);
  chkScreenTyp->setChecked(s.iDisplayType == 1);
  if (s.tPitStop.bPitStopHardware) chkBoxenStopp->setEnabled(true);
  // The tick shows what the page will save, not a tick left from an earlier visit.
  chkBoxenStopp->setChecked(s.tPitStop.bPitStopHardware);
  chkBS_SensorPOS->setChecked(s.tPitStop.bPitEndBeforeLine);
  // Set directly as well, since the handler of chkBoxenStopp runs only when its tick changes.
  chkBS_SensorPOS->setEnabled(chkBoxenStopp->isChecked());
  // Track power on the second port is mode 3 alone; the pit contacts' modes are no power.
  chkBahnStrom->setChecked(s.iComPort2Mode == kPort2PowerLines);
  if (s.iSensorMode == kSensorHoleCount) {
    OptSpurAnzahl[1]->setEnabled(true);
    OptSpurAnzahl[1]->setChecked(true);
    OptSpurAnzahl[0]->setEnabled(false);
    chkBahnStrom->setChecked(false);
    // Has to follow the ticks above: with pit stops ticked, selecting four lanes enables this
    // frame through the handlers. The port list stays unfilled, as this mode uses no second port.
    fraComport2->setEnabled(false);
    return;
  }
  int lanes = 0;  // the option shown: 2, 4 or 3 lanes
  // From the 2X2 box type upwards the saved lane count is shown, so 3 lanes select option 2. Other
  // types start on two lanes with the four-lane option greyed.
  if (s.iBoxType >= kBox2X2) {
    if (s.iLaneCount == 4)
      lanes = 1;
    else if (s.iLaneCount == 3)
      lanes = 2;
  } else {
    OptSpurAnzahl[1]->setEnabled(false);
  }
  // Its handler runs also when the option was selected already, so the boxes that go with
  // the lanes are enabled or greyed to match.
  {
    const QSignalBlocker block(OptSpurAnzahl[lanes]);
    OptSpurAnzahl[lanes]->setChecked(true);
  }
  OptSpurAnzahl_Click(lanes);
  // Emptied first so the list never holds a port twice.
  cmBComPort2->clear();
  // Offers two numbers beyond the highest known port and leaves out the lap port: with lMaxComPort
  // 4 and iComPort 3 the list is 1, 2, 4, 5, 6. The field is editable, so others can be typed.
  for (int i = 1; i <= s.lMaxComPort + 2; ++i)
    if (i != s.iComPort) cmBComPort2->addItem(QString::number(i));
  // The saved second port, or none: a port the list happens to start with is no choice.
  cmBComPort2->setEditText(s.iComPort2 > 0 ? QString::number(s.iComPort2) : QString());
  chkBahnStrom_Click();
}

void WizardWindow::OptSpurAnzahl_Click(int i) {
  chkScreenTyp->setEnabled(true);
  if (i == 0) {
    chkBoxenStopp->setEnabled(true);
    chkBoxenStopp->setChecked(Live().tPitStop.bPitStopHardware);
    chkBahnStrom->setEnabled(true);
  } else {
    // The handler of this box stores the table display in the settings at once.
    chkScreenTyp->setChecked(true);
    chkScreenTyp->setEnabled(false);
    chkBahnStrom->setChecked(false);
    chkBahnStrom->setEnabled(false);
  }
  // Called directly because setChecked signals only on a change, while the port frame also depends
  // on the lane option.
  chkBahnStrom_Click();
}

// The port frame is enabled for track power, or for pit stops with three or four lanes. Two lanes
// with pit stops but no track power leave it greyed.
void WizardWindow::chkBahnStrom_Click() {
  if (chkBahnStrom->isChecked()) {
    fraComport2->setEnabled(true);
  } else {
    fraComport2->setEnabled(false);
    if ((OptSpurAnzahl[1]->isChecked() || OptSpurAnzahl[2]->isChecked()) &&
        chkBoxenStopp->isChecked())
      fraComport2->setEnabled(true);
  }
}

// Takes effect at the tick, in the settings and in the settings file, without waiting for
// "weiter". With two lanes the port frame is left alone, since only track power needs it there.
void WizardWindow::chkBoxenStopp_Click() {
  auto& s = Live();
  const bool on = chkBoxenStopp->isChecked();
  s.tPitStop.bPitStopHardware = on;
  chkPITLANE->setEnabled(on);
  chkBS_SensorPOS->setEnabled(on);
  if (OptSpurAnzahl[1]->isChecked() || OptSpurAnzahl[2]->isChecked()) {
    if (on)
      fraComport2->setEnabled(
          !(chkPro_X->isChecked() && (OptPro_x[1]->isChecked() || OptPro_x[2]->isChecked())));
    else
      fraComport2->setEnabled(false);
  }
  IniWriteValue("BOXENSTOPP", "Hardware", on ? "True" : "False", s.sIniFile);
}

void WizardWindow::chkPro_X_Click() {
  frmComPort().chkPro_X = chkPro_X->isChecked();
  // Only a first value: ProXEinstellung below replaces the 5 by the mode of the selected option.
  Live().iSensorMode = chkPro_X->isChecked() ? 5 : 0;
  // Clears the tick but not iSimulation, which follows the user's clicks on the box and is taken
  // anew by cmd_Click on page 1.
  chkSim->setChecked(false);
  ChkKontakte->setChecked(false);
  chkDRZ->setChecked(false);
  ProXEinstellung();
}

// The option's index is itself the sensor mode. If chkPro_X was unticked, its handler sets the
// mode again, but ProXEinstellung takes it from the selected option.
void WizardWindow::OptPro_x_Click(int index) {
  Live().iSensorMode = static_cast<int16_t>(index);
  chkPro_X->setChecked(true);
}

void WizardWindow::ProXEinstellung() {
  auto& s = Live();
  chkPITLANE->hide();
  // Above contacts the selected option decides the mode. The pit lane box shows for hole counting
  // alone.
  if (s.iSensorMode > kSensorContacts) {
    if (OptPro_x[2]->isChecked()) {
      s.iSensorMode = kSensorHoleCount;
      chkPITLANE->show();
    } else if (OptPro_x[5]->isChecked()) {
      s.iSensorMode = kSensorNoCarIds;
      s.bPitLaneSensors = false;
    }
    // If the box was unticked, its handler calls this method once more; that inner call finds it
    // ticked, so nothing signals again and the nesting ends.
    chkPro_X->setChecked(true);
  }
  if (chkPro_X->isChecked()) {
    if (s.iSensorMode == kSensorContacts) s.iSensorMode = kSensorHoleCount;
    const int m = s.iSensorMode;
    // Only elements 1, 2 and 5 are ever filled, so a mode of 0, 3 or 4 meets a null pointer and is
    // skipped.
    if (m >= 0 && m < static_cast<int>(OptPro_x.size()) && OptPro_x[m]) {
      // An option already selected sends no signal, so its handler is called by hand; otherwise
      // setChecked runs it.
      if (OptPro_x[m]->isChecked())
        OptPro_x_Click(m);
      else
        OptPro_x[m]->setChecked(true);
    }
  } else {
    s.iSensorMode = kSensorContacts;
  }
  frmComPort().chkPro_X = chkPro_X->isChecked();
}
