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

#include "core/debuglines.h"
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
#include "ui/oneclick.h"
#include "timing/wizardlayout.h"


// The wizard's shared frame: the window and its first screen, the pages' frame and buttons,
// the waits on a page, the leaving. The pages' own controls and procedures live beside it:
// wizardports.cpp (the port list, search and OK), wizardhardware.cpp (pages 0 to 2: box,
// hardware, lanes), wizardinputtest.cpp (page 4: the input test), wizardusb.cpp (pages 5 to 8:
// the USB box).

using wizardlayout::kH;
using wizardlayout::kW;
using wizardlayout::T;

namespace {
WizardHost gDefaultHost;
WizardHost* gHost = nullptr;
WizardProbes gProbes;
WizardWindow* gWizard = nullptr;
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

bool WrapCheckBox::hitButton(const QPoint& pos) const {
  // The caption wraps over several lines: all of it, as drawn, takes the click.
  return rect().contains(pos);
}

bool WrapRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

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
  // The setting follows the tick the box really took: a press that does not change the box
  // (released beside it, or a second press of a double click) changes nothing either.
  connect(chkSim, &QCheckBox::clicked, this, [this](bool on) {
    auto& s = Live();
    s.iSimulation = on ? 1 : 0;
    if (on && s.tPitStop.bPitStopHardware) s.iSensorMode = kSensorNoCarIds;
    chkPro_X->setChecked(false);
    ChkKontakte->setChecked(false);
    // Start-up goes on once OK has saved the choice, not at the tick.
  });

  oneClick_ = new OneClickGuard(this);
  BuildHardwarePages();
  BuildInputTestPage();
  BuildUsbPages();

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

void WizardWindow::ShowPage(int n) {
  fra[n]->show();
  fra[n]->raise();
  oneClick_->Arm();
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
  // The whole-program tests follow the pages by these.
  StampLine(QStringLiteral("page ") + QString::number(n), CurrentTimeBackend().now());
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
  if (!okRunning_) {
    chkSim->setChecked(Live().iSimulation == 1);
    lapSourceSet_ = Live().iComPort != 0 || Live().iSimulation == 1;
    frmComPort().NoteSourceInForce();
  }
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
  // An OK on a missing port closed a control unit's link: the unit gets it back, and the file
  // the settings in force.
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