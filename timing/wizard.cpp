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

namespace {
WizardHost gDefaultHost;
WizardHost* gHost = nullptr;
WizardProbes gProbes;
WizardWindow* gWizard = nullptr;

// Twips to pixels.
constexpr int T(int twips) { return twips / 15; }
constexpr int kW = 6180, kH = 3675;

// Small sketches of where the sensors sit: 1 the pit lane beside the track, 2 sensor 3 in the
// pit lane and 4 on the track, 3 both before the start/finish sensor.
QPixmap SensorSketch(int kind) {
  QPixmap pm(kind == 1 ? 108 : 158, kind == 1 ? 44 : 70);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = pm.width(), h = pm.height();
  p.setPen(QPen(Qt::darkGray, 3));
  p.drawLine(4, h / 3, w - 4, h / 3);  // the track
  p.setPen(QPen(Qt::gray, 2));
  p.drawLine(w / 5, h / 3, w * 2 / 5, h * 3 / 4);  // the pit lane
  p.drawLine(w * 2 / 5, h * 3 / 4, w * 3 / 5, h * 3 / 4);
  p.drawLine(w * 3 / 5, h * 3 / 4, w * 4 / 5, h / 3);
  if (kind == 1) return pm;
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
    sensor(w * 3 / 5 + 4, h / 3 - 2, "3");
    sensor(w * 4 / 5 - 6, h / 3 + 2, "4");
  }
  return pm;
}

int16_t PortNumber(const QString& s) {
  bool ok = false;
  const int n = s.trimmed().toInt(&ok);
  return ok ? static_cast<int16_t>(n) : 0;
}
}  // namespace

void SetWizardHost(WizardHost* host) { gHost = host; }
WizardHost& TheWizardHost() { return gHost ? *gHost : gDefaultHost; }
WizardProbes& Probes() { return gProbes; }

namespace {
// The box or circle as the style draws it, then the caption wrapped into the rest.
template <class Button>
void PaintWrapped(Button* b, QStyle::ControlElement control, QStyle::SubElement indicator,
                  void (Button::*init)(QStyleOptionButton*) const) {
  QStylePainter p(b);
  QStyleOptionButton opt;
  (b->*init)(&opt);
  const QString text = opt.text;
  opt.text.clear();
  p.drawControl(control, opt);
  const QRect box = b->style()->subElementRect(indicator, &opt, b);
  const QRect r = b->rect().adjusted(box.right() + 5, 0, 0, 0);
  b->style()->drawItemText(
      &p, r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
      opt.palette, b->isEnabled(), text, QPalette::WindowText);
}

// A button whose caption wraps.
class WrapButton final : public QPushButton {
 public:
  WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setProperty("wordWrap", true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString text = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    style()->drawItemText(&p, rect().adjusted(4, 4, -4, -4),
                          Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, opt.palette,
                          isEnabled(), text, QPalette::ButtonText);
  }
};
}  // namespace

void WrapCheckBox::paintEvent(QPaintEvent*) {
  PaintWrapped<QCheckBox>(this, QStyle::CE_CheckBox, QStyle::SE_CheckBoxIndicator,
                          &WrapCheckBox::initStyleOption);
}

void WrapRadioButton::paintEvent(QPaintEvent*) {
  PaintWrapped<QRadioButton>(this, QStyle::CE_RadioButton, QStyle::SE_RadioButtonIndicator,
                             &WrapRadioButton::initStyleOption);
}

void VbCheckBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onMouseDown) onMouseDown();
  WrapCheckBox::mousePressEvent(e);
}

