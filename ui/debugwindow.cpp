#include "ui/debugwindow.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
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
  gDebugWindow->show();
  gDebugWindow->raise();
}

FrmDeBug* DebugWindow() { return gDebugWindow.data(); }
