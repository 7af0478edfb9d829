#include "screen/timechart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <algorithm>
#include <map>

#include "core/basic.h"
#include "core/lapround.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "screen/griddelegate.h"
#include "screen/laptexts.h"
#include "ui/celltext.h"
#include "ui/gridhelpers.h"
#include "ui/lcdfont.h"
#include "ui/userstore.h"

namespace {
constexpr int kFixedRows = 2;
constexpr int kBestRow = 0;
constexpr int kMinTwips = 4600;
constexpr int kSnapTwips = 4650;

QTableWidgetItem* Cell(QTableWidget* g, int row, int col) {
  QTableWidgetItem* it = g->item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    it->setTextAlignment(Qt::AlignCenter);
    g->setItem(row, col, it);
  }
  return it;
}

QString Text(const QTableWidget* g, int row, int col) {
  const QTableWidgetItem* it = g->item(row, col);
  return it ? it->text() : QString();
}

// How near a border the mouse must be to drag it, in pixels.
constexpr int kEdgeGrip = 3;

// The drivers' row of the head: a name too long for its column is cut short with "…" in its
// own font, and shown whole in a tooltip; shrunk to fit, it would be unreadable.
class HeadDelegate : public GridCellDelegate {
 public:
  using GridCellDelegate::GridCellDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QString name = index.data(Qt::DisplayRole).toString();
    if (!cutShort(option, index, name)) {
      GridCellDelegate::paint(painter, option, index);
      return;
    }
    const QVariant back = index.data(Qt::BackgroundRole);
    if (back.isValid()) painter->fillRect(option.rect, back.value<QBrush>());
    const QVariant fore = index.data(Qt::ForegroundRole);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(fontOf(option, index));
    painter->setPen(fore.isValid() ? fore.value<QBrush>().color()
                                   : option.palette.color(QPalette::Text));
    painter->drawText(textRoom(option.rect), Qt::AlignCenter, shortName(option, index, name));
    painter->restore();
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip)
      return GridCellDelegate::helpEvent(event, view, option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    if (cutShort(option, index, name)) {
      QToolTip::showText(event->globalPos(), name, view, option.rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

  // The name as drawn in the cell: whole, or cut short with "…".
  static QString shortName(const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QString& name) {
    return QFontMetrics(fontOf(option, index))
        .elidedText(name, Qt::ElideRight, textRoom(option.rect).width());
  }
  // A driver's name that does not fit its cell in its own font.
  static bool cutShort(const QStyleOptionViewItem& option, const QModelIndex& index,
                       const QString& name) {
    if (index.row() != 1 || index.column() < 1 || name.isEmpty()) return false;
    const QRect room = textRoom(option.rect);
    if (room.width() <= 0 || room.height() <= 0) return false;
    return celltext::Fit(name, fontOf(option, index), room.size(), Qt::AlignHCenter).scale < 1;
  }

 private:
  static QFont fontOf(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QVariant f = index.data(Qt::FontRole);
    return f.isValid() ? f.value<QFont>().resolve(option.font) : option.font;
  }
  static QRect textRoom(const QRect& cell) { return cell.adjusted(2, 0, -2, 0); }
};

// The lap table. A key typed into it does nothing (the simulation's lap keys count on the main
// window only): a search for the typed text would make a lap time that starts with it the
// current cell and scroll the view to it, away from where the director put it.
class LapTable : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  void keyboardSearch(const QString&) override {}
};

// The height the head rows take with the view's frame.
int HeadHeight(const QTableView* head, int rows) {
  int h = 2 * head->frameWidth();
  for (int r = 0; r < kFixedRows && r < rows; ++r) h += head->rowHeight(r);
  return h;
}
}  // namespace

double ReadLapNumber(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  return basic::Val(t);
}

