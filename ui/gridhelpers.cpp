/*
 * Sorts and copies tables, puts pictures into their cells, moves list entries and completes combo
 * box input. Grid rows count the caption row as 0, be it the horizontal header or, with that
 * hidden, table row 0, so the functions that take or find a grid row convert it first. A sort
 * turns the column's texts into keys, orders row numbers by them and then moves the items
 * themselves, so a cell's other data travels with its text. Pictures live in the items under two
 * roles, which SetGridCellPicture fills and CellPictureDelegate::paint reads.
 */
#include "ui/gridhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QTableWidget>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "core/basic.h"
#include "core/prompt.h"
#include "core/twips.h"

// True while GridSortieren runs. It is one flag for the whole program, so a sort of a second table
// started from an event of the first returns at once too.
bool gGridSortBusy = false;

namespace {

// Table row of grid row 1 (the first data row).
int FirstDataRow(const QTableWidget* grd) { return grd->horizontalHeader()->isHidden() ? 1 : 0; }

QString TableText(const QTableWidget* grd, int row, int col) {
  const QTableWidgetItem* it = grd->item(row, col);
  return it ? it->text() : QString();
}

// A date as the grid's date columns hold it: d.M.yyyy, optionally with H:mm or H:mm:ss.
std::optional<QDateTime> StrictDate(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  // The pattern lets 31.2.2024 through, but QDate does not. A single such cell makes GridSortieren
  // treat the column as no date column.
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  QTime t(0, 0, 0);
  if (m.capturedLength(4) > 0) {
    t = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
              m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
    if (!t.isValid()) return std::nullopt;
  }
  return QDateTime(d, t);
}

// A number as the generic order sees it: the system's format ("63,6", "1.234,5") or a plain
// point decimal ("63.6").
std::optional<double> CellNumber(const QString& text) {
  static const QRegularExpression plain(
      QStringLiteral("^[+-]?\\d+(?:[.,]\\d+)?(?:[eE][+-]?\\d+)?$"));
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // A lone dot or comma is the decimal separator here, so "1.234" reads as 1.234. Only texts of
  // another form, such as "1.234,5", reach CDbl.
  if (plain.match(t).hasMatch()) {
    QString c = t;
    c.replace(QChar(','), QChar('.'));
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (ok && std::isfinite(v)) return v;
  }
  const auto v = basic::CDbl(t);
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

struct SortKey {
  bool isNumber = false;
  double number = 0;
  QString text;
};

// The generic order: as numbers when both cells are numbers, otherwise as text.
int CompareKeys(const SortKey& a, const SortKey& b) {
  // Mixing both rules can run in a circle: 9 is before 10 as a number, "10" before "5a" and "5a"
  // before "9" as text. std::sort must not be given such an order.
  if (a.isNumber && b.isNumber) return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
  const int c = QString::compare(a.text, b.text, Qt::CaseInsensitive);
  return c != 0 ? c : QString::compare(a.text, b.text, Qt::CaseSensitive);
}

// A stable merge sort that stays within bounds whatever the comparison says (mixed number and
// text cells need not form a strict order).
void MergeSort(std::vector<int>& idx, const std::function<bool(int, int)>& before) {
  if (idx.size() < 2) return;
  std::vector<int> tmp(idx.size());
  // Runs of 1, 2, 4 and so on are merged pairwise, so five entries take three passes. The right
  // run's entry goes first only when it is strictly before the left one, which keeps equal rows in
  // their old order.
  for (size_t width = 1; width < idx.size(); width *= 2) {
    for (size_t lo = 0; lo < idx.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, idx.size()),
                   hi = std::min(lo + 2 * width, idx.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = before(idx[j], idx[i]) ? idx[j++] : idx[i++];
      while (i < mid) tmp[k++] = idx[i++];
      while (j < hi) tmp[k++] = idx[j++];
    }
    idx.swap(tmp);
  }
}

// Grid row and column under the mouse pointer; row -1 when it is on no row.
QPair<int, int> MouseCell(const QTableWidget* grd) {
  // The pointer's present position counts, not that of a stored event, so this has to run while
  // the click is being handled.
  const QPoint global = QCursor::pos();
  const QHeaderView* h = grd->horizontalHeader();
  if (!h->isHidden()) {
    const QPoint hp = h->mapFromGlobal(global);
    if (h->rect().contains(hp)) return {0, h->logicalIndexAt(hp.x())};
  }
  const QPoint vp = grd->viewport()->mapFromGlobal(global);
  if (!grd->viewport()->rect().contains(vp)) return {-1, -1};
  const int row = grd->rowAt(vp.y());
  if (row < 0) return {-1, -1};
  return {row + (h->isHidden() ? 0 : 1), grd->columnAt(vp.x())};
}

}  // namespace

// With a negative iCol the column is the one under the mouse. The flag is released by a
// destructor, so that each early return below clears it as well.
void GridSortieren(QTableWidget* grd, int iCol, bool bDescending) {
  if (gGridSortBusy) return;
  gGridSortBusy = true;
  struct Release {
    ~Release() { gGridSortBusy = false; }
  } release;
  if (!grd) return;

  int c = iCol;
  if (iCol < 0) {
    const auto [row, col] = MouseCell(grd);
    if (row != 0) return;  // only a click on the caption row sorts
    c = col;
  }
  if (c < 0 || c >= grd->columnCount()) return;

  const int first = FirstDataRow(grd);
  const int rows = grd->rowCount() - first;
  const int cols = grd->columnCount();
  if (rows <= 0) return;

  // A date column: its first data row and every other filled cell read strictly as dates.
  std::vector<std::optional<QDateTime>> dates(rows);
  bool dateColumn = true;
  for (int r = 0; r < rows && dateColumn; ++r) {
    const QString t = TableText(grd, first + r, c);
    dates[r] = StrictDate(t);
    if (!dates[r] && (r == 0 || !t.trimmed().isEmpty())) dateColumn = false;
  }

  grd->setCurrentCell(first, c);  // may raise the grid's events; a nested sort returns at once

  std::vector<SortKey> keys(rows);
  for (int r = 0; r < rows; ++r) {
    SortKey& k = keys[r];
    k.text = TableText(grd, first + r, c);
    // Dates compare as milliseconds, which a double holds exactly for four-digit years. An empty
    // cell in a date column stays a text key, so it comes before the dates ascending and after
    // them descending.
    if (dateColumn && dates[r]) {
      k.isNumber = true;
      k.number = static_cast<double>(dates[r]->toMSecsSinceEpoch());
    } else if (!dateColumn) {
      if (const auto n = CellNumber(k.text)) {
        k.isNumber = true;
        k.number = *n;
      }
    }
  }
  // order[r] is the old row that moves to place r: the keys 30, 10, 20 sorted ascending give 1, 2,
  // 0.
  std::vector<int> order(rows);
  for (int r = 0; r < rows; ++r) order[r] = r;
  MergeSort(order, [&](int a, int b) {
    const int cmp = CompareKeys(keys[a], keys[b]);
    return bDescending ? cmp > 0 : cmp < 0;
  });

  const bool sorting = grd->isSortingEnabled();
  // With sorting on, setting an item in the sorted column could move rows while they are still
  // being filled.
  grd->setSortingEnabled(false);
  std::vector<std::vector<QTableWidgetItem*>> items(rows,
                                                    std::vector<QTableWidgetItem*>(cols, nullptr));
  // All items are taken out before one is put back: setItem() deletes the item it replaces, which
  // would destroy cells not yet moved. takeItem() passes ownership to this function until
  // setItem() hands it back; cells without an item stay null and are skipped.
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col) items[r][col] = grd->takeItem(first + r, col);
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col)
      if (items[order[r]][col]) grd->setItem(first + r, col, items[order[r]][col]);

  if (dateColumn) {
    for (int r = 0; r < rows; ++r) {
      // The dates still stand in the old row order, hence the detour through order. "3.7.2024
      // 9:05" becomes "03.07.2024 09:05:00", and a time of midnight is dropped.
      const auto& d = dates[order[r]];
      QTableWidgetItem* it = grd->item(first + r, c);
      if (!d || !it) continue;
      QString text = d->date().toString(QStringLiteral("dd.MM.yyyy"));
      if (d->time() != QTime(0, 0))
        text += QLatin1Char(' ') + d->time().toString(QStringLiteral("HH:mm:ss"));
      it->setText(text);
    }
  }
  grd->setSortingEnabled(sorting);

  // The caption row becomes the current row again.
  if (first == 1) {
    grd->setCurrentCell(0, c);
  } else {
    grd->setCurrentItem(nullptr);
    grd->clearSelection();
  }
}

