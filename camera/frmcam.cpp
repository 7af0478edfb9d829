#include "camera/frmcam.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "camera/camrecords.h"
#include "camera/camsettings.h"
#include "camera/formatdialog.h"
#include "camera/preview.h"
#include "core/basic.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/twips.h"

namespace {

FrmCam* gWindow = nullptr;

constexpr int kHeight = TwipsToPixels(9000);
constexpr int kWidth = TwipsToPixels(6825);
constexpr int kDebugWidth = TwipsToPixels(11940);

QPixmap LampPicture(bool lit) {
  QPixmap pm(28, 28);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(11, 11, 14);
  g.setColorAt(0, lit ? QColor(255, 255, 160) : QColor(110, 110, 110));
  g.setColorAt(1, lit ? QColor(40, 200, 40) : QColor(30, 30, 30));
  p.setBrush(g);
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(1, 1, 26, 26);
  return pm;
}

QIcon CameraIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 40, 40));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(2, 9, 28, 19, 4, 4);
  p.drawRect(10, 5, 10, 6);
  p.setBrush(QColor(90, 160, 230));
  p.drawEllipse(10, 12, 13, 13);
  return QIcon(pm);
}

const QString kNoCamera = QStringLiteral(
    "Keine Kamera gefunden.\nBitte eine Kamera anschließen und das Programm neu starten.");
const QString kNoPicture = QStringLiteral("Kein Bild von der Kamera.");

}  // namespace

