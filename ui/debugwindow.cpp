#include "ui/debugwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "core/debuglines.h"
#include "core/settings.h"
#include "core/twips.h"

namespace {
QPointer<FrmDeBug> gDebugWindow;
}

FrmDeBug::FrmDeBug() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frmDeBug"));
  setWindowTitle(QStringLiteral("DeBUG Modus"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(TwipsToPixels(4170), TwipsToPixels(5565));

  menu_ = new QMenuBar(this);
  mnuDel_ = menu_->addAction(QStringLiteral("Löschen"));
  mnuDel_->setObjectName(QStringLiteral("mnuDel"));
  connect(mnuDel_, &QAction::triggered, this, [] { ClearDebugLines(); });

  lstBS_ = new QListWidget(this);
  lstBS_->setObjectName(QStringLiteral("lstBS"));
  lstBS_->setUniformItemSizes(true);

  SetDebugLinesListener([this] { refresh(); });
  listening_ = true;
  refresh();
  placeList();
}

FrmDeBug::~FrmDeBug() {
  if (listening_) SetDebugLinesListener({});
}

void FrmDeBug::refresh() {
  const QStringList& lines = DebugLines();
  // Writers add one line at the top; take just that one instead of refilling the list.
  if (lines.size() == lstBS_->count() + 1 &&
      (lstBS_->count() == 0 || lstBS_->item(0)->text() == lines.at(1))) {
    lstBS_->insertItem(0, lines.first());
    return;
  }
  lstBS_->clear();
  lstBS_->addItems(lines);
}

void FrmDeBug::placeList() {
  // The list fills the window below its menu, 30 twips down; it never takes a negative size.
  const int top = menu_->sizeHint().height();
  menu_->setGeometry(0, 0, width(), top);
  const int y = top + TwipsToPixels(30);
  lstBS_->setGeometry(0, y, std::max(0, width()), std::max(0, height() - y));
}

void FrmDeBug::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeList();
}

void FrmDeBug::closeEvent(QCloseEvent* event) {
  // Unloading ends debug mode, also when the settings file turned it on; pit tracing goes on.
  Live().bDebug = false;
  SetDebugLinesListener({});
  listening_ = false;
  if (gDebugWindow == this) gDebugWindow = nullptr;  // deleted later; the next show loads anew
  ClearDebugLines();
  event->accept();
}

void ShowDebugWindow() {
  if (!gDebugWindow) gDebugWindow = new FrmDeBug;
  if (!gDebugWindow->isVisible() && !gDebugWindow->placed_) {
    // Left to the window manager the window can end up running past the bottom of the screen:
    // it opens in the top right corner of the screen's free area, no taller than that area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect free = screen->availableGeometry();
      constexpr int kFrame = 8, kTitle = 32;  // room for the window manager's decoration
      gDebugWindow->resize(std::min(gDebugWindow->width(), free.width() - 2 * kFrame),
                           std::min(gDebugWindow->height(), free.height() - kTitle - kFrame));
      gDebugWindow->move(free.right() + 1 - gDebugWindow->width() - 2 * kFrame, free.top());
    }
    gDebugWindow->placed_ = true;
  }
  gDebugWindow->show();
  gDebugWindow->raise();
}

FrmDeBug* DebugWindow() { return gDebugWindow.data(); }
