#include "reporter/panel.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "core/twips.h"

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
  animationTimer_.setEnabled(false);
  animationTimer_.setOnTimer([this] { stopAnimation(); });
}

ReporterPanel::~ReporterPanel() {
  onShown = nullptr;
  onHidden = nullptr;
}

void ReporterPanel::setCharacter(const ReporterCharacter& character) {
  character_ = character;
  rest_ = QPixmap(character.picture);
  stopAnimation();
}

void ReporterPanel::setBalloonText(const QString& text) {
  balloon_ = text;
  update();
}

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
  move(ReporterPanelBeside(frame, size(), avail));
}

QMenu* ReporterPanel::buildContextMenu() {
  auto* menu = new QMenu(this);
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
    p.drawPixmap(picture.left() + (picture.width() - scaled.width()) / 2,
                 picture.bottom() + 1 - scaled.height(), scaled);
  }

  if (balloon_.isEmpty()) return;
  QFont font = p.font();
  font.setPointSizeF(9);
  p.setFont(font);
  const QRect area(kMargin, kMargin, width() - 2 * kMargin, picture.top() - 2 * kMargin - 10);
  QRect text = p.boundingRect(area.adjusted(8, 6, -8, -6), Qt::TextWordWrap, balloon_);
  text.setWidth(area.width() - 16);
  text.setHeight(std::min(text.height(), area.height() - 12));
  const QRect bubble = text.adjusted(-8, -6, 8, 6);
  QPainterPath path;
  path.addRoundedRect(bubble, 10, 10);
  // The tail points down to the character.
  QPainterPath tail;
  const int tx = picture.center().x();
  tail.moveTo(tx - 14, bubble.bottom());
  tail.lineTo(tx + 2, bubble.bottom() + 14);
  tail.lineTo(tx + 6, bubble.bottom());
  tail.closeSubpath();
  path = path.united(tail);
  p.setPen(QPen(kInkColor, 1.2));
  p.setBrush(kBalloonColor);
  p.drawPath(path);
  p.setPen(kInkColor);
  p.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, balloon_);
}