// Builds one text with tabs between cells and CR LF after each row, the title first. Without a
// grid the title alone is copied, and the message still appears.
void GridToClipboard(QTableWidget* grd, const QString& sTitle) {
  QClipboard* clip = QApplication::clipboard();
  clip->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString crlf = QStringLiteral("\r\n");
  QString text = sTitle + crlf;
  if (grd) {
    const int cols = grd->columnCount();
    // A cell on two lines ("1,500" over "Tank leer") goes on one: a line break would start
    // a new row where the list is pasted.
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    auto addRow = [&](auto cellText) {
      QStringList cells;
      for (int c = 0; c < cols; ++c)
        cells << QString(cellText(c)).replace(breaks, QStringLiteral(" "));
      text += cells.join(QLatin1Char('\t')) + crlf;
    };
    // A hidden header means that the captions are table row 0, which the loop over the rows copies
    // anyway.
    if (!grd->horizontalHeader()->isHidden())
      addRow([&](int c) {
        return grd->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      });
    for (int r = 0; r < grd->rowCount(); ++r) addRow([&](int c) { return TableText(grd, r, c); });
  }
  clip->setText(text);
  // Restored before the message box, which would otherwise wait for its answer under the wait
  // cursor.
  QApplication::restoreOverrideCursor();
  MsgBox(QStringLiteral("Daten wurden in Zwischenablage geschrieben !"), vb::Information);
}

