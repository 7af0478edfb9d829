#include "ui/debugwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <utility>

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

  syncTimer_.setEnabled(false);
  syncTimer_.setInterval(kSyncMs);
  syncTimer_.setOnTimer([this] { sync(); });
  SetDebugLinesListener([this] { changed(); });
  listening_ = true;
  seen_ = DebugLinesChanges();
  lstBS_->addItems(DebugLines());
  placeList();
}

FrmDeBug::~FrmDeBug() {
  if (listening_) SetDebugLinesListener({});
}

void FrmDeBug::changed() {
  // Lines come one per received character; the list catches up with all of them at once.
  if (!syncTimer_.enabled()) syncTimer_.setEnabled(true);
}

void FrmDeBug::sync() {
  syncTimer_.setEnabled(false);
  const DebugLinesCounts now = DebugLinesChanges();
  const DebugLinesCounts before = std::exchange(seen_, now);
  const QStringList& lines = DebugLines();
  const auto size = static_cast<uint64_t>(lines.size());
  const auto count = static_cast<uint64_t>(lstBS_->count());
  const uint64_t addTop = now.addedTop - before.addedTop;
  const uint64_t addEnd = now.addedEnd - before.addedEnd;
  const uint64_t dropTop = now.droppedTop - before.droppedTop;
  const uint64_t dropEnd = now.droppedEnd - before.droppedEnd;
  QAbstractItemModel* model = lstBS_->model();
  const bool cleared = now.clears != before.clears;
  if (!cleared && addTop > 0 && addEnd == 0 && dropTop == 0 && dropEnd <= count &&
      addTop <= size) {
    // Lines at the top pushed the oldest out at the end, which the list still shows.
    if (dropEnd > 0)
      model->removeRows(static_cast<int>(count - dropEnd), static_cast<int>(dropEnd));
    lstBS_->insertItems(0, lines.mid(0, static_cast<qsizetype>(addTop)));
  } else if (!cleared && addEnd > 0 && addTop == 0 && dropEnd == 0 && dropTop <= count &&
             addEnd <= size) {
    if (dropTop > 0) model->removeRows(0, static_cast<int>(dropTop));
    lstBS_->addItems(lines.mid(static_cast<qsizetype>(size - addEnd)));
  } else if (cleared || addTop > 0 || addEnd > 0 || dropTop > 0 || dropEnd > 0) {
    // Emptied, or lines at both ends at once: the list anew, never more than its bound.
    lstBS_->clear();
    lstBS_->addItems(lines);
  }
  if (static_cast<uint64_t>(lstBS_->count()) != size) {
    lstBS_->clear();
    lstBS_->addItems(lines);
  }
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
  syncTimer_.setEnabled(false);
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
