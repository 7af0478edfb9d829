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
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTimer>
#include <vector>

namespace {
// The width the column's title and visible cells need.
int ColumnNeed(const QTableView* view, int c) {
  const QHeaderView* header = view->horizontalHeader();
  return qMax(header->isHidden() ? 0 : header->sectionSizeHint(c),
              static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c));
}
}  // namespace

void WidenColumnsToContents(QTableView* view) {
  if (!view || !view->model()) return;
  QHeaderView* header = view->horizontalHeader();
  const int columns = view->model()->columnCount(view->rootIndex());
  for (int c = 0; c < columns; ++c) {
    if (view->isColumnHidden(c) || header->sectionSize(c) <= 0) continue;
    const int need = ColumnNeed(view, c);
    if (need > header->sectionSize(c)) header->resizeSection(c, need);
  }
}

ViewRefitter::ViewRefitter(QTableView* view)
    : QObject(view), view_(view), viewObject_(view), viewportObject_(view->viewport()) {
  // The viewport's own resize: the view's comes before the viewport has its new size.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

bool ViewRefitter::eventFilter(QObject* watched, QEvent* event) {
  // Compared as plain objects: while the view is being destroyed its children still send
  // events here, and it is no longer a table view then.
  const bool shown = event->type() == QEvent::Show && watched == viewObject_;
  const bool resized = event->type() == QEvent::Resize && watched == viewportObject_;
  if ((shown || resized) && view_) refit();
  return false;
}

void ViewRefitter::later() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    refit();
  });
}

namespace {

// Refits the view's columns once the events that changed it have run. Each column has a base
// width (stored, set by the user, or widened to its texts); room that the bases leave free is
// shared among the columns in proportion to their bases, and given back when the view shrinks.
class ColumnKeeper final : public ViewRefitter {
 public:
  explicit ColumnKeeper(QTableView* view) : ViewRefitter(view) {
    QHeaderView* header = view->horizontalHeader();
    header->setStretchLastSection(false);
    QAbstractItemModel* model = view->model();
    if (model) {
      connect(model, &QAbstractItemModel::modelReset, this, &ColumnKeeper::reset);
      connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnKeeper::reset);
      connect(model, &QAbstractItemModel::columnsRemoved, this, &ColumnKeeper::reset);
      connect(model, &QAbstractItemModel::dataChanged, this, &ColumnKeeper::later);
      connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnKeeper::later);
    }
    later();
  }

 private:
  void reset() {
    base_.clear();
    later();
  }
  void refit() override {
    // Resizing sections can show or hide a scroll bar, which resizes the viewport again.
    if (applying_ || !view_ || !view_->model()) return;
    QHeaderView* header = view_->horizontalHeader();
    const int columns = header->count();
    // Widths set from outside (a stored layout) since the last fit become the bases.
    if (static_cast<int>(base_.size()) != columns || static_cast<int>(last_.size()) != columns) {
      base_.assign(static_cast<size_t>(columns), -1);
      last_.assign(static_cast<size_t>(columns), -1);
    }
    for (int c = 0; c < columns; ++c) {
      if (base_[static_cast<size_t>(c)] < 0 ||
          header->sectionSize(c) != last_[static_cast<size_t>(c)])
        base_[static_cast<size_t>(c)] = header->sectionSize(c);
    }
    applying_ = true;
    long total = 0;
    for (int c = 0; c < columns; ++c) {
      if (view_->isColumnHidden(c) || header->sectionSize(c) <= 0) continue;
      int& base = base_[static_cast<size_t>(c)];
      base = qMax(base, ColumnNeed(view_, c));
      total += base;
    }
    const int spare = view_->viewport()->width() - static_cast<int>(total);
    int given = 0, lastShown = -1;
    for (int c = 0; c < columns; ++c) {
      if (view_->isColumnHidden(c) || header->sectionSize(c) <= 0) continue;
      const int extra = spare > 0 && total > 0
                            ? static_cast<int>(spare * base_[static_cast<size_t>(c)] / total)
                            : 0;
      header->resizeSection(c, base_[static_cast<size_t>(c)] + extra);
      given += extra;
      lastShown = c;
    }
    if (spare > 0 && lastShown >= 0)
      header->resizeSection(lastShown, header->sectionSize(lastShown) + spare - given);
    for (int c = 0; c < columns; ++c) last_[static_cast<size_t>(c)] = header->sectionSize(c);
    applying_ = false;
  }

  std::vector<int> base_;
  std::vector<int> last_;
  bool applying_ = false;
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
  if (qobject_cast<QCheckBox*>(button))
    element = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<QRadioButton*>(button))
    element = QStyle::SE_RadioButtonContents;
  else if (!qobject_cast<QPushButton*>(button))
    return 0;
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
    if (lack > 0)
      w->setGeometry(w->x(), qMax(0, w->y() - lack / 2), w->width(), w->height() + lack);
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