// Empties the list, puts the unselected entries back and then inserts the selected ones, in
// ascending order, one place from their old index. With B selected in A, B, C, D, moving down
// first gives A, C, D and then A, C, B, D.
void MoveSelectedListItems(QListWidget* lstBox, bool bDown) {
  if (!lstBox) return;
  const int n = lstBox->count();
  const int step = bDown ? 1 : -1;
  std::vector<QListWidgetItem*> unselected, selected;
  std::vector<int> selectedIndex;
  for (int i = 0; i < n; ++i) {
    QListWidgetItem* it = lstBox->item(i);
    // Selection and index must be read before the entries are taken out, as an item outside a list
    // is not selected.
    if (it->isSelected()) {
      selected.push_back(it);
      selectedIndex.push_back(i);
    } else {
      unselected.push_back(it);
    }
  }
  // Take every entry out without deleting it, so that its data goes along.
  while (lstBox->count() > 0) lstBox->takeItem(0);
  for (QListWidgetItem* it : unselected) {
    if (it->text().isEmpty()) {
      // takeItem() gave up ownership, so an entry that is not put back has to be deleted here.
      delete it;
      continue;
    }
    lstBox->addItem(it);
    it->setSelected(false);
  }
  for (size_t k = 0; k < selected.size(); ++k) {
    QListWidgetItem* it = selected[k];
    if (it->text().isEmpty()) {
      delete it;
      continue;
    }
    const int own = selectedIndex[k];
    const int target = own + step;
    // An entry that cannot move returns to its old index and loses its selection. The list is
    // still being refilled, so its present count is a limit too: with C and D selected in A, B, C,
    // D, C cannot go down to 3 while only A and B are back.
    if (target < 0 || target > n - 1 || target > lstBox->count()) {
      lstBox->insertItem(own, it);
      it->setSelected(false);
    } else {
      lstBox->insertItem(target, it);
      it->setSelected(true);
    }
  }
}

void CellPictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The normal cell comes first, so the picture lies over its background and text.
  QStyledItemDelegate::paint(painter, option, index);
  const QVariant v = index.data(kCellPictureRole);
  if (!v.isValid()) return;
  const QPixmap pm = v.value<QPixmap>();
  if (pm.isNull()) return;
  const QRect cell = option.rect;
  const int align = index.data(kCellPictureAlignmentRole).toInt();
  // The view paints its other cells with the same painter, so the clip must not outlast this one.
  painter->save();
  painter->setClipRect(cell);
  if (align == 9) {
    painter->drawPixmap(cell, pm);
  } else if (align == 10) {
    painter->drawTiledPixmap(cell, pm);
  } else {
    // The values 0 to 8 run down the left column, then the centre and the right one: 7 gives 7 / 3
    // = 2 and 7 % 3 = 1, the right edge at half height. Other values besides 9 and 10 mean top
    // left, as does a missing role.
    const int h = align >= 0 && align <= 8 ? align / 3 : 0;     // 0 left, 1 centre, 2 right
    const int vpos = align >= 0 && align <= 8 ? align % 3 : 0;  // 0 top, 1 centre, 2 bottom
    const int x = h == 0   ? cell.left()
                  : h == 1 ? cell.left() + (cell.width() - pm.width()) / 2
                           : cell.right() + 1 - pm.width();
    const int y = vpos == 0   ? cell.top()
                  : vpos == 1 ? cell.top() + (cell.height() - pm.height()) / 2
                              : cell.bottom() + 1 - pm.height();
    painter->drawPixmap(x, y, pm);
  }
  painter->restore();
}