FrmTimeChart::FrmTimeChart(QWidget* parent)
    // A tool window of the main window: the window manager keeps it above the main window, so
    // a click there or a maximised main window does not bury it where F9 would hide it unseen.
    // Its title bar has no minimise button.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
  setObjectName(QStringLiteral("frmTimeChart"));
  setWindowTitle(QStringLiteral("Rundenzeit Darstellung"));
  GridTime_ = new LapTable(this);
  GridTime_->setObjectName(QStringLiteral("GridTime"));
  GridTime_->horizontalHeader()->hide();
  GridTime_->verticalHeader()->hide();
  GridTime_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridTime_->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridTime_->setSelectionMode(QAbstractItemView::SingleSelection);
  GridTime_->setWordWrap(true);
  GridTime_->setItemDelegate(new GridCellDelegate(GridTime_));
  GridTime_->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #0000ff; }"));
  GridTime_->horizontalHeader()->setMinimumSectionSize(0);
  // The current row shows only while the table has the focus.
  QPalette pal = GridTime_->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Base));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Text));
  GridTime_->setPalette(pal);
  // The best laps and the driver names stand in a view of their own over the laps, on the same
  // table, so they stay in sight however far the laps are scrolled.
  head_ = new QTableView(this);
  head_->setObjectName(QStringLiteral("GridTimeHead"));
  head_->setModel(GridTime_->model());
  head_->horizontalHeader()->hide();
  head_->verticalHeader()->hide();
  head_->horizontalHeader()->setMinimumSectionSize(0);
  head_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  head_->setSelectionMode(QAbstractItemView::NoSelection);
  head_->setFocusPolicy(Qt::NoFocus);
  head_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  head_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  head_->setWordWrap(true);
  // The head shows its two rows and nothing else: a press and drag in it (easily begun beside
  // a column's border) would scroll the laps' rows into it, and nothing would scroll them back.
  head_->setAutoScroll(false);
  connect(head_->verticalScrollBar(), &QScrollBar::valueChanged, head_, [this](int v) {
    if (v != 0) head_->verticalScrollBar()->setValue(0);
  });
  connect(head_->horizontalScrollBar(), &QScrollBar::valueChanged, head_, [this](int v) {
    const int table = GridTime_->horizontalScrollBar()->value();
    if (v != table) head_->horizontalScrollBar()->setValue(table);
  });
  head_->setItemDelegate(new HeadDelegate(head_));
  head_->setStyleSheet(GridTime_->styleSheet());
  connect(GridTime_->horizontalHeader(), &QHeaderView::sectionResized, head_,
          [this](int c, int, int w) { head_->setColumnWidth(c, w); });
  connect(GridTime_->horizontalScrollBar(), &QScrollBar::valueChanged, head_->horizontalScrollBar(),
          &QScrollBar::setValue);
  // The laps that bring the vertical scroll bar narrow the table: the lanes share what is left.
  connect(GridTime_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int max) {
            if (isVisible() && (max > 0) != tallRows_ && GridTime_->columnCount() > 1) {
              tallRows_ = max > 0;
              TimeGridResize_Set();
            }
          });
  // The user may drag the columns' borders in the head rows and the rows' borders in the
  // lap-number column.
  for (QTableView* v : {static_cast<QTableView*>(GridTime_), head_}) {
    v->viewport()->installEventFilter(this);
    v->viewport()->setMouseTracking(true);
  }
  fraCMD_ = new QFrame(this);
  Cmd_[1] = new QPushButton(QStringLiteral("&kopieren F9"), fraCMD_);
  Cmd_[0] = new QPushButton(QStringLiteral("F10"), fraCMD_);
  Cmd_[1]->setGeometry(TwipsToPixels(60), TwipsToPixels(180), TwipsToPixels(1395),
                       TwipsToPixels(730));
  Cmd_[0]->setGeometry(TwipsToPixels(1650), TwipsToPixels(180), TwipsToPixels(1395),
                       TwipsToPixels(730));
  Cmd_[0]->setDefault(true);
  // Return on the focused copy button copies, as a focused button takes it from the default.
  Cmd_[1]->setAutoDefault(true);
  connect(Cmd_[0], &QPushButton::clicked, this, [this] { AusBlenden(); });
  connect(Cmd_[1], &QPushButton::clicked, this, [this] { Kopieren(); });
  resize(TwipsToPixels(7470), TwipsToPixels(8025));
  LoadFormPosition(this);
  InitTimeGrid();
}

