#include "ui/namefit.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/celltext.h"
#include "ui/fitting.h"

namespace {
constexpr int kPadX = 2;  // each side
constexpr int kPadY = 1;
constexpr int kMaxLines = 4;
constexpr double kFree = 100000;

// The text laid out in `room`; a double name that must shrink may break after its hyphen
// instead, where that keeps it larger.
celltext::Layout FitCell(const QString& text, const QFont& font, QSizeF room,
                         Qt::Alignment hAlign) {
  celltext::Layout plain = celltext::Fit(text, font, room, hAlign);
  if (plain.scale >= 1.0 || !text.contains(QLatin1Char('-'))) return plain;
  static const QRegularExpression afterHyphen(QStringLiteral("(?<=\\w-)(?=\\w)"));
  QString broken = text;
  broken.replace(afterHyphen, QStringLiteral("\n"));
  if (broken == text) return plain;
  celltext::Layout split = celltext::Fit(broken, font, room, hAlign);
  return split.scale > plain.scale ? split : plain;
}

QSizeF TextRoom(const QRect& cell) {
  return QSizeF(std::max(1, cell.width() - 2 * kPadX), std::max(1, cell.height() - 2 * kPadY));
}
}  // namespace

void FittedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QString text = opt.text;
  text.remove(QLatin1Char('\r'));
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  if (text.trimmed().isEmpty()) return;
  const QRect r = opt.rect;
  const celltext::Layout l =
      FitCell(text, opt.font, TextRoom(r), opt.displayAlignment & Qt::AlignHorizontal_Mask);
  const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                          : QPalette::Inactive;
  const QPalette::ColorRole role =
      (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setClipRect(r);
  painter->setPen(opt.palette.color(group, role));
  const QPointF origin(r.left() + kPadX, r.top() + (r.height() - l.size.height()) / 2);
  for (const celltext::Run& run : l.runs) {
    painter->setFont(run.font);
    painter->drawText(origin + QPointF(run.x, run.baseline), run.text);
  }
  painter->restore();
}

QSize FittedTextDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  if (!option.rect.isValid()) return QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QString text = opt.text;
  text.remove(QLatin1Char('\r'));
  if (text.trimmed().isEmpty()) return QSize(0, 0);
  const celltext::Layout l =
      FitCell(text, opt.font, TextRoom(opt.rect), opt.displayAlignment & Qt::AlignHorizontal_Mask);
  return QSize(static_cast<int>(std::ceil(l.size.width())) + 2 * kPadX,
               static_cast<int>(std::ceil(l.size.height())) + 2 * kPadY);
}