void SetGridCellPicture(QTableWidget* grd, const QPixmap& picImage, int lRow, int lCol,
                        double dScale, int lWidth, int lHeight, int iAlignment, bool bClear,
                        bool bNoScale) {
  if (!grd) return;
  // With the header shown, grid row 0 becomes -1 and is refused below, since the header has no
  // cell items.
  const int row = lRow - (grd->horizontalHeader()->isHidden() ? 0 : 1);
  if (row < 0 || row >= grd->rowCount() || lCol < 0 || lCol >= grd->columnCount()) return;
  grd->setCurrentCell(row, lCol);
  QTableWidgetItem* item = grd->item(row, lCol);
  if (bClear) {
    if (item) {
      item->setData(kCellPictureRole, QVariant());
      item->setData(kCellPictureAlignmentRole, QVariant());
    }
    grd->viewport()->update();
    return;
  }
  if (picImage.isNull()) return;
  int width = TwipsToPixels(lWidth), height = TwipsToPixels(lHeight);
  if (lWidth == 0 && lHeight == 0) {
    const int cellWidth = grd->columnWidth(lCol), cellHeight = grd->rowHeight(row);
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const double ratioW = static_cast<double>(picImage.width()) / cellWidth;
    const double ratioH = static_cast<double>(picImage.height()) / cellHeight;
    // f divides the picture's size. A picture of 200 x 100 in a cell of 100 x 50 has both ratios
    // at 2, so f is 2.4 and the result 83 x 42. A dScale of 2 halves that again.
    double f = ratioW > ratioH ? ratioW : ratioH * 1.2;  // a tall picture fills 1/1.2 of the height
    if (dScale != 0) f *= dScale;
    if (bNoScale) f = 1;
    // Written as a negation so that NaN is caught along with zero and negative factors.
    if (!(f > 0) || !std::isfinite(f)) return;
    width = static_cast<int>(std::lround(picImage.width() / f));
    height = static_cast<int>(std::lround(picImage.height() / f));
  }
  if (width <= 0 || height <= 0) return;
  if (!item) {
    item = new QTableWidgetItem;
    grd->setItem(row, lCol, item);
  }
  item->setData(kCellPictureRole,
                picImage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  // With bNoScale the alignment is 9 whatever the caller passed, so paint() stretches the picture
  // over the cell.
  item->setData(kCellPictureAlignmentRole, bNoScale ? 9 : iAlignment);
  // Only the plain default delegate is replaced; one with a meta-object of its own stays. A view
  // does not own its delegate, so the grid becomes the new one's parent and deletes it.
  QAbstractItemDelegate* current = grd->itemDelegate();
  if (current && current->metaObject() == &QStyledItemDelegate::staticMetaObject)
    grd->setItemDelegate(new CellPictureDelegate(grd));
  grd->viewport()->update();
}

// Handles one key: changes the text, looks up the first entry that begins with it and shows that
// entry with the added part selected. The result is 0 on every path, also for a key that changed
// nothing.
int ComboAutoComplete(QComboBox* cmb, int KeyAscii) {
  QLineEdit* edit = cmb ? cmb->lineEdit() : nullptr;
  if (!edit) return 0;
  // After a completion the caret stands behind the selected rest, so the start of the selection
  // tells where the user's own text ends.
  const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  QString restoreText;
  int restoreCaret = 0;
  if (KeyAscii == 8) {
    if (selStart == 0) return 0;
    // Everything from the character before the caret to the end goes.
    edit->setText(edit->text().left(selStart - 1));
    edit->setCursorPosition(selStart - 1);
  } else {
    restoreCaret = selStart;
    restoreText = edit->text();
    // insert() replaces the selected rest, so typing goes on from the user's own text.
    edit->insert(QString(QChar(static_cast<char16_t>(KeyAscii))).toUpper());
  }

  // The first entry that begins with the text.
  const QString typed = edit->text();
  const int n = cmb->count();
  int found = -1;
  for (int k = 0; k < n && found < 0; ++k)
    if (cmb->itemText(k).startsWith(typed, Qt::CaseInsensitive)) found = k;

  if (found < 0) {
    // A typed character that leads to no entry is taken back, and the text behind the caret is
    // selected. After a backspace nothing was saved, so the field becomes empty.
    edit->setText(restoreText);
    edit->setSelection(restoreCaret, static_cast<int>(restoreText.length()) - restoreCaret);
    return 0;
  }
  const int s = edit->cursorPosition();
  const QString entry = cmb->itemText(found);
  // With the entry "Anton" and "AN" typed, s is 2 and k is 3, so "ton" is selected and the next
  // key replaces it.
  const int k = static_cast<int>(entry.length() - typed.length());
  edit->setText(entry);
  edit->setSelection(s, k);
  return 0;
}