FrmCam::FrmCam(FrameSource& source, CameraEvents& events, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      source_(source),
      events_(events),
      lampDark_(LampPicture(false)),
      lampLit_(LampPicture(true)) {
  build();
  load();
}

FrmCam::~FrmCam() {
  if (gWindow == this) gWindow = nullptr;
}

void FrmCam::build() {
  setObjectName(QStringLiteral("frmCam"));
  setWindowTitle(QStringLiteral("Talmeko CAM PLUGIN"));
  setWindowIcon(CameraIcon());

  fraCam_ = new QGroupBox(QStringLiteral("Kamera"), this);
  fraCam_->setGeometry(TwipsToPixels(90), TwipsToPixels(300), TwipsToPixels(6585),
                       TwipsToPixels(8655));
  auto* label2 = new QLabel(QStringLiteral("Kameraquelle:"), fraCam_);
  label2->setGeometry(12, 22, 100, 20);
  combo1_ = new QComboBox(fraCam_);
  combo1_->setGeometry(110, 20, 310, 24);
  preview_ = new CameraPreview(fraCam_);
  preview_->setGeometry(12, 54, TwipsToPixels(4815), TwipsToPixels(3705));
  for (int i = 1; i <= 2; ++i) {
    lamps_[i] = new QPushButton(QString::number(i), fraCam_);
    lamps_[i]->setGeometry(12 + (i - 1) * 161, 306, 160, 40);
    lamps_[i]->setIconSize(QSize(28, 28));
    lamps_[i]->setEnabled(false);
    connect(lamps_[i], &QPushButton::clicked, this, [this, i] { cmdC1Test_Click(i); });
    panel_.aLamps[i].sCaption = QString::number(i);
  }
  auto* label1 = new QLabel(QStringLiteral("hoch <- Empfindlichkeit -> niedrig"), fraCam_);
  label1->setGeometry(12, 356, 420, 18);
  label1->setAlignment(Qt::AlignCenter);
  sensitivity_ = new QSlider(Qt::Horizontal, fraCam_);
  sensitivity_->setGeometry(12, 376, 412, 24);
  sensitivity_->setRange(0, 100);
  sensitivity_->setTickPosition(QSlider::TicksBelow);
  sensitivity_->setTickInterval(10);
  connect(sensitivity_, &QSlider::valueChanged, this,
          [](int value) { gCamThresholdPercent = value; });
  chkEinstellungen_ = new QCheckBox(QStringLiteral("Einstellungen testen"), fraCam_);
  chkEinstellungen_->setGeometry(12, 410, 300, 28);
  QFont big = chkEinstellungen_->font();
  big.setPointSizeF(13.5);
  chkEinstellungen_->setFont(big);
  chkEinstellungen_->setStyleSheet(QStringLiteral("color: red"));
  connect(chkEinstellungen_, &QCheckBox::clicked, this, [this] { chkEinstellungen_Click(); });
  auto* label4 = new QLabel(
      QStringLiteral(
          "Tipp: auf guten Kontrast achten , schwarze Schiene - helles Auto              "
          "und gute Beleuchtung."),
      fraCam_);
  label4->setGeometry(12, 444, 412, 44);
  label4->setWordWrap(true);
  label4->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
  auto* frame2 = new QGroupBox(fraCam_);
  frame2->setGeometry(12, 496, 412, 70);
  cmdF_[0] = new QPushButton(QStringLiteral("Konfiguration"), frame2);
  cmdF_[0]->setGeometry(12, 16, 180, 40);
  cmdF_[1] = new QPushButton(QStringLiteral("OK"), frame2);
  cmdF_[1]->setGeometry(220, 16, 180, 40);
  cmdF_[1]->setDefault(true);
  for (int i = 0; i < 2; ++i)
    connect(cmdF_[i], &QPushButton::clicked, this, [this, i] { CmdF_Click(i); });
  connect(combo1_, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });

  // The test and teach panel, beyond the normal width.
  fraOpt_ = new QGroupBox(this);
  fraOpt_->setGeometry(TwipsToPixels(7080), TwipsToPixels(30), TwipsToPixels(4725),
                       TwipsToPixels(4965));
  chkNoVideo_ = new QCheckBox(QStringLiteral("Keine Anzeige"), fraOpt_);
  chkNoVideo_->setGeometry(10, 20, 150, 20);
  chkOhneRgb_ = new QCheckBox(QStringLiteral("OHNE RGB CHECK"), fraOpt_);
  chkOhneRgb_->setGeometry(10, 40, 150, 20);
  chkTeach_ = new QCheckBox(QStringLiteral("TEACHIN"), fraOpt_);
  chkTeach_->setGeometry(10, 60, 150, 20);
  connect(chkTeach_, &QCheckBox::clicked, this, [this] { chkTeach_Click(); });
  chkTimer_ = new QCheckBox(QStringLiteral("Timer an"), fraOpt_);
  chkTimer_->setGeometry(10, 80, 150, 20);
  command1_ = new QPushButton(QStringLiteral("Command1"), fraOpt_);
  command1_->setGeometry(170, 18, 100, 24);
  connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  cmdclr_ = new QPushButton(QStringLiteral("liste"), fraOpt_);
  cmdclr_->setGeometry(170, 46, 100, 24);
  connect(cmdclr_, &QPushButton::clicked, this, [this] { cmdclr_Click(); });
  command3_ = new QPushButton(QStringLiteral("Command3"), fraOpt_);
  command3_->setGeometry(170, 76, 100, 20);
  connect(command3_, &QPushButton::clicked, this, [this] { Command3_Click(); });
  lst_ = new QListWidget(fraOpt_);
  lst_->setGeometry(10, 104, 265, 112);
  for (int i = 0; i < 7; ++i) {
    sliders_[i] = new QSlider(i == 6 ? Qt::Vertical : Qt::Horizontal, fraOpt_);
    if (i == 6)
      sliders_[i]->setGeometry(284, 18, 22, 198);
    else
      sliders_[i]->setGeometry(10, 222 + i * 18, 296, 16);
    // Only a user's action counts, never a value the program sets.
    connect(sliders_[i], &QSlider::actionTriggered, this, [this, i] { Slider_Click(i); });
  }
  // The preview experiment: its button over the panel's top edge and its picture box below
  // the panel, cut to the window's bottom edge.
  command2_ = new QPushButton(QStringLiteral("Command2"), this);
  command2_->setObjectName(QStringLiteral("Command2"));
  command2_->setGeometry(TwipsToPixels(8340), TwipsToPixels(30), 90, 20);
  connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
  pic_ = new CapturePicture(this);
  pic_->setObjectName(QStringLiteral("Pic"));
  const int picTop = TwipsToPixels(5910);
  pic_->setGeometry(TwipsToPixels(7050), picTop, TwipsToPixels(4245),
                    std::min(TwipsToPixels(3555), kHeight - picTop - 6));
  sliders_[5]->setRange(0, 100);
  sliders_[6]->setRange(0, 100);
  sliders_[6]->setInvertedAppearance(true);

  timer2_.setEnabled(false);
  timer2_.setInterval(10);
  timer2_.setOnTimer([this] { Timer2_Timer(); });
  timer1_.setEnabled(false);
  timer1_.setInterval(8);
  timer1_.setOnTimer([this] { Command1_Click(); });
  previewTimer_.setEnabled(false);
  previewTimer_.setInterval(40);
  previewTimer_.setOnTimer([this] { refreshPreview(); });
}

