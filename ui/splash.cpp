/*
 * Shows the start-up window and takes it away again. ShowSplash creates it, makes it a filter on
 * the application and waits briefly until it can be painted; from then on it closes itself when
 * another ordinary window is shown or a key with a character is pressed, unless CloseSplash comes
 * first. Closing hides it at once and deletes it later, so the shared pointer can still hold a
 * hidden one: a test for null alone does not tell whether a splash is showing.
 */
#include "ui/splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "core/twips.h"
#include "core/version.h"

namespace {
QPointer<FrmSplash> gSplash;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, double points, bool bold,
                  Qt::Alignment align) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(points);
  f.setBold(bold);
  l->setFont(f);
  l->setAlignment(align | Qt::AlignVCenter);
  // Sized to its text, the whole height of its lines included.
  l->setMinimumHeight(l->fontMetrics().boundingRect(text).height() + 2);
  return l;
}
}  // namespace

QPixmap TalmekoLogo(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The measures are shares of size. At 100 the disc runs from 4 to 96 and its outline, 3 wide,
  // reaches 1.5 further, still inside the pixmap; the flag fills 16 to 84.
  const QRectF disc(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
  p.setPen(QPen(QColor(20, 20, 20), size * 0.03));
  p.setBrush(QColor(200, 20, 30));
  p.drawEllipse(disc);
  // A chequered flag inside the disc.
  QPainterPath clip;
  clip.addEllipse(disc.adjusted(size * 0.12, size * 0.12, -size * 0.12, -size * 0.12));
  p.setClipPath(clip);
  const int cells = 6;
  const QRectF flag = clip.boundingRect();
  const double cw = flag.width() / cells, ch = flag.height() / cells;
  p.setPen(Qt::NoPen);
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      p.setBrush((r + c) % 2 ? Qt::black : Qt::white);
      // The squares cover the flag's whole bounding box and the clip rounds them off; the extra
      // 0.5 overlaps the neighbours so that smoothing leaves no seams.
      p.drawRect(QRectF(flag.left() + c * cw, flag.top() + r * ch, cw + 0.5, ch + 0.5));
    }
  return pm;
}

FrmSplash::FrmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(TwipsToPixels(7725), TwipsToPixels(4245));
  // A plain widget takes no focus by default, and without it keyPressEvent would get no keys.
  setFocusPolicy(Qt::StrongFocus);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Raised);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);

  lblDescription_ =
      MakeLabel(frame, "lblDescription", version::kFileDescription, 8.25, false, Qt::AlignRight);
  lblCompanyProduct_ =
      MakeLabel(frame, "lblCompanyProduct", version::kProductName, 18, true, Qt::AlignLeft);
  lblPlatform_ = MakeLabel(frame, "lblPlatform", version::kComments, 15.75, true, Qt::AlignRight);
  lblVersion_ = MakeLabel(frame, "lblVersion", QStringLiteral("Version ") + VersionText(), 12, true,
                          Qt::AlignRight);

  auto* imgLogo = new QLabel(frame);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  const int logo = TwipsToPixels(1995);
  imgLogo->setFixedSize(logo, logo);
  imgLogo->setPixmap(TalmekoLogo(logo));

  auto* right = new QVBoxLayout;
  // The two stretches hold platform and version midway in the space under the product name.
  right->addWidget(lblCompanyProduct_);
  right->addStretch(1);
  right->addWidget(lblPlatform_);
  right->addWidget(lblVersion_);
  right->addStretch(1);

  auto* body = new QHBoxLayout;
  body->addWidget(imgLogo, 0, Qt::AlignVCenter);
  body->addSpacing(12);
  body->addLayout(right, 1);

  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(12, 6, 12, 12);
  inner->addWidget(lblDescription_);
  inner->addLayout(body, 1);
}

void FrmSplash::keyPressEvent(QKeyEvent* event) {
  // Any key that yields a character closes the splash (Enter and Esc included).
  const int k = event->key();
  // Shift on its own carries no text, so it leaves the splash open.
  if (!event->text().isEmpty() || k == Qt::Key_Return || k == Qt::Key_Enter ||
      k == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool FrmSplash::eventFilter(QObject* watched, QEvent* event) {
  // Show events of the whole program pass here. Child widgets fail the isWindow test, and a splash
  // already closed but not yet deleted does nothing more. The event still goes on to its window.
  if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() && !isHidden()) {
    const auto* w = static_cast<QWidget*>(watched);
    const Qt::WindowType type = w->windowType();
    if (w->isWindow() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen)
      close();
  }
  return QWidget::eventFilter(watched, event);
}

void ShowSplash() {
  if (!gSplash || gSplash->isHidden()) gSplash = new FrmSplash;  // a closed one is on its way out
  // move() sets the top left corner, so the splash's own centre is taken off: on a 1920 x 1080
  // screen at 0,0 a 500 x 300 window goes to 959 - 249 = 710 and 539 - 149 = 390.
  if (QScreen* s = QGuiApplication::primaryScreen())
    gSplash->move(s->geometry().center() - gSplash->rect().center());
  gSplash->show();
  qApp->removeEventFilter(gSplash);
  qApp->installEventFilter(gSplash);
  gSplash->raise();
  gSplash->activateWindow();
  gSplash->setFocus();
  // Start-up goes on reading the settings without an event loop; draw the splash now (once the
  // window manager has mapped it, but briefly at most), or it is closed before anyone saw it.
  QElapsedTimer waited;
  waited.start();
  // Handling events can close the splash, so each round tests it again. User input stays queued
  // for later.
  while (gSplash && !gSplash->isHidden() && waited.elapsed() < 500) {
    const QWindow* w = gSplash->windowHandle();
    if (w && w->isExposed()) break;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  // repaint() paints at once, where update() would wait for an event loop.
  if (gSplash && !gSplash->isHidden()) gSplash->repaint();
}

void CloseSplash() {
  if (gSplash) gSplash->close();
}

FrmSplash* Splash() { return gSplash && !gSplash->isHidden() ? gSplash.data() : nullptr; }
