#include "ui/fitting.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

void WidenColumnsToContents(QTableView* view) {
  if (!view || !view->model()) return;
  QHeaderView* header = view->horizontalHeader();
  const int columns = view->model()->columnCount(view->rootIndex());
  for (int c = 0; c < columns; ++c) {
    if (view->isColumnHidden(c) || header->sectionSize(c) <= 0) continue;
    const int need = qMax(header->isHidden() ? 0 : header->sectionSizeHint(c),
                          static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c));
    if (need > header->sectionSize(c)) header->resizeSection(c, need);
  }
}

namespace {

// Refits the view's columns once the events that changed it have run.
class ColumnKeeper : public QObject {
 public:
  explicit ColumnKeeper(QTableView* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
    view->horizontalHeader()->setStretchLastSection(true);
    QAbstractItemModel* model = view->model();
    if (model) {
      connect(model, &QAbstractItemModel::modelReset, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::dataChanged, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnKeeper::later);
    }
    later();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
      WidenColumnsToContents(view_);
    return false;
  }

 private:
  void later() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      if (view_) WidenColumnsToContents(view_);
    });
  }
  QPointer<QTableView> view_;
  bool pending_ = false;
};

}  // namespace

void KeepColumnsFitted(QTableView* view) {
  if (!view || view->property("talmekoColumnsFitted").toBool()) return;
  view->setProperty("talmekoColumnsFitted", true);
  new ColumnKeeper(view);
}

namespace {

// How many pixels the text of a label or button lacks in height (0 when it fits).
int HeightDeficit(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->wordWrap() || !label->pixmap().isNull() || label->text().trimmed().isEmpty())
      return 0;
    const int room = label->contentsRect().height() - 2 * label->margin();
    return qMax(0, label->fontMetrics().size(0, label->text()).height() - room);
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  if (!button || button->text().trimmed().isEmpty()) return 0;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = button->text();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
  else if (!qobject_cast<QPushButton*>(button)) return 0;
  const int room = button->style()->subElementRect(element, &opt, button).height();
  return qMax(0, button->fontMetrics().size(Qt::TextShowMnemonic, opt.text).height() - room);
}

}  // namespace

void GrowTextControlsToTheirLine(QWidget* root) {
  if (!root) return;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    QWidget* parent = w->parentWidget();
    if (parent && parent->layout() && parent->layout()->indexOf(w) >= 0) continue;
    const int lack = HeightDeficit(w);
    // Grown around its middle, so that it keeps its place between its neighbours.
    if (lack > 0) w->setGeometry(w->x(), qMax(0, w->y() - lack / 2), w->width(), w->height() + lack);
  }
}

QFont DesignFont() {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(8.25);
  return f;
}

void UseDesignFont(QWidget* window) {
  if (window) window->setFont(DesignFont());
}