WizardWindow::WizardWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("frmComPort");
  setWindowTitle("Comport");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFixedSize(T(kW), T(kH));

  lstComPort = new QListWidget(this);
  lstComPort->setGeometry(T(120), T(570), T(2445), T(2310));
  OKButton = new QPushButton("OK", this);
  OKButton->setGeometry(T(4620), T(540), T(1215), T(375));
  SuchenButton = new QPushButton("Suchen", this);
  SuchenButton->setGeometry(T(4620), T(990), T(1215), T(375));
  cmdCAM = new WrapButton("Erfassung mit Kamera", this);
  cmdCAM->setGeometry(T(4620), T(1440), T(1215), T(885));
  chkSim = new VbCheckBox(
      "Simulation (Kontakteauslösungen werden simuliert, nur zum Testen) oder mit Tasten von 1 bis "
      "4",
      this);
  chkSim->setGeometry(T(2610), T(2240), T(3255), T(950));
  ProBar = new QProgressBar(this);
  ProBar->setGeometry(T(60), T(kH - 420), T(kW - 120), T(300));
  ProBar->setTextVisible(false);
  chkTKUSB = new QCheckBox("TalmekoDOD4e4", this);
  chkTKUSB->hide();

  connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  connect(SuchenButton, &QPushButton::clicked, this, [] { SuchenButton_Click(); });
  connect(cmdCAM, &QPushButton::clicked, this, [this] { cmdCAM_Click(); });
  connect(lstComPort, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (item->checkState() == Qt::Checked) lstComPort_Click(lstComPort->row(item));
  });
  chkSim->onMouseDown = [this] {
    // Runs before the press changes the box; the state it is about to take decides, so
    // unticking never counts as simulation.
    auto& s = Live();
    const bool on = !chkSim->isChecked();
    s.iSimulation = on ? 1 : 0;
    if (on && s.tPitStop.bPitStopHardware) s.iSensorMode = kSensorNoCarIds;
    chkPro_X->setChecked(false);
    ChkKontakte->setChecked(false);
    // Start-up goes on once OK has saved the choice, not at the tick.
  };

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
  OptPro_x[5]->setChecked(true);
  fraPro_x->hide();
  chkDRZ = new VbCheckBox(
      "Control Unit 30352 oder D132/D124 Carrera Rundenzähler 30342 mit PC Anschluß\n"
      "(Anleitung: siehe Hilfe)",
      p1);
  chkDRZ->setGeometry(T(300), T(1200), T(5700), T(750));
  ChkKontakte->onMouseDown = [this] {
    if (ChkKontakte->isChecked()) Live().iSensorMode = kSensorContacts;
    chkPro_X->setChecked(false);
    chkSim->setChecked(false);
    chkDRZ->setChecked(false);
  };
  chkDRZ->onMouseDown = [this] {
    chkPro_X->setChecked(false);
    ChkKontakte->setChecked(false);
  };
  connect(chkPro_X, &QCheckBox::toggled, this, [this] { chkPro_X_Click(); });
  for (int i : {1, 2, 5})
    connect(OptPro_x[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) OptPro_x_Click(i);
    });

  // Page 2.
  auto* p2 = MakePage(2, "Spur-Festlegung", true);
  auto* fraSpur = new QGroupBox("Spuranzahl", p2);
  fraSpur->setGeometry(T(120), T(300), T(2300), T(1300));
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

  // Page 4.
  auto* p4 = MakePage(4, "Schnittstellen TEST", true);
  fraCom1Test = new QGroupBox("Comport 1", p4);
  fraCom1Test->setGeometry(T(120), T(300), T(5900), T(1000));
  fraCom2Test = new QGroupBox("Comport 2", p4);
  fraCom2Test->setGeometry(T(120), T(1400), T(5900), T(1000));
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
  connect(chkPITLANE, &QCheckBox::toggled, this, [](bool on) {
    auto& s = Live();
    if (on) {
      s.tPitStop.bPitStopHardware = true;
      s.bPitLaneSensors = true;
    } else {
      s.bPitLaneSensors = false;
    }
  });

  // Page 5: the USB box's mode.
  auto* p5 = MakePage(5, "Talmeko USB Konfiguration", false);
  const char* modes[4] = {"Digital 124/132/143 Modus",
                          "PRO-X Lochposition Modus (ein Loch im Leitkiel)",
                          "PRO-X Lochzählung Modus", "Lichtschranken oder Reedkontakt Modus"};
  for (int k = 0; k < 4; ++k) {
    OptTKUSB[k] = new QRadioButton(modes[k], p5);
    OptTKUSB[k]->setGeometry(T(300), T(450 + 420 * k), T(5600), T(330));
  }

  // Page 6: lanes, start lamps, track power, the button.
  auto* p6 = MakePage(6, "Talmeko USB ", false);
  fraSpurAnzahl = new QGroupBox("Anzahl Spuren bzw. Auto IDs", p6);
  fraSpurAnzahl->setGeometry(T(120), T(300), T(3000), T(700));
  cmbSpurAnzahl = new QComboBox(fraSpurAnzahl);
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
  optPL[2]->setChecked(true);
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

  SetPortListListener([] {
    if (gWizard) gWizard->RefreshPortList();
  });
}

WizardWindow::~WizardWindow() {
  // An abandoned window goes late: a newer one may hold the hooks by then.
  if (gWizard && gWizard != this) return;
  SetPortListListener(nullptr);
  auto& h = Hooks();
  h.Comport1TestAnzeige = nullptr;
  h.Comport2TestAnzeige = nullptr;
  h.ProXEinstellung = nullptr;
  h.IOTESTTK_USB = nullptr;
  h.SetlblTKUSBStatus = nullptr;
}