void FrmTimeChart::InitTimeGrid() {
  const SettingsRecord& s = Live();
  if (s.bStartingUp) return;
  const int n = LaneCount();
  QTableWidget* g = GridTime_;
  g->clear();
  g->setFont(LcdFont(12));
  head_->setFont(g->font());
  g->setRowCount(3);
  g->setColumnCount(n + 1);
  QTableWidgetItem* head = Cell(g, kBestRow, 0);
  head->setText(QStringLiteral("beste Runden- Zeit"));
  head->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
  head_->setRowHeight(kBestRow, TwipsToPixels(900));
  for (int c = 1; c <= n; ++c) {
    QTableWidgetItem* it = Cell(g, kBestRow, c);
    it->setBackground(QColor(Qt::black));
    it->setForeground(QColor(Qt::yellow));
  }
  QTableWidgetItem* runde = Cell(g, 1, 0);
  runde->setText(QStringLiteral("Runde"));
  runde->setFont(QFont(QStringLiteral("Arial"), 9));
  runde->setBackground(palette().color(QPalette::Button));
  for (int c = 1; c <= n; ++c) {
    QTableWidgetItem* it = Cell(g, 1, c);
    it->setFont(QFont(QStringLiteral("Arial"), 9));
    it->setText(gLanes[static_cast<size_t>(c)].sDriverName);
    it->setBackground(palette().color(QPalette::Button));
  }
  LoadColumnWidths(g, objectName());
  for (int c = 1; c <= n; ++c) {
    const int w = ColumnWidthTwips(g, c);
    if (w == 1000 || w == 1005 || w == -1) SetColumnWidthTwips(g, c, 1500);
  }
  penaltyRows_ = 0;
  Cmd_[1]->setEnabled(false);
  MainModel().bTimeChartCopyEnabled = false;
  placeHead();
  g->scrollToTop();
  // Laps logged before the table was laid out (a race taken up while the program still
  // started) are listed from the log.
  if (!LapLog().empty()) ShowLapLog();
}

void FrmTimeChart::placeHead() {
  QTableWidget* g = GridTime_;
  // In the table the head rows are hidden: the laps scroll under the head's view.
  for (int r = 0; r < kFixedRows && r < g->rowCount(); ++r) {
    if (!g->isRowHidden(r)) g->setRowHidden(r, true);
  }
  for (int c = 0; c < g->columnCount(); ++c) {
    if (head_->columnWidth(c) != g->columnWidth(c)) head_->setColumnWidth(c, g->columnWidth(c));
  }
  const int top = std::max(0, height() - TwipsToPixels(1095));
  const int h = std::min(top, HeadHeight(head_, g->rowCount()));
  head_->setGeometry(0, 0, width(), h);
  g->setGeometry(0, h, width(), std::max(0, top - h));
}

bool FrmTimeChart::atTop() const {
  const QScrollBar* bar = GridTime_->verticalScrollBar();
  return bar->value() <= bar->minimum();
}

int FrmTimeChart::viewFromFoot() const {
  if (atTop()) return -1;
  const QScrollBar* bar = GridTime_->verticalScrollBar();
  return bar->maximum() - bar->value();
}

void FrmTimeChart::keepView(int fromFoot) {
  QTableWidget* g = GridTime_;
  if (fromFoot < 0) {
    g->scrollToTop();
    return;
  }
  // The rows that came above it must be laid out before the view can move past them; the laps
  // below the view's top stay where they were, so its distance from the foot does too.
  g->doItemsLayout();
  QScrollBar* bar = g->verticalScrollBar();
  bar->setValue(std::max(bar->minimum(), bar->maximum() - fromFoot));
}

