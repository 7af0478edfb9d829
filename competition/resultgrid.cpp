/*
 * Shows a table with an optional one-row footer, built from two table views over two separate item
 * models. Callers count rows and columns from 1, while the models count from 0, so each method
 * shifts the numbers on the way in or out. Columns have to be added before rows and before
 * LoadLayout, because AddRow fills the columns that exist and LoadLayout compares their number
 * with the stored one. Cell state such as the mark, its highlight and the column key lives in item
 * data roles, so Clear drops it along with the items.
 */
#include "competition/resultgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ui/fitting.h"
#include "ui/namefit.h"
#include "ui/userstore.h"

namespace {
constexpr int kMarkRole = Qt::UserRole + 41;
constexpr int kKeyRole = Qt::UserRole + 42;
constexpr int kMarkPaintRole = Qt::UserRole + 43;  // the background is the mark's highlight
}  // namespace

ResultGrid::ResultGrid(const QString& name, QWidget* parent, Columns columns) : QWidget(parent) {
  setObjectName(name + QStringLiteral("Frame"));
  view_ = new QTableView(this);
  view_->setObjectName(name);
  view_->setModel(&model_);
  view_->verticalHeader()->hide();
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  if (columns == Columns::InView)
    KeepLaneColumnsInView(view_);
  else
    KeepColumnsFitted(view_);
  footerView_ = new QTableView(this);
  footerView_->setModel(&footerModel_);
  footerView_->horizontalHeader()->hide();
  footerView_->verticalHeader()->hide();
  footerView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The footer has no scroll bar to drag, but its hidden bar still holds the position that the
  // main view's bar passes on.
  footerView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  footerView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  footerView_->setFocusPolicy(Qt::NoFocus);
  footerView_->setFixedHeight(footerView_->verticalHeader()->defaultSectionSize() + 4);
  footerView_->hide();
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(view_);
  box->addWidget(footerView_);
  // The footer follows the columns' widths and the horizontal scroll.
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int c, int, int w) { footerView_->setColumnWidth(c, w); });
  // The signal gives visual positions, which is also what moveSection expects. The footer ends up
  // in the same order only if both headers had the same order before the move.
  connect(
      view_->horizontalHeader(), &QHeaderView::sectionMoved, this,
      [this](int, int from, int to) { footerView_->horizontalHeader()->moveSection(from, to); });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged,
          footerView_->horizontalScrollBar(), &QScrollBar::setValue);
  connect(view_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { emit cellDoubleClicked(i.row() + 1, i.column() + 1); });
}

void ResultGrid::Clear() {
  // Column numbers from the last fill would otherwise make the new columns editable; a caller has
  // to call SetColumnEditable again after each Clear.
  editable_.clear();
  model_.clear();
  footerModel_.clear();
}

void ResultGrid::AddColumn(const QString& key, const QString& caption) {
  const int c = model_.columnCount();
  // Rows already there get no item in the new column; cell() makes one when something is first
  // written to it.
  model_.insertColumn(c);
  auto* h = new QStandardItem(caption);
  h->setData(key, kKeyRole);
  model_.setHorizontalHeaderItem(c, h);
  footerModel_.setColumnCount(c + 1);
  footerModel_.setRowCount(1);
  footerView_->setColumnWidth(c, view_->columnWidth(c));
}

int ResultGrid::AddRow() {
  const int r = model_.rowCount();
  QList<QStandardItem*> items;
  for (int c = 0; c < model_.columnCount(); ++c) {
    auto* it = new QStandardItem();
    applyFlags(it, c + 1);
    items << it;
  }
  model_.insertRow(r, items);
  return r + 1;
}

void ResultGrid::applyFlags(QStandardItem* it, int c) { it->setEditable(editable_.contains(c)); }

