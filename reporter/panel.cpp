/*
 * Draws the character's picture and the speech balloon, and tells the host when the panel is shown
 * or hidden. The setters store text and pixmaps and ask for a repaint; paintEvent later draws from
 * that state. playAnimation swaps shown_ for another picture, and the timer brings rest_ back
 * through stopAnimation. hideCause_ must be set before hide(), since hideEvent passes it on to
 * onHidden.
 */
#include "reporter/panel.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "core/twips.h"
#include "ui/fitfont.h"

namespace {
constexpr int kMargin = 6;
constexpr int kPictureSize = 120;
const QColor kPanelColor(236, 240, 246);
const QColor kBalloonColor(255, 255, 238);
const QColor kInkColor(40, 40, 40);
}  // namespace

ReporterPanel::ReporterPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  // Not on top of everything: dialogs and questions must never open under it.
  // The race is driven from the main window's keys: the panel never takes the focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(QStringLiteral("Reporter"));
  setFixedSize(kWidth, kHeight);
  lblBalloon_ = new QLabel(this);
  lblBalloon_->setObjectName(QStringLiteral("lblBalloon"));
  lblBalloon_->setWordWrap(true);
  lblBalloon_->setTextFormat(Qt::PlainText);
  lblBalloon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Lets a right click on the balloon reach the panel and open its menu.
  lblBalloon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette ink = lblBalloon_->palette();
  ink.setColor(QPalette::WindowText, kInkColor);
  lblBalloon_->setPalette(ink);
  lblBalloon_->hide();
  animationTimer_.setEnabled(false);
  animationTimer_.setOnTimer([this] { stopAnimation(); });
}

ReporterPanel::~ReporterPanel() {
  onShown = nullptr;
  onHidden = nullptr;
}

void ReporterPanel::setCharacter(const ReporterCharacter& character) {
  character_ = character;
  // Must come before stopAnimation(), which copies rest_ to shown_ and so puts up the new
  // character's picture even while an animation of the old one runs.
  rest_ = QPixmap(character.picture);
  stopAnimation();
}

void ReporterPanel::setBalloonText(const QString& text) {
  balloon_ = text;
  placeBalloon();
  update();
}

void ReporterPanel::placeBalloon() {
  if (balloon_.isEmpty()) {
    lblBalloon_->hide();
    setFixedHeight(kHeight);
    return;
  }
  lblBalloon_->setText(balloon_);
  // 200 - 12 - 16 = 172; the 16 are the 8 pixels paintEvent adds on either side of the label for
  // the bubble.
  const int textWidth = kWidth - 2 * kMargin - 16;
  auto needed = [&](const QFont& f) {
    return QFontMetrics(f)
        .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, balloon_)
        .height();
  };
  // Room above the picture: the balloon, its tail and the margins.
  auto roomFor = [](int panelHeight) {
    // At the usual height 240 - 120 - 18 - 10 - 12 = 80 pixels are left for the words. The 12 are
    // the 6 pixels paintEvent adds above and below them.
    return panelHeight - kPictureSize - 3 * kMargin - 10 - 12;
  };
  QFont base = font();
  base.setPointSizeF(9);
  const QFont fitted =
      FittedFont(base, [&](const QFont& f) { return needed(f) <= roomFor(kHeight); }, 7.5);
  lblBalloon_->setFont(fitted);
  // A long text that no readable font fits makes the panel taller instead of being cut.
  int panelHeight = kHeight;
  const int need = needed(fitted);
  if (need > roomFor(kHeight)) {
    // The reverse of roomFor: words needing 100 pixels make the panel 260 high, and roomFor(260)
    // is 100 again.
    panelHeight = need + kPictureSize + 3 * kMargin + 10 + 12;
    if (const QScreen* s = screen())
      panelHeight = std::min(panelHeight, s->availableGeometry().height());
  }
  setFixedHeight(panelHeight);
  // The min matters once the screen's height has capped the panel: with 1000 rows, words needing
  // 900 get 840, so the label still ends above the picture.
  lblBalloon_->setGeometry(kMargin + 8, kMargin + 6, textWidth,
                           std::min(need, roomFor(panelHeight)));
  lblBalloon_->show();
}