void FrmCam::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const Qt::WindowStates refused = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  // The window asks for no minimise and maximise buttons; a window manager that shows them
  // anyway gets the window back as it was (minimised, it would be lost without a task bar).
  if (windowState() & refused)
    QMetaObject::invokeMethod(
        this, [this, refused] { setWindowState(windowState() & ~refused); }, Qt::QueuedConnection);
}

void FrmCam::keyPressEvent(QKeyEvent* event) {
  // A plain window has no default button of its own: Enter that no control took presses
  // the focused button, else "OK".
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused && focused->isEnabled() ? focused : cmdF_[1])->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FrmCam::load() {
  move(0, 0);
  setFixedSize(Live().bDebug ? kDebugWidth : kWidth, kHeight);
  const CamSettings settings = LoadCamSettings();
  gCamThresholdPercent = settings.dThreshold;
  const QStringList names = source_.DeviceNames();
  int device = 0;
  bool found = false;
  for (int i = 0; i < names.size(); ++i) {
    combo1_->addItem(names[i]);
    if (names[i] == settings.sVideoInput) {
      device = i;
      found = true;
    }
  }
  combo1_->setCurrentIndex(found ? device : -1);
  KameraBildInit(device);
  render();
}

void FrmCam::KameraBildInit(int iKameraNr) {
  InitCameraTables();
  sensitivity_->setValue(static_cast<int>(basic::RoundHalfEven(gCamThresholdPercent)));
  gCamThresholdPercent = sensitivity_->value();

  source_.Disconnect();
  const bool connected = source_.ConnectDevice(iKameraNr);
  buffer_.clear();
  bufferKey_ = 0;
  preview_->setFrame(QImage());
  preview_->setNotice(connected ? kNoPicture : kNoCamera);

  const CameraRecord& cam = gCamera[1];
  const QSize wanted(cam.lWidth, cam.lHeight);
  RequestFrameSize(source_, wanted);
  const QSize delivered = source_.DeliveredSize();
  if (delivered != wanted) MsgBox(ResolutionWarning(wanted), vb::Critical);
  RequestFrameSize(source_, wanted);
  if (Live().bDebug) MsgBox(FormatReport(wanted, delivered), vb::OKOnly);

  const int ranges[5] = {cam.lWidth, cam.lHeight, cam.lWidth, cam.lHeight, 100};
  const int values[5] = {0, 230, 140, cam.lHeight, 10};
  for (int i = 0; i < 5; ++i) {
    sliders_[i]->setRange(0, ranges[i]);
    sliders_[i]->setValue(values[i]);
  }
}

void FrmCam::CamAuswertungAN_AUS(bool bAN) {
  chkNoVideo_->setChecked(true);
  if (!bAN) {
    timer2_.setEnabled(false);
    return;
  }
  evaluate();
  cmdC1Test_Click(1);
  cmdC1Test_Click(2);
  timer2_.setInterval(10);
  timer2_.setEnabled(true);
}

void FrmCam::CmdF_Click(int Index) {
  if (Index == 0) {
    ShowCaptureFormatDialog(source_, this);
    return;
  }
  const int selected = combo1_->currentIndex();
  SaveCamSettings(selected >= 0 ? combo1_->itemText(selected) : QString(), gCamThresholdPercent);
  CamAuswertungAN_AUS(true);
  hide();
}

void FrmCam::cmdC1Test_Click(int Index) {
  ResetLamp(panel_, Index);
  render();
}

void FrmCam::Combo1_Click() { KameraBildInit(combo1_->currentIndex()); }

void FrmCam::chkEinstellungen_Click() { CamAuswertungAN_AUS(chkEinstellungen_->isChecked()); }

void FrmCam::Timer2_Timer() { evaluate(); }

void FrmCam::Command1_Click() {
  if (!chkTimer_->isChecked()) {
    panel_.display = QImage();
    update(0, 0, width(), 12);
  }
  evaluate();
  timer1_.setEnabled(chkTimer_->isChecked());
}