void ResultGrid::SetColumnEditable(int c, bool on) {
  // Removing first keeps a column in the list at most once, however often it is switched on.
  editable_.removeAll(c);
  if (on) editable_ << c;
  for (int r = 0; r < model_.rowCount(); ++r)
    if (QStandardItem* it = model_.item(r, c - 1)) applyFlags(it, c);
  // Triggers hold for the whole view, so they are on while at least one column is editable; the
  // flags on the items decide which cells accept an editor.
  view_->setEditTriggers(editable_.isEmpty() ? QAbstractItemView::NoEditTriggers
                                             : QAbstractItemView::DoubleClicked |
                                                   QAbstractItemView::EditKeyPressed |
                                                   QAbstractItemView::AnyKeyPressed);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Cells are selected singly, so a row with three selected cells turns up three times and is taken
// once. Rows go from the bottom up: with rows 2 and 5 chosen, removing 2 first would move 5 to 4
// and the wrong row would go.
int ResultGrid::DeleteSelectedRows() {
  QList<int> rows;
  for (const QModelIndex& i : view_->selectionModel()->selectedIndexes())
    if (!rows.contains(i.row())) rows << i.row();
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  for (int r : rows) model_.removeRow(r);
  return static_cast<int>(rows.size());
}

void ResultGrid::Edit(int r, int c) {
  if (QStandardItem* it = cell(r, c, true)) {
    view_->setCurrentIndex(it->index());
    view_->edit(it->index());
  }
}

QString ResultGrid::ColumnKey(int c) const {
  const QStandardItem* h = model_.horizontalHeaderItem(c - 1);
  return h ? h->data(kKeyRole).toString() : QString();
}

QString ResultGrid::Caption(int c) const {
  const QStandardItem* h = model_.horizontalHeaderItem(c - 1);
  return h ? h->text() : QString();
}

// Returns null outside the grid, which the setters take as nothing to do. With make set, an empty
// place gets an item carrying its column's edit flag, and the model owns it.
QStandardItem* ResultGrid::cell(int r, int c, bool make) {
  if (r < 1 || c < 1 || r > model_.rowCount() || c > model_.columnCount()) return nullptr;
  QStandardItem* it = model_.item(r - 1, c - 1);
  if (!it && make) {
    it = new QStandardItem();
    applyFlags(it, c);
    model_.setItem(r - 1, c - 1, it);
  }
  return it;
}

QString ResultGrid::Text(int r, int c) const {
  // The cast is needed because cell() can create items; with make false it only looks one up.
  const QStandardItem* it = const_cast<ResultGrid*>(this)->cell(r, c, false);
  return it ? it->text() : QString();
}

void ResultGrid::SetText(int r, int c, const QString& text) {
  if (QStandardItem* it = cell(r, c, true)) it->setText(text);
}

QColor ResultGrid::Background(int r, int c) const {
  const QStandardItem* it = const_cast<ResultGrid*>(this)->cell(r, c, false);
  // An unset brush still reports black as its colour, so its style has to be checked to tell
  // "none" from a black cell.
  return it && it->background().style() != Qt::NoBrush ? it->background().color() : QColor();
}

QColor ReadableTextOn(const QColor& background) {
  // The text colour with the higher contrast to the background's relative luminance.
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // Pure blue gives l = 0.0722, so black reaches about 2.4 and white about 8.6: white is chosen.
  // Pure red gives 0.2126, about 5.3 against 4.0: black. A tie goes to black.
  const double l = 0.2126 * linear(background.red()) + 0.7152 * linear(background.green()) +
                   0.0722 * linear(background.blue());
  const double onBlack = (l + 0.05) / 0.05;
  const double onWhite = 1.05 / (l + 0.05);
  return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

QColor ResultGrid::Foreground(int r, int c) const {
  const QStandardItem* it = const_cast<ResultGrid*>(this)->cell(r, c, false);
  return it && it->foreground().style() != Qt::NoBrush ? it->foreground().color() : QColor();
}

void ResultGrid::SetBackground(int r, int c, const QColor& colour) {
  QStandardItem* it = cell(r, c, true);
  if (!it) return;
  it->setBackground(colour);
  it->setForeground(ReadableTextOn(colour));
  // The colour now belongs to the cell, so OwnBackground has to report it even if a mark's
  // highlight was there before. The mark itself and its bold font stay.
  it->setData(QVariant(), kMarkPaintRole);
}

void ResultGrid::SetMark(int r, int c) {
  QStandardItem* it = cell(r, c, true);
  if (!it) return;
  QFont f = it->font();
  f.setBold(true);
  it->setFont(f);
  it->setData(true, kMarkRole);
  // A cell in its lane's colour keeps it, so the fastest lap still shows its lane.
  if (it->background().style() != Qt::NoBrush) return;
  it->setForeground(QApplication::palette().highlightedText());
  it->setBackground(QApplication::palette().highlight());
  // Tells the highlight apart from a lane's colour. Marking the same cell again stops at the check
  // above and leaves this set.
  it->setData(true, kMarkPaintRole);
}

QColor ResultGrid::OwnBackground(int r, int c) const {
  const QStandardItem* it = const_cast<ResultGrid*>(this)->cell(r, c, false);
  if (it && it->data(kMarkPaintRole).toBool()) return QColor();
  return Background(r, c);
}

bool ResultGrid::Marked(int r, int c) const {
  const QStandardItem* it = const_cast<ResultGrid*>(this)->cell(r, c, false);
  return it && it->data(kMarkRole).toBool();
}

void ResultGrid::SetFooterVisible(bool on) {
  footerView_->setVisible(on);
  SyncFooter();
  footerModel_.setRowCount(1);
  QFont f = footerView_->font();
  f.setBold(true);
  footerView_->setFont(f);
  QPalette p = footerView_->palette();
  p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
  footerView_->setPalette(p);
}

// Asks for the footer's own hidden state, since isVisible would also be false while the
// surrounding window is not shown.
bool ResultGrid::FooterVisible() const { return !footerView_->isHidden(); }

void ResultGrid::SetFooterText(int c, const QString& text) {
  if (c < 1 || c > footerModel_.columnCount()) return;
  auto* it = new QStandardItem(text);
  QFont f = it->font();
  f.setBold(true);
  it->setFont(f);
  it->setBackground(QApplication::palette().color(QPalette::Button));
  footerModel_.setItem(0, c - 1, it);
}

QString ResultGrid::FooterText(int c) const {
  const QStandardItem* it = footerModel_.item(0, c - 1);
  return it ? it->text() : QString();
}

void ResultGrid::SetCurrentRow(int r) {
  if (r >= 1 && r <= model_.rowCount() && model_.columnCount() > 0)
    view_->setCurrentIndex(model_.index(r - 1, 0));
}

void ResultGrid::LoadLayout() {
  LoadGridLayout(view_);
  // A layout kept from more columns (a class of more participants, more lanes) would leave
  // empty columns behind the grid's own: the columns start afresh, keeping their widths.
  QHeaderView* h = view_->horizontalHeader();
  if (h->count() != model_.columnCount()) {
    std::vector<int> widths;
    // With six stored sections and four columns, the first four widths are kept. They are read
    // before the reset, which rebuilds the sections from the model and loses them.
    for (int c = 0; c < std::min(h->count(), model_.columnCount()); ++c)
      widths.push_back(h->sectionSize(c));
    h->reset();
    for (size_t c = 0; c < widths.size(); ++c) h->resizeSection(static_cast<int>(c), widths[c]);
  }
  // Needed even though resizes are passed on by signal: a caller may have the header's signals
  // blocked while it loads the layout.
  SyncFooter();
}

void ResultGrid::SyncFooter() {
  for (int c = 0; c < model_.columnCount(); ++c)
    footerView_->setColumnWidth(c, view_->columnWidth(c));
}
void ResultGrid::SaveLayout() { SaveGridLayout(view_); }