void FrmTimeChart::TimeGridResize_Set() {
  if (Live().bStartingUp) return;
  const int n = std::min<int>(LaneCount(), GridTime_->columnCount() - 1);
  int active = 0;
  for (int c = 1; c <= n; ++c) {
    if (!gLanes[static_cast<size_t>(c)].bInactive) ++active;
  }
  const double w = PixelsToTwips(width()) - std::max(0, ColumnWidthTwips(GridTime_, 0));
  int each = active > 0 ? static_cast<int>(basic::RoundHalfEven(w / active - 50)) : 0;
  // The columns share the window's width less a margin each; with few columns that margin is
  // narrower than the table's frame and its vertical scroll bar, which would then bring a
  // sideways one: the lanes take what the table shows.
  if (active > 0) {
    // The table's size as resizeEvent gives it (a hidden window has it only once shown).
    QTableWidget* g = GridTime_;
    const int tableHeight =
        std::max(0, height() - TwipsToPixels(1095) - HeadHeight(head_, g->rowCount()));
    int room = width() - 2 * g->frameWidth();
    if (g->verticalHeader()->length() > tableHeight - 2 * g->frameWidth())
      room -= g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
    const int fits = std::max(0, (room - g->columnWidth(0)) / active);
    while (each > 0 && TwipsToPixels(each) > fits) each -= 15;
    each = std::max(0, each);
  }
  for (int c = 1; c <= n; ++c) {
    const LaneRecord& l = gLanes[static_cast<size_t>(c)];
    if (l.bInactive) {
      SetColumnWidthTwips(GridTime_, c, 0);
    } else {
      SetColumnWidthTwips(GridTime_, c, each);
      Cell(GridTime_, 1, c)->setText(l.sDriverName);
    }
  }
  placeHead();
}

void FrmTimeChart::RundenzeitEinfuegen(int16_t FahrerNR, int16_t iRunde,
                                       const QString& dRundenZeit) {
  if (FahrerNR <= 0 || iRunde <= 0) return;
  const auto v = basic::CDbl(dRundenZeit);
  if (!v || !(*v > 0)) return;
  QTableWidget* g = GridTime_;
  if (FahrerNR >= g->columnCount()) return;
  const int view = viewFromFoot();
  if (g->rowCount() < iRunde + kFixedRows) {
    while (g->rowCount() < iRunde + kFixedRows) g->insertRow(kFixedRows);
    Cell(g, g->rowCount() - iRunde, FahrerNR)->setText(dRundenZeit);
    Cell(g, g->rowCount() - iRunde, 0)->setText(QString::number(iRunde));
  } else {
    const int row = g->rowCount() - iRunde;
    Cell(g, row, FahrerNR)->setText(dRundenZeit);
    if (Text(g, row, 0).isEmpty() || iRunde == 1) Cell(g, row, 0)->setText(QString::number(iRunde));
  }
  // The lap is the current cell, but the view stays with the newest laps where it showed them:
  // a lane laps behind would otherwise pull it down to its own laps.
  const bool scroll = g->hasAutoScroll();
  g->setAutoScroll(false);
  g->setCurrentCell(g->rowCount() - iRunde, FahrerNR);
  g->setAutoScroll(scroll);
  keepView(view);
  ShowBest(FahrerNR);
}

int FrmTimeChart::rowOfLap(int lap) const {
  const QTableWidget* g = GridTime_;
  if (lap < 1) return -1;
  const QString number = QString::number(lap);
  const int guess = g->rowCount() - lap;
  if (guess >= kFixedRows && Text(g, guess, 0) == number) return guess;
  for (int r = kFixedRows; r < g->rowCount(); ++r)
    if (Text(g, r, 0) == number) return r;
  return -1;
}