QGroupBox* WizardWindow::MakePage(int n, const QString& caption, bool back) {
  auto* f = new QGroupBox(caption, this);
  f->setAutoFillBackground(true);
  f->setGeometry(0, 0, T(kW), T(kH));
  cmd[n] = new QPushButton("&weiter", f);
  const int w = T(1215), h = T(375);
  cmd[n]->setGeometry(T(kW) - w - T(100), T(kH) - h - T(100), w, h);
  connect(cmd[n], &QPushButton::clicked, this, [this, n] { cmd_Click(n); });
  if (back) {
    cmdz[n] = new QPushButton("&zurück", f);
    cmdz[n]->setGeometry(T(kW) - w - T(200) - w, T(kH) - h - T(100), w, h);
    connect(cmdz[n], &QPushButton::clicked, this, [this, n] { cmdz_Click(n); });
  }
  f->hide();
  fra[n] = f;
  return f;
}

void WizardWindow::Form_Load() {
  auto& h = Hooks();
  h.Comport1TestAnzeige = [this](int16_t p, int16_t k) { Comport1TestAnzeige(p, k); };
  h.Comport2TestAnzeige = [this](int16_t p) { Comport2TestAnzeige(p); };
  h.ProXEinstellung = [this] { ProXEinstellung(); };
  h.IOTESTTK_USB = [this](int16_t n, int16_t k) { IOTESTTK_USB(n, k); };
  h.SetlblTKUSBStatus = [this](const QString& t, int32_t c) { SetlblTKUSBStatus(t, c); };
  FillPortList();
  RefreshPortList();
  chkBoxenStopp->setChecked(Live().tPitStop.bPitStopHardware);
  ProXEinstellung();
  frmComPort().InitLSZ(0);
  if (QScreen* sc = QGuiApplication::primaryScreen())
    move(sc->geometry().center() - rect().center());
}

void WizardWindow::RefreshPortList() {
  const auto& m = PortList();
  QSignalBlocker block(lstComPort);
  lstComPort->clear();
  for (int i = 0; i < m.items.size(); ++i) {
    auto* item = new QListWidgetItem(PortListText(i), lstComPort);
    item->setToolTip(item->text());  // the whole entry, also where its font had to shrink
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(i == m.selected ? Qt::Checked : Qt::Unchecked);
  }
  FitPortListFont();
  ProBar->setMaximum(std::max(1, m.progressMax));
  ProBar->setValue(std::min(m.progress, std::max(1, m.progressMax)));
  SetBusyButtons(okRunning_ || DetectionRunning());
}

void WizardWindow::FitPortListFont() {
  // Entries such as "COM 12 nicht vorhanden" are read whole in the room the list has, its
  // scroll bar included.
  const QRect room = lstComPort->contentsRect();
  lstComPort->setFont(FittedFont(font(), [this, room](const QFont& f) {
    lstComPort->setFont(f);
    const int rows = lstComPort->count();
    if (rows == 0) return true;
    int width = room.width();
    int height = 0;
    for (int r = 0; r < rows; ++r) height += lstComPort->sizeHintForRow(r);
    if (height > room.height())
      width -= lstComPort->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstComPort);
    return lstComPort->sizeHintForColumn(0) <= width;
  }));
}

void WizardWindow::SetBusyButtons(bool busy) {
  OKButton->setEnabled(!busy);
  SuchenButton->setEnabled(!busy);
  cmdCAM->setEnabled(!busy);
}

void WizardWindow::ShowPage(int n) {
  fra[n]->show();
  fra[n]->raise();
  shownPages.append(n);
}

