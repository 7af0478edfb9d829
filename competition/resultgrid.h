#pragma once
// The grid of the competition's result tables: a table view over a standard item model with
// keyed columns ("0", "1", ...), rows and columns counted from 1, a footer row kept in step
// with the columns, per-cell backgrounds, an emphasis mark on a cell, and its header layout
// stored under the grid's name.
#include <QColor>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QWidget>

// Black or white, whichever reads better on the background (a lane's colour may be dark).
QColor ReadableTextOn(const QColor& background);

class ResultGrid : public QWidget {
  Q_OBJECT
 public:
  // Columns as wide as their texts (sideways scrolling where they need it), or kept within the
  // grid's width with long texts wrapped or drawn smaller (a grid of lanes).
  enum class Columns { ToContents, InView };
  ResultGrid(const QString& name, QWidget* parent = nullptr, Columns columns = Columns::ToContents);

  // Empties rows and columns (footer included).
  void Clear();
  void AddColumn(const QString& key, const QString& caption);
  // An empty row at the bottom; returns its number.
  int AddRow();
  int Rows() const { return model_.rowCount(); }
  int Cols() const { return model_.columnCount(); }
  QString ColumnKey(int c) const;
  QString Caption(int c) const;
  QString Text(int r, int c) const;
  void SetText(int r, int c, const QString& text);
  QColor Background(int r, int c) const;
  QColor Foreground(int r, int c) const;
  // The cell's text takes the colour that reads on it.
  void SetBackground(int r, int c, const QColor& colour);
  // Bold and highlighted; one cell per call.
  void SetMark(int r, int c);
  bool Marked(int r, int c) const;
  // The cell's own background (a lane's colour), not the mark's highlight; invalid for none.
  QColor OwnBackground(int r, int c) const;
  void SetFooterVisible(bool on);
  bool FooterVisible() const;
  void SetFooterText(int c, const QString& text);
  QString FooterText(int c) const;
  void SetCurrentRow(int r);
  // Cells of the column can be edited (numbers); other columns are read-only.
  void SetColumnEditable(int c, bool on);
  // Deletes the rows with a selected cell; returns how many.
  int DeleteSelectedRows();
  // Starts editing the cell.
  void Edit(int r, int c);
  void LoadLayout();
  void SaveLayout();
  // The footer's columns as wide as the grid's.
  void SyncFooter();

  QTableView* view() const { return view_; }
  QTableView* footer() const { return footerView_; }
  QStandardItemModel& model() { return model_; }

 signals:
  // A double-click on a cell (row and column from 1).
  void cellDoubleClicked(int r, int c);

 private:
  QStandardItem* cell(int r, int c, bool make);
  void applyFlags(QStandardItem* it, int c);
  QList<int> editable_;
  QStandardItemModel model_;
  QStandardItemModel footerModel_;
  QTableView* view_;
  QTableView* footerView_;
};