void FrmCam::Command2_Click() {
  // Connected to the chosen device (the first one while none is chosen, as at loading) when
  // nothing is, then the preview into Pic.
  if (source_.ConnectedDevice() < 0) source_.ConnectDevice(std::max(0, combo1_->currentIndex()));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  pic_->setOverlay(QStringLiteral("TIME"), QPoint(10, 10), font, QColor(255, 0, 0));
  picPreview_ = true;
  refreshPreview();
}

void FrmCam::Command3_Click() { ShowCaptureFormatDialog(source_, this); }

void FrmCam::cmdclr_Click() {
  panel_.lst.clear();
  render();
}

void FrmCam::chkTeach_Click() { gCamera[1].bTeach = chkTeach_->isChecked(); }

void FrmCam::Slider_Click(int Index) {
  const int value = sliders_[Index]->sliderPosition();
  switch (Index) {
    case 4:
      gCamChangeThreshold = value;
      gCamColourTolerance = value;
      break;
    case 5: gCamThresholdPercent = value; break;
    case 6: gCamera[1].iNeighbourRows = static_cast<int16_t>(value); break;
    default: break;
  }
}

void FrmCam::evaluate() {
  panel_.bNoDisplay = chkNoVideo_->isChecked();
  panel_.bRgbCheck = chkOhneRgb_->isChecked();
  panel_.bVisible = isVisible();
  const QImage frame = source_.NewestFrame();
  const FrameBuffer* buffer = nullptr;
  if (!frame.isNull()) {
    // The same picture again needs no second conversion.
    if (buffer_.empty() || frame.cacheKey() != bufferKey_) {
      ImageToFrameBuffer(frame, buffer_);
      bufferKey_ = frame.cacheKey();
    }
    buffer = &buffer_;
  }
  if (Pixel(buffer, panel_, events_)) render();
}

void FrmCam::render() {
  for (int i = 1; i <= 2; ++i) {
    const CameraLamp& lamp = panel_.aLamps[i];
    lamps_[i]->setText(lamp.sCaption);
    lamps_[i]->setIcon(lamp.bLit ? lampLit_ : lampDark_);
    lamps_[i]->setEnabled(lamp.bEnabled);
  }
  fraCam_->setTitle(panel_.sCamCaption.isEmpty() ? QStringLiteral("Kamera") : panel_.sCamCaption);
  fraOpt_->setTitle(panel_.sOptCaption);
  chkTeach_->setText(panel_.sTeachCaption);
  if (panel_.lst != shownList_) {
    lst_->clear();
    lst_->addItems(panel_.lst);
    shownList_ = panel_.lst;
  }
  if (!panel_.bNoDisplay) update(0, 0, width(), 12);
}

void FrmCam::refreshPreview() {
  preview_->setFrame(source_.NewestFrame());
  preview_->setNotice(source_.ConnectedDevice() >= 0 ? kNoPicture : kNoCamera);
  if (picPreview_) {
    pic_->setFrame(source_.NewestFrame());
    pic_->setNotice(source_.ConnectedDevice() >= 0 ? kNoPicture : kNoCamera);
  }
}

void FrmCam::paintEvent(QPaintEvent*) {
  // The test display draws the lane bands onto the window itself, at the top left.
  if (panel_.display.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, panel_.display);
}

void FrmCam::closeEvent(QCloseEvent* event) {
  hide();
  if (Live().bClosing) {
    event->accept();
    return;
  }
  // The close box acts as "OK".
  CmdF_Click(1);
  event->ignore();
}

void FrmCam::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshPreview();
  previewTimer_.setEnabled(true);
}

void FrmCam::hideEvent(QHideEvent* event) {
  previewTimer_.setEnabled(false);
  QWidget::hideEvent(event);
}

FrmCam& CameraWindow() {
  if (!gWindow) gWindow = new FrmCam();
  return *gWindow;
}

FrmCam* LoadedCameraWindow() { return gWindow; }

void ShowCameraWindow() {
  FrmCam& w = CameraWindow();
  w.show();
  w.raise();
  w.activateWindow();
}

void CamAuswertungAN_AUS(bool bAN) {
  if (gWindow) gWindow->CamAuswertungAN_AUS(bAN);
}

void UnloadCameraWindow() {
  delete gWindow;
  gWindow = nullptr;
}
