/*
 * Shows the start-light window over the main window and the black screen that covers everything
 * else. FrmsAmpel turns a StartLightState into lamp pictures in render(), shows the logo below
 * them, and sends its STOPP button and F3 down the same path to CmdF_Click. Both windows claim
 * keys at the ShortcutOverride stage, before Qt matches shortcuts, and act on them in
 * keyPressEvent. Which key does what is decided in pictures, not here.
 */
#include "screen/startlight.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "core/fileutil.h"
#include "core/settings.h"
#include "core/twips.h"
#include "race/buttons.h"
#include "screen/pictures.h"
#include "ui/splash.h"

namespace {
QRect Twips(int x, int y, int w, int h) {
  return QRect(TwipsToPixels(x), TwipsToPixels(y), TwipsToPixels(w), TwipsToPixels(h));
}
}  // namespace

FrmsAmpel::FrmsAmpel(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), main_(mainWindow) {
  setObjectName(QStringLiteral("frmsAmpel"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setFixedSize(TwipsToPixels(5715), TwipsToPixels(5670));
  const int lefts[5] = {1410, 2235, 3060, 3885, 4710};
  for (int i = 0; i < 5; ++i) {
    auto* l = new QLabel(this);
    l->setGeometry(Twips(lefts[i], i == 0 ? 180 : 195, 810, 2955));
    l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    PIC_[static_cast<size_t>(i)] = l;
  }
  PIC2ER_ = new QLabel(this);
  PIC2ER_->setGeometry(Twips(180, 195, 810, 1500));
  PIC2ER_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  cmd2_ = new QPushButton(QStringLiteral("STOPP (F3)"), this);
  cmd2_->setGeometry(Twips(120, 2310, 1020, 720));
  cmd2_->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
  // Without focus on the button, key presses go to the window's own keyPressEvent and the space
  // bar cannot press STOPP.
  cmd2_->setFocusPolicy(Qt::NoFocus);
  connect(cmd2_, &QPushButton::clicked, this, [] { CmdF_Click(2); });
  PicStartAmpel_ = new QLabel(this);
  PicStartAmpel_->setGeometry(Twips(60, 3210, 5535, 2400));
  PicStartAmpel_->setStyleSheet(QStringLiteral("background: black;"));
  // The first picture is all columns dark and the side light red, drawn once the labels exist.
  StartLightState dark;
  dark.PIC.fill(1);
  dark.PIC2ER = 3;
  render(dark);
  SetStartAmpelLOGO();
}

// A 0 in the state counts as unlit: 1 for a column, 3 for the side light. shown_ and side_
// remember the last numbers, so an unchanged lamp is not painted again.
void FrmsAmpel::render(const StartLightState& st) {
  for (int i = 0; i < 5; ++i) {
    const int16_t n = st.PIC[static_cast<size_t>(i)] == 0 ? 1 : st.PIC[static_cast<size_t>(i)];
    if (shown_[static_cast<size_t>(i)] != n) {
      PIC_[static_cast<size_t>(i)]->setPixmap(pictures::LampPicture(n));
      shown_[static_cast<size_t>(i)] = n;
    }
  }
  const int16_t side = st.PIC2ER == 0 ? 3 : st.PIC2ER;
  if (side_ != side) {
    PIC2ER_->setPixmap(pictures::LampPicture(side));
    side_ = side;
  }
}

// Reads the logo setting at each call, so a changed setting shows after calling this again. The
// canvas has the label's full size, which leaves black bars where the logo's aspect differs.
void FrmsAmpel::SetStartAmpelLOGO() {
  const QSize area = PicStartAmpel_->size();
  QPixmap canvas(area);
  canvas.fill(Qt::black);
  const QString file = Live().sStartLightLogo;
  if (FileExists(file)) {
    // A file that does not load leaves the area black.
    const QPixmap logo(file);
    if (!logo.isNull()) {
      const QRectF r =
          pictures::FitPicture(static_cast<float>(area.width()), static_cast<float>(area.height()),
                               static_cast<float>(logo.width()), static_cast<float>(logo.height()));
      QPainter p(&canvas);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawPixmap(r, logo, QRectF(logo.rect()));
    }
  } else {
    const QPixmap logo = TalmekoLogo(area.height());
    QPainter p(&canvas);
    p.drawPixmap(0, 0, logo);
  }
  PicStartAmpel_->setPixmap(canvas);
}

// Uses the frame with its title bar. A main window at left 100 and 800 wide puts a 200 wide window
// at 100 + 400 - 100 = 400.
void FrmsAmpel::centre() {
  if (!main_) return;
  const QRect m = main_->frameGeometry();
  move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
}

void FrmsAmpel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  centre();
  activateWindow();
}

bool FrmsAmpel::event(QEvent* event) {
  // F3 is the window's own STOPP; the other function keys go to the main window.
  if (event->type() == QEvent::ShortcutOverride) {
    const VirtualKey k = VirtualKeyFromQt(*static_cast<QKeyEvent*>(event));
    // Accepting makes Qt deliver F3 as an ordinary key press instead of triggering a shortcut, so
    // it reaches keyPressEvent below.
    if (pictures::StartLightKeyAction(k.KeyCode, k.Shift, Live().iSimulation).stop) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// The base class is not called, so a key that is neither STOPP nor passed on ends here. click()
// runs the same handler as the mouse.
void FrmsAmpel::keyPressEvent(QKeyEvent* event) {
  VirtualKey k = VirtualKeyFromQt(*event);
  const pictures::StartLightKey a =
      pictures::StartLightKeyAction(k.KeyCode, k.Shift, Live().iSimulation);
  if (a.stop) cmd2_->click();
  if (a.passOn && k.KeyCode != 0) frmMainFormKeyDown(k.KeyCode, k.Shift);
}

// Has no parent, so no other window deletes it or hides it along with itself.
FrmBlack::FrmBlack()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmBlack"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setCursor(Qt::BlankCursor);
}

bool FrmBlack::event(QEvent* event) {
  // Every key is the black screen's: only its two switches do anything while it has the focus.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void FrmBlack::keyPressEvent(QKeyEvent* event) {
  const VirtualKey k = VirtualKeyFromQt(*event);
  // Tests whether there is an answer, not its value: Shift+N gives false and must still reach
  // onSwitch, which may be unset.
  if (const auto on = pictures::BlackScreenKeyAction(k.KeyCode, k.Shift)) {
    if (onSwitch) onSwitch(*on);
  }
}