namespace {

// Refits the view's columns and rows once the events that changed it have run.
class LaneColumnKeeper final : public ViewRefitter {
 public:
  LaneColumnKeeper(QTableView* view, bool keepChosen)
      : ViewRefitter(view), keepChosen_(keepChosen) {
    view->horizontalHeader()->setStretchLastSection(false);
    view->setWordWrap(true);
    view->setTextElideMode(Qt::ElideNone);
    view->setItemDelegate(new FittedTextDelegate(view));
    if (QAbstractItemModel* model = view->model()) {
      connect(model, &QAbstractItemModel::modelReset, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::layoutChanged, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::rowsInserted, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::rowsRemoved, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::columnsInserted, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::columnsRemoved, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::dataChanged, this, &LaneColumnKeeper::later);
      connect(model, &QAbstractItemModel::headerDataChanged, this, &LaneColumnKeeper::later);
    }
    // A column the user drags keeps its width until the next refit; its rows follow it.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
      if (!applying_) fitRows();
    });
    later();
  }

  std::vector<int> chosen() const {
    std::vector<int> out = chosen_.empty() ? restored_ : chosen_;
    if (!view_ || chosen_.empty()) return out;
    // A drag since the last fit is a choice too.
    const QHeaderView* header = view_->horizontalHeader();
    for (size_t c = 0; c < out.size() && c < fitted_.size(); ++c) {
      const int now = header->sectionSize(static_cast<int>(c));
      if (fitted_[c] >= 0 && now != fitted_[c]) out[c] = now;
    }
    return out;
  }

  void restore(const std::vector<int>& widths) {
    restored_ = widths;
    chosen_.clear();
    fitted_.clear();
    later();
  }

 private:
  void refit() override {
    if (applying_ || !view_ || !view_->model()) return;
    applying_ = true;
    const int before = view_->viewport()->width();
    fitColumns();
    fitRows();
    applying_ = false;
    // Rows that grew can bring the vertical scroll bar, which narrows the viewport.
    if (view_->viewport()->width() != before) later();
  }

  void fitColumns() {
    QHeaderView* header = view_->horizontalHeader();
    std::vector<int> shown, least, natural;
    const QAbstractItemModel* model = view_->model();
    for (int c = 0; c < header->count(); ++c) {
      if (view_->isColumnHidden(c)) continue;
      const int title = header->isHidden() ? 0 : header->sectionSizeHint(c);
      shown.push_back(c);
      least.push_back(std::max(title, 2 * kPadX + 8));
      natural.push_back(std::max(
          least.back(), static_cast<const QAbstractItemView*>(view_.data())->sizeHintForColumn(c)));
      // A title that may wrap takes its lines only where its one line does not fit.
      const QVariant align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
      if (!header->isHidden() && align.isValid() && (align.toInt() & Qt::TextWordWrap)) {
        const QString text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        natural.back() = std::max(natural.back(),
                                  header->fontMetrics().horizontalAdvance(text) + 4 * margin);
      }
    }
    const size_t n = shown.size();
    if (n == 0) return;
    if (keepChosen_) takeChosenWidths(shown, natural);
    const int room = view_->viewport()->width();
    std::vector<int> width(natural);
    long total = 0;
    for (int w : natural) total += w;
    if (total <= room) {
      // Everything fits on one line: the room left over shared in proportion.
      const long spare = room - total;
      long given = 0;
      for (size_t i = 0; i < n; ++i) {
        const int extra = static_cast<int>(spare * natural[i] / total);
        width[i] += extra;
        given += extra;
      }
      width[n - 1] += static_cast<int>(spare - given);
    } else {
      // Columns narrower than an even share keep their width, columns whose title is wider
      // than it take their title's width; the others share the rest.
      std::vector<bool> fixed(n, false);
      long left = room;
      size_t open = n;
      for (bool changed = true; changed && open > 0;) {
        changed = false;
        const long share = left / static_cast<long>(open);
        for (size_t i = 0; i < n; ++i) {
          if (fixed[i]) continue;
          if (natural[i] <= share) {
            width[i] = natural[i];
          } else if (least[i] >= share) {
            width[i] = least[i];
          } else {
            continue;
          }
          fixed[i] = true;
          left -= width[i];
          --open;
          changed = true;
        }
      }
      if (open > 0) {
        const long share = std::max(0L, left / static_cast<long>(open));
        long rest = left - share * static_cast<long>(open);
        for (size_t i = 0; i < n; ++i) {
          if (fixed[i]) continue;
          width[i] = std::max(least[i], static_cast<int>(share + (rest > 0 ? 1 : 0)));
          if (rest > 0) --rest;
        }
      }
    }
    for (size_t i = 0; i < n; ++i) header->resizeSection(shown[i], width[i]);
    if (keepChosen_) {
      fitted_.assign(static_cast<size_t>(header->count()), -1);
      for (size_t i = 0; i < n; ++i)
        fitted_[static_cast<size_t>(shown[i])] = header->sectionSize(shown[i]);
    }
  }

  // A width that is not the one the last fit gave (the user dragged the column) was chosen: it
  // stays the column's least natural width. Widths from before the first fit (the stored ones,
  // the header's default) are not choices: the first fit follows the texts.
  void takeChosenWidths(const std::vector<int>& shown, std::vector<int>& natural) {
    QHeaderView* header = view_->horizontalHeader();
    const auto count = static_cast<size_t>(header->count());
    if (chosen_.size() != count) {
      chosen_.assign(count, -1);
      fitted_.assign(count, -1);
      // Widths chosen in an earlier opening of the window.
      for (size_t c = 0; c < count && c < restored_.size(); ++c) chosen_[c] = restored_[c];
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto c = static_cast<size_t>(shown[i]);
      const int now = header->sectionSize(shown[i]);
      if (fitted_[c] >= 0 && now != fitted_[c]) chosen_[c] = now;
      if (chosen_[c] > natural[i]) natural[i] = chosen_[c];
    }
  }

  // Each row as high as its tallest wrapped text, up to four lines of the view's font.
  void fitRows() {
    if (!view_ || !view_->model()) return;
    QAbstractItemModel* model = view_->model();
    const int rows = model->rowCount(view_->rootIndex());
    const int columns = model->columnCount(view_->rootIndex());
    const int plain = view_->verticalHeader()->defaultSectionSize();
    const int most = std::max(plain, kMaxLines * view_->fontMetrics().lineSpacing() + 2 * kPadY);
    QStyleOptionViewItem opt;
    opt.font = view_->font();
    opt.widget = view_;
    QAbstractItemDelegate* delegate = view_->itemDelegate();
    for (int r = 0; r < rows; ++r) {
      int need = plain;
      for (int c = 0; c < columns; ++c) {
        if (view_->isColumnHidden(c)) continue;
        const QModelIndex index = model->index(r, c, view_->rootIndex());
        if (index.data(Qt::DisplayRole).toString().trimmed().isEmpty()) continue;
        opt.rect = QRect(0, 0, view_->columnWidth(c), static_cast<int>(kFree));
        need = std::max(need, delegate->sizeHint(opt, index).height());
      }
      const int height = std::min(need, most);
      if (view_->rowHeight(r) != height) view_->setRowHeight(r, height);
    }
  }

  bool applying_ = false;
  const bool keepChosen_;
  std::vector<int> chosen_;  // per column: the width chosen from outside, -1 when none
  std::vector<int> fitted_;  // per column: the width the last fit gave
  std::vector<int> restored_;  // per column: the width chosen before this view was built
};

}  // namespace

void KeepLaneColumnsInView(QTableView* view, bool keepChosenWidths) {
  if (!view || view->property("talmekoLaneColumns").toBool()) return;
  view->setProperty("talmekoLaneColumns", true);
  new LaneColumnKeeper(view, keepChosenWidths);
}

namespace {
LaneColumnKeeper* KeeperOf(const QTableView* view) {
  if (!view) return nullptr;
  for (QObject* child : view->children())
    if (auto* keeper = dynamic_cast<LaneColumnKeeper*>(child)) return keeper;
  return nullptr;
}
}  // namespace

std::vector<int> ChosenColumnWidths(const QTableView* view) {
  const LaneColumnKeeper* keeper = KeeperOf(view);
  return keeper ? keeper->chosen() : std::vector<int>{};
}

void SetChosenColumnWidths(QTableView* view, const std::vector<int>& widths) {
  if (LaneColumnKeeper* keeper = KeeperOf(view)) keeper->restore(widths);
}

QString Verbatim(const QString& text) {
  QString out = text;
  return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