// The name is matched without regard to case, as the pictures are keyed in lower case. For an
// unknown name nothing changes, and a running animation goes on.
bool ReporterPanel::playAnimation(const QString& name) {
  const QString path = character_.animationPictures.value(name.toLower());
  if (path.isEmpty()) return false;
  animation_ = name;
  shown_ = QPixmap(path);
  animationTimer_.setInterval(kAnimationMs);
  animationTimer_.setEnabled(true);
  update();
  return true;
}

void ReporterPanel::stopAnimation() {
  animationTimer_.setEnabled(false);
  animation_.clear();
  shown_ = rest_;
  update();
}

void ReporterPanel::hideByProgram() {
  hideCause_ = kHiddenByProgram;
  hide();
}

void ReporterPanel::hideByUser() {
  hideCause_ = kHiddenByUserMenu;
  hide();
  // Back to the default, so a later hide() that comes through neither method is reported as the
  // program's.
  hideCause_ = kHiddenByProgram;
}

void ReporterPanel::placeBeside(const QWidget* mainWindow) {
  if (!mainWindow) return;
  QScreen* screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect();
  // A main window not yet shown but to be maximised will fill its screen.
  const QRect frame =
      mainWindow->isHidden() && mainWindow->windowState().testFlag(Qt::WindowMaximized) && screen
          ? avail
          : mainWindow->frameGeometry();
  // Reckons with the present size, which placeBalloon changes with the text. Without a screen
  // avail is invalid, and the panel goes to the left of the window unclamped.
  move(ReporterPanelBeside(frame, size(), avail));
}

QMenu* ReporterPanel::buildContextMenu() {
  auto* menu = new QMenu(this);
  // The menu deletes itself when it closes, so its pointer must not be used after that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("Ausblenden"), this, [this] { hideByUser(); });
  return menu;
}

void ReporterPanel::contextMenuEvent(QContextMenuEvent* event) {
  buildContextMenu()->popup(event->globalPos());
}

void ReporterPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (onShown) onShown();
}

void ReporterPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (onHidden) onHidden(hideCause_);
}

void ReporterPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kPanelColor);
  p.setPen(QColor(150, 160, 175));
  p.drawRect(rect().adjusted(0, 0, -1, -1));

  const QRect picture(width() - kMargin - kPictureSize, height() - kMargin - kPictureSize,
                      kPictureSize, kPictureSize);
  if (!shown_.isNull()) {
    const QPixmap scaled =
        shown_.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Centred across its field and standing on the lower edge: a 100 x 50 picture becomes 120 x 60
    // and, in a panel 240 high, is drawn at x 74, y 174.
    p.drawPixmap(picture.left() + (picture.width() - scaled.width()) / 2,
                 picture.bottom() + 1 - scaled.height(), scaled);
  }

  if (balloon_.isEmpty() || !lblBalloon_->isVisibleTo(this)) return;
  // Adds back the offsets of placeBalloon: the label at 14, 12 gives a bubble at 6, 6. The numbers
  // in both places must change together.
  const QRect bubble = lblBalloon_->geometry().adjusted(-8, -6, 8, 6);
  QPainterPath path;
  path.addRoundedRect(bubble, 10, 10);
  // The tail points down to the character.
  QPainterPath tail;
  const int tx = picture.center().x();
  tail.moveTo(tx - 14, bubble.bottom());
  tail.lineTo(tx + 2, bubble.bottom() + 14);
  tail.lineTo(tx + 6, bubble.bottom());
  tail.closeSubpath();
  // One joined outline, so no line is drawn between bubble and tail.
  path = path.united(tail);
  p.setPen(QPen(kInkColor, 1.2));
  p.setBrush(kBalloonColor);
  p.drawPath(path);
}