void WizardWindow::BringToFront() {
  // A window system without stacking (offscreen) has nothing to raise.
  if (!isVisible() || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  raise();
  activateWindow();
}

bool WizardWindow::WaitPage(int n, bool withBack) {
  aPageDone[n] = false;
  if (withBack) aPageBack[n] = false;
  auto done = [&] { return aPageDone[n] || (withBack && aPageBack[n]); };
  waitingPage_ = n;
  BringToFront();
  if (onPageWait) onPageWait(n);
  while (!done() && !abandoned_) {
    QEventLoop loop;
    waitLoop_ = &loop;
    loop.exec();
    waitLoop_ = nullptr;
  }
  waitingPage_ = -1;
  return !abandoned_;
}

bool WizardWindow::event(QEvent* e) {
  // The rest of the program runs on while a page waits, and its windows may come forward
  // (the start-up timer's tick brings the main window up): the page comes back over them.
  if (e->type() == QEvent::WindowDeactivate && waitingPage_ >= 0)
    QTimer::singleShot(0, this, [this] { KeepPageInFront(); });
  return QWidget::event(e);
}

void WizardWindow::KeepPageInFront() {
  if (waitingPage_ < 0 || !isVisible()) return;
  // Another program's window, a message or an open menu keeps the front.
  const QWidget* active = QApplication::activeWindow();
  if (!active || active == this) return;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  BringToFront();
}

void WizardWindow::cmd_Click(int n) {
  auto& s = Live();
  switch (n) {
    case 0:
      if (OptBoxType[2]->isChecked())
        s.iBoxType = kBoxPassiveSerial;
      else if (OptBoxType[4]->isChecked())
        s.iBoxType = kBox2X2;
      break;
    case 1:
      s.iSimulation = 0;
      if (chkSim->isChecked())
        s.iSimulation = 1;
      else if (chkPro_X->isChecked())
        ProXEinstellung();
      break;
    case 2:
      if (!Page2Weiter()) return;
      break;
    case 5: UsbModeWeiter(Selected(OptTKUSB)); break;
    case 6:
      UsbConfigWeiter({cmbSpurAnzahl->currentText(), chkTKUSB_BOXSTOPP->isChecked(),
                       chkTKUSB_AMPEL->isChecked(), chkTKUSB_BAHNSTROM->isChecked(),
                       chkTKUSB_RCLONG->isChecked()});
      break;
    case 7: UsbSensorWeiter(Selected(optPL)); break;
    default: break;
  }
  fra[n]->hide();
  aPageDone[n] = true;
  if (waitLoop_) waitLoop_->quit();
}

void WizardWindow::cmdz_Click(int n) {
  aPageBack[n] = true;
  if (waitLoop_) waitLoop_->quit();
}

bool WizardWindow::Page2Weiter() {
  auto& s = Live();
  s.iDisplayType = chkScreenTyp->isChecked() ? 1 : 0;
  s.bComPort2Ready = false;
  s.iComPort2 = 0;
  s.iComPort2Mode = kPort2None;
  if (s.iSensorMode > kSensorContacts && s.iSensorMode < kSensorNoCarIds) {
    s.iLaneCount = 4;
    s.iDisplayType = 1;
  } else if (OptSpurAnzahl[0]->isChecked()) {
    s.iLaneCount = 2;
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
  if (s.bPitLaneSensors && s.tPitStop.bPitStopHardware)
    chkPITLANE->setChecked(true);
  else if (!s.tPitStop.bPitStopHardware)
    chkPITLANE->setChecked(false);
  s.tPitStop.bPitEndBeforeLine = chkBS_SensorPOS->isChecked() && chkBS_SensorPOS->isEnabled();
  return true;
}

void WizardWindow::OKButton_Click() {
  if (okRunning_) return;
  okRunning_ = true;
  abandoned_ = false;
  AwaitLateUsbHandshake(false);  // the user chooses the lap source now
  SetBusyButtons(true);
  struct Guard {
    WizardWindow* w;
    ~Guard() {
      w->okRunning_ = false;
      w->SetBusyButtons(DetectionRunning());
      if (!w->abandoned_) return;
      // A run cut off on a page leaves no flag that keeps events from the race.
      gUsbBox[1].bIOTest = false;
      if (ComPortFormLoaded()) {
        frmComPort().bWizardBusy = false;
        frmComPort().bInputTestActive = false;
      }
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
  } guard{this};
  shownPages.clear();
  auto& s = Live();
  auto& box = gUsbBox[1];
  auto& form = frmComPort();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents();
  auto normalCursor = [] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  };

  if (s.iComPort == -1) TheWizardHost().CamAuswertungAN_AUS(false);
  if (chkSim->isChecked()) {
    s.iLaneCount = 4;
    s.iDisplayType = 1;
    s.iSensorMode = kSensorContacts;
    s.iSimulation = 1;
    s.tPitStop.bPitStopHardware = false;
    s.tPitStop.bPitStopsActive = false;
    box.bConnected = false;
    s.bControlUnit = false;
    Completion();
    normalCursor();
    return;
  }
  s.iSimulation = 0;
  s.bControlUnit = false;
  const int16_t usbPort =
      Probes().FindUsbBoxPort ? Probes().FindUsbBoxPort("TALMEKO") : FindUsbBoxPort("TALMEKO");
  if (usbPort > 0) {
    s.iComPort = usbPort;
    lstComPort_Click(usbPort - 1);
    chkTKUSB->setChecked(true);
  } else {
    if (PortList().selected >= 0) s.iComPort = static_cast<int16_t>(PortList().selected + 1);
    s.iBoxType = kBoxOther;
    s.bStartingUp = true;
    TheWizardHost().RestartStartupTimer(6000);
    box.bConnected = false;
  }
  TheWizardHost().PortSettingChanged();

  const int entry = s.iComPort - 1;
  const QString entryText =
      entry >= 0 && entry < PortList().items.size() ? PortList().items[entry] : QString();
  QString result;
  if (entryText.contains("Talmeko Box")) {
    result = "Talmeko Box";
  } else {
    if (chkTKUSB->isChecked()) {
      result = gBoxName;
      if (!box.bAlive) {
        OpenUsbBoxPort(0);
        SetUsbBoxMode(0);
      }
    } else {
      result = Probes().TalmekoBoxDetect ? Probes().TalmekoBoxDetect(s.iComPort)
                                         : TalmekoBoxDetect(s.iComPort);
    }
    bool skipBoxPage = false;
    if (result == "vorhanden") {
      skipBoxPage = true;
    } else if (result == gBoxName) {
      box.bConnected = true;
      normalCursor();
      UsbPages(true);
      return;
    } else if (result == "VEROZEZ") {
      box.bConnected = true;
      box.iHardwareKind = kUsbMicroBox;
      s.iBoxType = kBoxOther;
      normalCursor();
      UsbPages(false);
      return;
    } else if (!gControlUnit[1].aDeviceNames[0].isEmpty() &&
               result == gControlUnit[1].aDeviceNames[0]) {
      chkDRZ->setChecked(true);
      s.bControlUnit = true;
      s.iSensorMode = kSensorContacts;
      s.iLaneCount = 8;
      s.tPitStop.bPitStopHardware = true;
      s.tPitStop.bTopSpeed = false;
      s.tPitStop.bTyreChange = false;
      s.iDisplayType = 1;
      Completion();
      normalCursor();
      return;
    } else if (result == "nicht vorhanden" || result == "verwendet") {
      result.clear();
    }
    if (skipBoxPage) result.clear();
  }
  if (!result.isEmpty()) {
    form.bWizardBusy = true;
    normalCursor();
    TalmekoBoxfestlegen();
    ShowPage(0);
    if (!WaitPage(0, false)) return;
    form.bWizardBusy = false;
  }

  // Port set-up and the hardware pages.
  TheWizardHost().MainTitel();
  if (!form.TalmekoBoxComportFestlegen(s.iComPort).isEmpty()) {
    normalCursor();
    if (cancel_) cancel_->saved = true;
    form.OptionenSpeichern();
    TheWizardHost().PortSettingChanged();
    return;
  }
  form.bWizardBusy = true;
  normalCursor();
  Hardwarefestlegen();
  for (;;) {
    ShowPage(1);
    BringToFront();
    s.bControlUnit = false;
    if (!WaitPage(1, false)) return;
    box.bConnected = false;
    box.iHardwareKind = kUsbHardwareUnknown;
    if (chkDRZ->isChecked()) {
      s.bControlUnit = true;
      s.iSensorMode = kSensorContacts;
      s.iLaneCount = 8;
      s.tPitStop.bPitStopHardware = false;
      s.tPitStop.bTopSpeed = false;
      s.tPitStop.bTyreChange = false;
      s.iDisplayType = 1;
      Completion();
      return;
    }
    s.iLaneCount = 4;
    s.tPitStop.bPitStopHardware = false;
    form.bWizardBusy = true;
    bool backToPage1 = false;
    for (;;) {
      Bahnfestlegen();
      ShowPage(2);
      if (!WaitPage(2, true)) return;
      if (aPageBack[2] && !aPageDone[2]) {
        fra[2]->hide();
        backToPage1 = true;
        break;
      }
      form.bWizardBusy = false;
      form.bInputTestActive = true;
      ShowPage(4);
      ComportTestFestlegen();
      if (!WaitPage(4, true)) return;
      if (aPageBack[4] && !aPageDone[4]) {
        fra[4]->hide();
        // Laps must not keep going to a page that is no longer shown.
        form.bInputTestActive = false;
        continue;
      }
      form.bWizardBusy = false;
      form.bInputTestActive = false;
      Completion();
      return;
    }
    if (backToPage1) continue;
  }
}

void WizardWindow::Completion() {
  cancel_.reset();
  auto& s = Live();
  auto& form = frmComPort();
  gUsbBox[1].bIOTest = false;
  form.bInputTestActive = false;
  form.OptionenSpeichern();
  Screen().SetStatusBar();
  if (s.iDisplayType == 1)
    Screen().IntGridMorePlayer();
  else
    TheWizardHost().HideFraMore();
  RaceRecords().LoadPointsTable();
  if (s.bControlUnit) TheWizardHost().OpenControlUnitPort(s.iComPort);
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  hide();
  form.bVisible = false;
  TheWizardHost().PortSettingChanged();
}

void WizardWindow::cmdCAM_Click() {
  if (okRunning_) return;
  cancel_.reset();
  auto& s = Live();
  s.iComPort = -1;
  s.iLaneCount = 2;
  s.iSensorMode = kSensorContacts;
  s.iSimulation = 0;
  s.tPitStop.bPitStopHardware = false;
  s.tPitStop.bPitStopsActive = false;
  s.iBoxType = kBoxOther;
  frmComPort().bWizardBusy = false;
  hide();
  frmComPort().bVisible = false;
  TheWizardHost().MainTitel();
  frmComPort().OptionenSpeichern();
  Screen().SetStatusBar();
  if (s.iDisplayType == 1)
    Screen().IntGridMorePlayer();
  else
    TheWizardHost().HideFraMore();
  RaceRecords().LoadPointsTable();
  TheWizardHost().ShowCameraWindow();
  TheWizardHost().PortSettingChanged();
}

void WizardWindow::TalmekoBoxfestlegen() {
  const int16_t t = Live().iBoxType;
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
  ProXEinstellung();
  if (Live().iSimulation == 1) chkSim->setChecked(true);
}

void WizardWindow::Bahnfestlegen() {
  auto& s = Live();
  for (auto* o : OptSpurAnzahl) o->setEnabled(true);
  if (s.iBoxType >= kBox2X2) {
    if (s.iLaneCount == 4)
      OptSpurAnzahl[1]->setChecked(true);
    else if (s.iLaneCount == 3)
      OptSpurAnzahl[2]->setChecked(true);
  } else {
    OptSpurAnzahl[1]->setEnabled(false);
    OptSpurAnzahl[0]->setChecked(true);
  }
  chkScreenTyp->setChecked(s.iDisplayType == 1);
  if (s.tPitStop.bPitStopHardware) {
    chkBoxenStopp->setEnabled(true);
    chkBoxenStopp->setChecked(true);
  }
  if (s.iComPort2Mode > kPort2None) chkBahnStrom->setChecked(true);
  if (s.iSensorMode == kSensorHoleCount) {
    OptSpurAnzahl[1]->setEnabled(true);
    OptSpurAnzahl[1]->setChecked(true);
    OptSpurAnzahl[0]->setEnabled(false);
    chkBahnStrom->setChecked(false);
    fraComport2->setEnabled(false);
    return;
  }
  // Emptied first so the list never holds a port twice.
  cmBComPort2->clear();
  for (int i = 1; i <= s.lMaxComPort + 2; ++i)
    if (i != s.iComPort) cmBComPort2->addItem(QString::number(i));
  if (s.iComPort2Mode < kPort2PitContacts1) {
    fraComport2->setEnabled(false);
  } else {
    cmBComPort2->setEditText(QString::number(s.iComPort2));
    fraComport2->setEnabled(true);
  }
}

void WizardWindow::OptSpurAnzahl_Click(int i) {
  chkScreenTyp->setEnabled(true);
  if (i == 0) {
    chkBoxenStopp->setEnabled(true);
    chkBoxenStopp->setChecked(Live().tPitStop.bPitStopHardware);
    chkBahnStrom->setEnabled(true);
  } else {
    chkScreenTyp->setChecked(true);
    chkScreenTyp->setEnabled(false);
    chkBahnStrom->setChecked(false);
    chkBahnStrom->setEnabled(false);
  }
  chkBahnStrom_Click();
}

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
  Live().iSensorMode = chkPro_X->isChecked() ? 5 : 0;
  chkSim->setChecked(false);
  ChkKontakte->setChecked(false);
  chkDRZ->setChecked(false);
  ProXEinstellung();
}

void WizardWindow::OptPro_x_Click(int index) {
  Live().iSensorMode = static_cast<int16_t>(index);
  chkPro_X->setChecked(true);
}

void WizardWindow::ProXEinstellung() {
  auto& s = Live();
  chkPITLANE->hide();
  if (s.iSensorMode > kSensorContacts) {
    if (OptPro_x[2]->isChecked()) {
      s.iSensorMode = kSensorHoleCount;
      chkPITLANE->show();
    } else if (OptPro_x[5]->isChecked()) {
      s.iSensorMode = kSensorNoCarIds;
      s.bPitLaneSensors = false;
    }
    chkPro_X->setChecked(true);
  }
  if (chkPro_X->isChecked()) {
    if (s.iSensorMode == kSensorContacts) s.iSensorMode = kSensorHoleCount;
    const int m = s.iSensorMode;
    if (m >= 0 && m < static_cast<int>(OptPro_x.size()) && OptPro_x[m]) {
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

// The USB box's pages.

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
  if (UsbSensorPageNeeded(chkTKUSB_BOXSTOPP->isChecked(), chkTKUSB_PITLANE->isChecked())) {
    ShowPage(7);
    TKUSB_PL();
    if (!WaitPage(7, false)) return;
  }
  ShowPage(8);
  box.bIOTest = true;
  TKUSB_Init_IO_Test();
  ShowInitButtonWhenDisconnected();
  if (!WaitPage(8, false)) return;
  Completion();
}

int WizardWindow::Selected(const std::array<QRadioButton*, 4>& options) {
  for (int k = 0; k < 4; ++k)
    if (options[k]->isChecked()) return k;
  return -1;
}

namespace {
// An option button deselected without selecting another.
void Deselect(QRadioButton* o) {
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
    chkTKUSB_RCLONG->setChecked(false);
    fra[6]->setTitle(box.sTypeName);
  } else {
    chkTKUSB_RCLONG->show();
    fra[6]->setTitle(QStringLiteral("Talmeko USB "));
  }
  cmbSpurAnzahl->setEditText(QString::number(Live().iLaneCount));
  Live().iDisplayType = 1;
  const UsbConfigTicks t = UsbConfigTicksFromSettings();
  if (t.boxStopp) chkTKUSB_BOXSTOPP->setChecked(true);
  if (t.ampel) chkTKUSB_AMPEL->setChecked(true);
  if (t.bahnStrom) chkTKUSB_BAHNSTROM->setChecked(true);
  if (t.pitLane) chkTKUSB_PITLANE->setChecked(true);
}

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
  for (auto* o : optPL) o->hide();
  for (int k : {2, 3}) PicSensor[k]->hide();
  const UsbSensorLayout l =
      UsbSensorPageOpen(chkTKUSB_PITLANE->isChecked(), chkTKUSB_BOXSTOPP->isChecked());
  if (l.tickBoxStopp) chkTKUSB_BOXSTOPP->setChecked(true);
  for (int k = 0; k < 4; ++k) optPL[k]->setVisible(l.shown[k]);
  if (l.selected >= 0) optPL[l.selected]->setChecked(true);
  if (l.picture >= 0) PicSensor[l.picture]->show();
}

void WizardWindow::TKUSB_Init_IO_Test() {
  if (IsMicroBox()) {
    fraTKUSBStatus->hide();
    fra[8]->setTitle(gUsbBox[1].sTypeName);
    return;
  }
  fraTKUSBStatus->show();
  fra[8]->setTitle(QStringLiteral("TalmekoUSB I/O Test"));
  SetlblTKUSBStatus(kUsbStatusWaking, 0);
  PingUsbBox(0);
  SendUsbInit();
}

void WizardWindow::ShowInitButtonWhenDisconnected() {
  if (!gUsbBox[1].bConnected) cmdTKUSB_INIT->show();
}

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
  pal.setColor(QPalette::WindowText,
               QColor(vColor & 0xFF, (vColor >> 8) & 0xFF, (vColor >> 16) & 0xFF));
  lblTKUSBStatus->setPalette(pal);
  lblTKUSBStatus->setText(sText);
  ShowInitButtonWhenDisconnected();
}

void WizardWindow::chkOutPutDOD4e4_Click() {
  const bool on = chkOutPutDOD4e4->isChecked();
  chkOutPutDOD4e4->setText(UsbOutputsCaption(on));
  SetUsbOutput(0, on);
}

void WizardWindow::cmdTKUSB_INIT_Click() {
  SetlblTKUSBStatus(kUsbReinitRunning, 0);
  if (ReinitialiseUsbBox()) {
    cmdTKUSB_INIT->hide();
  } else {
    SetlblTKUSBStatus(kUsbReinitFailed, 255);
    cmdTKUSB_INIT->show();
  }
}

// Input test page.

bool WizardWindow::Lit(const QPushButton* b) { return b->property("lit").toBool(); }

void WizardWindow::SetLamp(QPushButton* b, bool lit) {
  b->setProperty("lit", lit);
  b->setStyleSheet(lit ? "QPushButton { background: #FFD000; font-weight: bold; }"
                       : "QPushButton { background: #606060; color: #C0C0C0; }");
}

void WizardWindow::ComportTestFestlegen() {
  auto& s = Live();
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
  if (Live().iSensorMode == kSensorHoleCount) {
    Comport1TestAnzeige(iPuls, 0);
    return;
  }
  for (auto* b : cmdC2Test) {
    SetLamp(b, false);
    b->setEnabled(false);
  }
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
  const bool set = index == 0 ? port.DTREnable() : port.RTSEnable();
  if (index == 0)
    port.setDTREnable(!set);
  else
    port.setRTSEnable(!set);
  if (!set) SetLamp(cmdC2Test[index], true);
}

WizardWindow& WizardForm() {
  if (!gWizard) {
    gWizard = new WizardWindow;
    gWizard->Form_Load();
  }
  return *gWizard;
}
WizardWindow* WizardIfMade() { return gWizard; }
void DeleteWizard() {
  WizardWindow* w = std::exchange(gWizard, nullptr);
  if (!w) return;
  if (!w->Abandon()) delete w;
}

void WizardWindow::closeEvent(QCloseEvent* e) {
  // The window stays loaded for the whole run: a close leaves the first screen where that is
  // offered, and otherwise does nothing. Only the program's end closes it; a run waiting on a
  // page ends with it.
  if (!Live().bClosing) {
    Cancel();
    e->ignore();
    return;
  }
  if (okRunning_) {
    abandoned_ = true;
    if (waitLoop_) waitLoop_->quit();
  }
  frmComPort().bVisible = false;
  e->accept();
}

void WizardWindow::showEvent(QShowEvent* e) {
  // The first screen shows the lap input in force: the simulation box follows the setting,
  // which the settings file, an earlier run or the camera button may have changed.
  if (!okRunning_) chkSim->setChecked(Live().iSimulation == 1);
  QWidget::showEvent(e);
}

void WizardWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && Cancel()) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void WizardWindow::OfferCancel(std::function<void()> onCancel) {
  cancel_.reset();
  if (okRunning_) return;  // a run already on its pages goes on through them
  const auto& s = Live();
  FirstScreen was;
  was.iSimulation = s.iSimulation;
  was.iSensorMode = s.iSensorMode;
  was.iComPort = s.iComPort;
  was.iBoxType = s.iBoxType;
  was.bPitLaneSensors = s.bPitLaneSensors;
  was.bControlUnit = s.bControlUnit;
  was.bBoxConnected = gUsbBox[1].bConnected;
  was.selectedPort = PortList().selected;
  was.sim = chkSim->isChecked();
  was.proX = chkPro_X->isChecked();
  was.contacts = ChkKontakte->isChecked();
  was.drz = chkDRZ->isChecked();
  was.proXOption = OptPro_x[2]->isChecked() ? 2 : 5;
  was.onCancel = std::move(onCancel);
  cancel_ = std::move(was);
}