void FrmTimeChart::ShowBest(int16_t FahrerNR) {
  QTableWidget* g = GridTime_;
  if (FahrerNR <= 0 || FahrerNR >= g->columnCount()) return;
  const LaneRecord& l = gLanes[static_cast<size_t>(std::min<int>(FahrerNR, kMaxLanes))];
  const QString number = QString::number(l.lBestLapNumber);
  const QString best = LapText(l.dBestLap, Live().sTimeFormat);
  const int row = rowOfLap(l.lBestLapNumber);
  QString text;
  if (row >= kFixedRows && Text(g, row, FahrerNR) == best) {
    text = best + QStringLiteral(" in ") + number;
  } else {
    // Penalty laps took the lane's best lap: the best of the counted laps still listed, the
    // earlier one of equal laps.
    double low = 0;
    for (int r = g->rowCount() - 1; r >= kFixedRows; --r) {
      if (!(ReadLapNumber(Text(g, r, 0)) >= 1)) continue;  // a penalty row
      const double t = ReadLapNumber(Text(g, r, FahrerNR));
      if (!(t > 0) || (low > 0 && !(t < low))) continue;
      low = t;
      text = Text(g, r, FahrerNR) + QStringLiteral(" in ") + Text(g, r, 0);
    }
  }
  Cell(g, kBestRow, FahrerNR)->setText(text);
}

void FrmTimeChart::ShowLap(const LapLogEntry& lap) {
  // Rows by lap number take a counted lap with a time where it belongs; anything else is laid
  // out anew.
  if (penaltyRows_ > 0 || !Counts(lap) || !lap.bTimed) {
    ShowLapLog();
    return;
  }
  RundenzeitEinfuegen(lap.iLane, lap.iLap,
                      LapText(TicksToSeconds(lap.lapTime), Live().sTimeFormat));
}

namespace {
QString WhyNotCounted(LapKind kind) {
  switch (kind) {
    case LapKind::TankEmpty: return QStringLiteral("Tank leer");
    case LapKind::TyresBurst: return QStringLiteral("Reifen geplatzt");
    default: return QStringLiteral("Strafrunde");
  }
}
}  // namespace

void FrmTimeChart::ShowLapLog() {
  QTableWidget* g = GridTime_;
  const int columns = g->columnCount() - 1;
  if (columns < 1) return;
  const QString fmt = Live().sTimeFormat;
  const QFont reasonFont(QStringLiteral("Arial"), 9);
  // A row's key: the counted lap, and 1, 2, ... for the laps that did not count after it.
  using Key = std::pair<int, int>;
  struct Shown {
    int column;
    const LapLogEntry* lap;
  };
  std::map<Key, std::vector<Shown>, std::greater<Key>> rows;
  std::vector<std::vector<LapLogEntry>> laps(static_cast<size_t>(columns) + 1);
  int lastLap = 0;
  for (int c = 1; c <= columns; ++c) {
    laps[static_cast<size_t>(c)] = LapsOf(c);
    int counted = 0;
    std::map<int, int> after;
    for (const LapLogEntry& e : laps[static_cast<size_t>(c)]) {
      Key key;
      if (Counts(e)) {
        counted = e.iLap;
        key = {counted, 0};
      } else {
        key = {counted, ++after[counted]};
      }
      rows[key].push_back({c, &e});
      lastLap = std::max(lastLap, counted);
    }
  }
  // Every lap number has its row, as one lap after another builds them.
  for (int k = 1; k <= lastLap; ++k) rows.try_emplace({k, 0});

  const int view = viewFromFoot();
  for (int r = g->rowCount() - 1; r >= kFixedRows; --r)
    for (int c = 0; c < g->columnCount(); ++c) delete g->takeItem(r, c);
  g->setRowCount(kFixedRows + std::max<int>(1, static_cast<int>(rows.size())));
  penaltyRows_ = 0;
  int row = kFixedRows;
  for (const auto& [key, shown] : rows) {
    QTableWidgetItem* label = Cell(g, row, 0);
    if (key.second == 0) {
      label->setText(QString::number(key.first));
    } else {
      ++penaltyRows_;
      label->setText(QStringLiteral("Strafrunde"));
      label->setFont(reasonFont);
    }
    for (const Shown& s : shown) {
      QTableWidgetItem* it = Cell(g, row, s.column);
      const QString time = LapText(TicksToSeconds(s.lap->lapTime), fmt);
      if (Counts(*s.lap)) {
        // A lap the source could not time has no time to show, nor to read back as one.
        it->setText(s.lap->bTimed ? time : laptexts::kUntimed);
      } else {
        it->setText(time + QStringLiteral("\n") + WhyNotCounted(s.lap->kind));
        it->setFont(reasonFont);
        it->setForeground(QColor(Qt::red));
      }
    }
    // Room for the time and its reason, whatever the row held before.
    if (key.second != 0) g->setRowHeight(row, QFontMetrics(reasonFont).lineSpacing() * 2 + 6);
    ++row;
  }
  for (int c = 1; c <= columns; ++c) {
    Cell(g, 1, c)->setText(gLanes[static_cast<size_t>(std::min(c, kMaxLanes))].sDriverName);
    ShowBest(static_cast<int16_t>(c));
  }
  placeHead();
  keepView(view);
}