bool WizardWindow::Cancel() {
  if (!cancel_ || okRunning_) return false;
  FirstScreen was = std::move(*cancel_);
  cancel_.reset();
  {
    // The boxes' own handlers would set the settings anew: the values are put back below.
    const QSignalBlocker b1(chkPro_X), b2(OptPro_x[2]), b3(OptPro_x[5]);
    chkSim->setChecked(was.sim);
    chkPro_X->setChecked(was.proX);
    ChkKontakte->setChecked(was.contacts);
    chkDRZ->setChecked(was.drz);
    OptPro_x[was.proXOption]->setChecked(true);
  }
  auto& s = Live();
  s.iSimulation = was.iSimulation;
  s.iSensorMode = was.iSensorMode;
  s.iComPort = was.iComPort;
  s.iBoxType = was.iBoxType;
  s.bPitLaneSensors = was.bPitLaneSensors;
  s.bControlUnit = was.bControlUnit;
  gUsbBox[1].bConnected = was.bBoxConnected;
  frmComPort().chkPro_X = was.proX;
  if (was.selectedPort < PortList().items.size()) {
    PortList().selected = was.selectedPort;
    RefreshPortList();
  }
  hide();
  frmComPort().bVisible = false;
  // An OK on a missing port saved its 0 and closed a control unit's link: the file gets the
  // settings in force again, and the unit its link.
  if (was.saved) {
    frmComPort().OptionenSpeichern();
    Screen().SetStatusBar();
    if (was.bControlUnit) TheWizardHost().OpenControlUnitPort(was.iComPort);
  }
  if (was.onCancel) was.onCancel();
  return true;
}

bool WizardWindow::Abandon() {
  if (!okRunning_) return false;
  // A run waits on a page further up the stack: it ends there, and the window goes after it.
  abandoned_ = true;
  hide();
  if (waitLoop_) waitLoop_->quit();
  deleteLater();
  return true;
}