bool FrmTimeChart::RoundTimes(int16_t iDriver) {
  gRoundTimes.assign(1, 0.0);
  const QTableWidget* g = GridTime_;
  if (iDriver < 1 || iDriver >= g->columnCount()) return false;
  for (int i = kFixedRows; i < g->rowCount(); ++i) {
    const double t = ReadLapNumber(Text(g, i, iDriver));
    if (!(t > 0)) continue;
    const double k = basic::RoundHalfEven(ReadLapNumber(Text(g, i, 0)));
    if (!(k >= 1) || k > 32767) continue;
    const size_t lap = static_cast<size_t>(k);
    if (lap >= gRoundTimes.size()) gRoundTimes.resize(lap + 1, 0.0);
    gRoundTimes[lap] = t;
  }
  return false;
}

void FrmTimeChart::AusBlenden() {
  if (QWidget* main = parentWidget()) {
    main->raise();
    main->activateWindow();
  }
  hide();
}

void FrmTimeChart::Kopieren() { GridToClipboard(GridTime_, QString()); }

void FrmTimeChart::closeEvent(QCloseEvent* event) {
  SaveColumnWidths(GridTime_, objectName());
  if (!Live().bClosing) {
    event->ignore();
    hide();
    return;
  }
  QWidget::closeEvent(event);
}

void FrmTimeChart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again, it starts at the newest laps under the head rows.
  placeHead();
  GridTime_->scrollToTop();
}

void FrmTimeChart::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (onHidden) onHidden();
}

QPushButton* FrmTimeChart::buttonOfKey(const QKeyEvent& key) const {
  if (key.modifiers() != Qt::NoModifier) return nullptr;
  QPushButton* b = key.key() == Qt::Key_F9 ? Cmd_[1] : key.key() == Qt::Key_F10 ? Cmd_[0] : nullptr;
  return b && b->isEnabled() ? b : nullptr;
}

namespace {
bool PlainF9(const QKeyEvent& key) {
  return key.key() == Qt::Key_F9 && key.modifiers() == Qt::NoModifier;
}
}  // namespace

bool FrmTimeChart::event(QEvent* event) {
  // F9 is the copy key here, and does nothing until a race has stopped: it does not hide the
  // window through the main window's F9. F10 stays here while its button takes it.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (PlainF9(*key) || buttonOfKey(*key)) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void FrmTimeChart::keyPressEvent(QKeyEvent* event) {
  if (QPushButton* b = buttonOfKey(*event)) {
    b->click();
    return;
  }
  if (PlainF9(*event)) return;
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  // Return and the keypad's Enter press the default button, which hides the window.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      Cmd_[0]->isEnabled()) {
    Cmd_[0]->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

FrmTimeChart::Edge FrmTimeChart::edgeAt(QTableView* view, const QPoint& pos) const {
  Edge e;
  e.view = view;
  // Columns in the head rows, whose borders run through the whole table.
  if (view == head_) {
    for (int c = 0; c < view->model()->columnCount(); ++c) {
      if (view->isColumnHidden(c) || view->columnWidth(c) == 0) continue;
      const int right = view->columnViewportPosition(c) + view->columnWidth(c);
      if (std::abs(pos.x() - right) <= kEdgeGrip) {
        e.column = true;
        e.section = c;
        return e;
      }
    }
  }
  // Rows in the lap-number column.
  const int right0 = view->columnViewportPosition(0) + view->columnWidth(0);
  if (pos.x() < 0 || pos.x() >= right0 - kEdgeGrip) return e;
  const int rows =
      view == head_ ? std::min(kFixedRows, view->model()->rowCount()) : view->model()->rowCount();
  for (int r = 0; r < rows; ++r) {
    if (view->isRowHidden(r)) continue;
    const int bottom = view->rowViewportPosition(r) + view->rowHeight(r);
    if (std::abs(pos.y() - bottom) <= kEdgeGrip) {
      e.section = r;
      return e;
    }
  }
  return e;
}

bool FrmTimeChart::dragEdge(QTableView* view, QEvent* event) {
  auto* me = static_cast<QMouseEvent*>(event);
  const QPoint pos = me->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      if (me->button() != Qt::LeftButton) return false;
      const Edge e = edgeAt(view, pos);
      if (e.section < 0) return false;
      drag_ = e;
      dragFrom_ = e.column ? pos.x() : pos.y();
      dragSize_ = e.column ? view->columnWidth(e.section) : view->rowHeight(e.section);
      return true;
    }
    case QEvent::MouseMove: {
      if (drag_.section < 0) {
        const Edge e = edgeAt(view, pos);
        view->viewport()->setCursor(e.section < 0 ? Qt::ArrowCursor
                                    : e.column    ? Qt::SplitHCursor
                                                  : Qt::SplitVCursor);
        return false;
      }
      if (drag_.view != view) return true;
      if (drag_.column) {
        // The head follows the table's widths.
        GridTime_->setColumnWidth(drag_.section, std::max(0, dragSize_ + pos.x() - dragFrom_));
      } else {
        view->setRowHeight(drag_.section, std::max(1, dragSize_ + pos.y() - dragFrom_));
        if (view == head_) placeHead();
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (drag_.section < 0) return false;
      drag_ = Edge();
      return true;
    case QEvent::MouseButtonDblClick: return edgeAt(view, pos).section >= 0;
    default: return false;
  }
}

bool FrmTimeChart::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (watched == GridTime_->viewport()) return dragEdge(GridTime_, event);
      // Away from a border the head takes no press, drag or click of its own.
      if (watched == head_->viewport()) {
        dragEdge(head_, event);
        return true;
      }
      break;
    case QEvent::Wheel:
      // The wheel over the head scrolls the laps.
      if (watched == head_->viewport()) {
        QApplication::sendEvent(GridTime_->viewport(), event);
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void FrmTimeChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int minPx = TwipsToPixels(kMinTwips);
  if (height() < minPx || width() < minPx) {
    resize(width() < minPx ? TwipsToPixels(kSnapTwips) : width(),
           height() < minPx ? TwipsToPixels(kSnapTwips) : height());
    return;
  }
  const int frameH = TwipsToPixels(1095);
  const int top = std::max(0, height() - frameH);
  fraCMD_->setGeometry(0, top, std::max(0, width() - 2), frameH);
  placeHead();
  // The lane columns share the new width, so a maximised window is not half empty.
  if (isVisible() && GridTime_->columnCount() > 1) TimeGridResize_Set();
}
