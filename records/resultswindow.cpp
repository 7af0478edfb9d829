#include "records/resultswindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/lanes.h"
#include "race/services.h"
#include "race/stop.h"
#include "records/overall.h"
#include "records/ranking.h"
#include "records/results.h"
#include "ui/fitting.h"
#include "ui/gridhelpers.h"
#include "ui/namefit.h"
#include "ui/plaintext.h"
#include "ui/questionowner.h"
#include "ui/userstore.h"

namespace {

const QString kFormName = QStringLiteral("frmTOP");
const QString kRecordTag = QStringLiteral("Streckenrekord:");

// Design size of the window and of the page area, in twips.
constexpr int kDesignWidth = 9465;
constexpr int kDesignHeight = 6690;

// Every table keeps all its columns in view (a long name or date wraps in its cell): nothing to
// scroll sideways for at the window's design size. A width the user gave a column stays while
// the columns fit.
QTableWidget* MakeGrid(const QString& name) {
  auto* grd = new QTableWidget;
  grd->setObjectName(name);
  grd->setSelectionBehavior(QAbstractItemView::SelectRows);
  grd->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grd->verticalHeader()->hide();
  // Rows as low as a line of text, as the list grids of the program show them.
  grd->verticalHeader()->setMinimumSectionSize(grd->fontMetrics().height() + 4);
  grd->verticalHeader()->setDefaultSectionSize(grd->fontMetrics().height() + 6);
  grd->horizontalHeader()->setSectionsClickable(true);
  grd->horizontalHeader()->setHighlightSections(false);
  grd->setWordWrap(false);
  // Dates, names and the long titles get their room; a large window shares its width out.
  KeepLaneColumnsInView(grd, true);
  // The marked rows show only while the grid has the focus.
  QPalette p = grd->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Inactive, QPalette::Text));
  grd->setPalette(p);
  return grd;
}

QLabel* MakeTitle(const QString& text, const QColor& colour) {
  auto* l = new QLabel(text);
  QFont f(QStringLiteral("Arial"), 12);
  f.setBold(true);
  l->setFont(f);
  l->setMinimumHeight(QFontMetrics(f).boundingRect(text).height() + 2);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  return l;
}

QWidget* Titled(QLabel* title, QTableWidget* grid) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(title);
  v->addWidget(grid, 1);
  return w;
}

// A page with two titled grids: side by side for two lanes, the second below the first
// otherwise; the stretch follows the design sizes.
QWidget* TwoGridPage(QWidget* first, QWidget* second, bool sideBySide, int firstSize,
                     int secondSize) {
  auto* page = new QWidget;
  QBoxLayout* box = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(page))
                               : static_cast<QBoxLayout*>(new QVBoxLayout(page));
  box->setContentsMargins(4, 4, 4, 4);
  box->addWidget(first, firstSize);
  box->addWidget(second, secondSize);
  return page;
}

// The press is on the grip between two sections, where the header resizes a column.
bool OnSectionGrip(const QHeaderView* header, int x) {
  const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
  const int col = header->logicalIndexAt(x);
  if (col < 0) return false;
  const int left = header->sectionViewportPosition(col);
  const int right = left + header->sectionSize(col);
  return x >= right - grip || (x < left + grip && header->visualIndex(col) > 0);
}

// Titles wrap at their blanks where the columns are narrow ("schnellste Runde [sec.]" on two
// lines), so every column of a table fits the window's width; the header takes two lines.
void WrapTitles(QTableWidget* grd) {
  QHeaderView* header = grd->horizontalHeader();
  const QFontMetrics fm(header->font());
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int lines = 2 * fm.lineSpacing() + 2 * margin;
  for (int c = 0; c < grd->columnCount(); ++c) {
    QTableWidgetItem* it = grd->horizontalHeaderItem(c);
    if (!it) continue;
    // The narrowest width that holds the title on two lines.
    const QStringList words = it->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int narrowest = fm.horizontalAdvance(words.join(QLatin1Char(' ')));
    for (qsizetype i = 1; i < words.size(); ++i) {
      narrowest = std::min(narrowest,
                           std::max(fm.horizontalAdvance(words.mid(0, i).join(QLatin1Char(' '))),
                                    fm.horizontalAdvance(words.mid(i).join(QLatin1Char(' ')))));
    }
    it->setTextAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    it->setSizeHint(QSize(narrowest + 4 * margin, lines));
  }
}

// The widths the user dragged columns to are kept beside the grid's widths, so that the next
// opening fits the other columns around them as this one did.
QString ChosenKey(const QTableWidget* grd, int col) {
  return UserStoreKey(kFormName + grd->objectName(), QStringLiteral("Wahl%1").arg(col));
}

void SaveChosenWidths(const QTableWidget* grd) {
  const std::vector<int> chosen = ChosenColumnWidths(grd);
  if (chosen.empty()) return;
  auto store = OpenUserStore(ProgramFileName());
  for (int c = 0; c < static_cast<int>(chosen.size()); ++c) {
    const int px = chosen[static_cast<size_t>(c)];
    if (px > 0) {
      store->setValue(ChosenKey(grd, c), QString::number(PixelsToTwips(px)));
    } else {
      store->remove(ChosenKey(grd, c));
    }
  }
}

void LoadChosenWidths(QTableWidget* grd) {
  auto store = OpenUserStore(ProgramFileName());
  std::vector<int> chosen(static_cast<size_t>(grd->columnCount()), -1);
  for (int c = 0; c < grd->columnCount(); ++c) {
    bool ok = false;
    const int twips = store->value(ChosenKey(grd, c)).toString().toInt(&ok);
    // Wider than any screen is no choice.
    if (ok && twips > 0 && twips < 15 * 10000) chosen[static_cast<size_t>(c)] = TwipsToPixels(twips);
  }
  SetChosenColumnWidths(grd, chosen);
}

// The grid cleared to its header and one empty placeholder row; then its stored widths.
void InitGrid(QTableWidget* grd, const QString& header) {
  SaveChosenWidths(grd);
  SaveColumnWidths(grd, kFormName);
  grd->clear();
  const QStringList titles = header.split(QLatin1Char('|'));
  grd->setColumnCount(static_cast<int>(titles.size()));
  grd->setHorizontalHeaderLabels(titles);
  WrapTitles(grd);
  grd->setRowCount(1);
  LoadColumnWidths(grd, kFormName);
  LoadChosenWidths(grd);
}

// The rows in place of the placeholder; an empty list keeps it.
void FillGrid(QTableWidget* grd, const std::vector<QStringList>& rows) {
  if (rows.empty()) return;
  grd->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const QStringList& cells = rows[static_cast<size_t>(r)];
    for (int c = 0; c < grd->columnCount() && c < cells.size(); ++c) {
      auto* it = new QTableWidgetItem(cells[c]);
      if (c == 1) it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grd->setItem(r, c, it);
    }
  }
}

QString CellText(const QTableWidget* grd, int gridRow, int col) {
  const QTableWidgetItem* it = grd->item(gridRow - 1, col);
  return it ? it->text() : QString();
}

struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

ResultsWindow::ResultsWindow(QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), mainWindow_(mainWindow) {
  setObjectName(kFormName);
  setModal(true);
  buildWindow();
  formLoad();
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::buildWindow() {
  setWindowTitle(QStringLiteral("Ergebnisse"));
  resize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));

  Grid = MakeGrid(QStringLiteral("Grid"));
  GridTop = MakeGrid(QStringLiteral("GridTop"));
  GridTOPGes = MakeGrid(QStringLiteral("GridTOPGes"));
  GridGESTabelle = MakeGrid(QStringLiteral("GridGESTabelle"));
  GridTabelle = MakeGrid(QStringLiteral("GridTabelle"));

  const QColor ranking(128, 64, 0), points(0, 128, 128);
  Label1[0] = MakeTitle(QStringLiteral("Rangliste"), ranking);
  Label1[1] = MakeTitle(QStringLiteral("Punktetabelle"), points);
  Label1[2] = MakeTitle(QStringLiteral("Aktuelle Punktetabelle"), points);
  Label1[3] = MakeTitle(QStringLiteral("Aktuelle Rangliste"), ranking);

  // Two lanes: the tables beside the rankings; otherwise below them.
  const bool twoLanes = Live().iLaneCount == 2;
  SSTab1 = new QTabWidget;
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  SSTab1->addTab(TwoGridPage(Titled(Label1[3], GridTop), Titled(Label1[2], GridTabelle), twoLanes,
                             twoLanes ? 5000 : 2800, twoLanes ? 4000 : 2105),
                 QStringLiteral("Aktuelle Rangliste (F1)"));
  SSTab1->addTab(TwoGridPage(Titled(Label1[0], GridTOPGes), Titled(Label1[1], GridGESTabelle),
                             twoLanes, twoLanes ? 4395 : 2800, twoLanes ? 4875 : 2105),
                 QStringLiteral("Gesamte Ranglisten (F2)"));
  auto* listPage = new QWidget;
  auto* listBox = new QVBoxLayout(listPage);
  listBox->setContentsMargins(4, 4, 4, 4);
  listBox->addWidget(Grid);
  SSTab1->addTab(listPage, QStringLiteral("Gesamte Zeitliste (F3)"));

  const char* const captions[4] = {"&Schließen", "&kopieren F9", "&Löschen",
                                   "Strecken- rekord löschen F7"};
  for (int i = 0; i < 4; ++i) {
    Cmd[i] = new QPushButton(QString::fromUtf8(captions[i]));
    Cmd[i]->setObjectName(QStringLiteral("Cmd%1").arg(i));
    Cmd[i]->setAutoDefault(false);
    connect(Cmd[i], &QPushButton::clicked, this, [this, i] { cmd_Click(i); });
  }

  auto* recordFrame = new QFrame;
  recordFrame->setFrameShape(QFrame::StyledPanel);
  auto* recordBox = new QHBoxLayout(recordFrame);
  recordBox->setContentsMargins(6, 2, 6, 2);
  lblStreckenRekord = new QLabel;
  lblStreckenRekord->setObjectName(QStringLiteral("lblStreckenRekord"));
  lblStreckenRekord->setProperty("Tag", kRecordTag);
  lblStreckenRekord->setMinimumWidth(TwipsToPixels(3000));
  // A long holder's name goes on a second line rather than under the buttons.
  lblStreckenRekord->setWordWrap(true);
  recordBox->addWidget(lblStreckenRekord);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(recordFrame, 1);
  for (int i = 3; i >= 0; --i) buttons->addWidget(Cmd[i]);  // from right to left: 0, 1, 2, 3

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  main->addWidget(SSTab1, 1);
  main->addLayout(buttons);

  connect(SSTab1, &QTabWidget::currentChanged, this,
          [this](int page) { Cmd[2]->setEnabled(page != 1); });

  // The record holder's name shows as typed.
  ShowLabelsPlain(this);
  // The window sees the keys before its controls; the two sortable grids their header presses.
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  Grid->horizontalHeader()->viewport()->installEventFilter(this);
  GridTop->horizontalHeader()->viewport()->installEventFilter(this);
}

void ResultsWindow::formLoad() {
  WaitCursor wait;
  const SettingsRecord& s = Live();
  setWindowTitle(windowTitle() + QStringLiteral(" aus Datei: ") + s.sRaceLogFile);
  initGrids();
  gridFuellen();
  FillGrid(GridTop, CurrentRankingRows());
  FillGrid(GridTabelle, CurrentPointsRows(LaneCount()));
  lblStreckenRekord->setText(TrackRecordText());
  SSTab1->setCurrentIndex(2);
  Grid->setCurrentItem(nullptr);
  Grid->clearSelection();
}

void ResultsWindow::initGrids() {
  const QString points = PointsTableHeader(LaneCount(), CarIdMode());
  InitGrid(Grid, kRecordsListHeader);
  InitGrid(GridTop, kCurrentRankingHeader);
  InitGrid(GridTOPGes, kOverallRankingHeader);
  InitGrid(GridGESTabelle, points);
  InitGrid(GridTabelle, points);
}

// The records list and, from it, both overall tables.
void ResultsWindow::gridFuellen() {
  const QuestionOwner owner(this);
  const SettingsRecord& s = Live();
  const QString path = JoinPath(s.sRaceLogFolder, s.sRaceLogFile);
  if (!FileExists(path)) return;
  std::vector<RaceLogRow> lines;
  if (!ReadRaceLog(path, &lines)) {
    MsgBox(QString::number(err::kPathFileAccess) + QStringLiteral(": ") +
           ErrorDescription(err::kPathFileAccess));
    return;
  }
  const std::vector<RaceLogRow> list = RecordsList(lines);
  std::vector<QStringList> rows;
  rows.reserve(list.size());
  for (const RaceLogRow& r : list) rows.emplace_back(r.col.begin(), r.col.end());
  FillGrid(Grid, rows);
  FillGrid(GridTOPGes, OverallRankingRows(OverallRanking(list)));
  FillGrid(GridGESTabelle, OverallPointsRows(OverallPointsTable(list, LaneCount()), LaneCount()));
}

void ResultsWindow::cmd_Click(int Index) {
  const QuestionOwner owner(this);
  switch (Index) {
    case 0: close(); break;
    case 1: {
      QTableWidget* grids[3] = {GridTop, GridTOPGes, Grid};
      GridToClipboard(grids[std::clamp(SSTab1->currentIndex(), 0, 2)], QString());
      break;
    }
    case 2: deleteData(); break;
    case 3: resetTrackRecord(); break;
    default: break;
  }
}

void ResultsWindow::resetTrackRecord() {
  const QuestionOwner owner(this);
  if (MsgBox(kResetRecordQuestion, kDeleteQuestionStyle) != vb::Yes) return;
  // A race under way that is thrown away later leaves it reset.
  TrackRecordReset();
  lblStreckenRekord->setText(lblStreckenRekord->property("Tag").toString());
  Screen().SetStatusBar();
  // Like every deleting action, it closes the window.
  close();
}

void ResultsWindow::deleteData() {
  const QuestionOwner owner(this);
  const int page = SSTab1->currentIndex();
  const QList<QTableWidgetSelectionRange> marked = Grid->selectedRanges();
  const bool rowMarked = page == 2 && !marked.isEmpty() && Grid->currentRow() >= 0;
  if (MsgBox(DeleteQuestion(page, rowMarked), kDeleteQuestionStyle) != vb::Yes) return;

  const SettingsRecord& s = Live();
  if (page == 0) {
    ClearRankingTables();
  } else if (page == 2 && rowMarked) {
    // Grid rows count the header as row 0.
    gridZeilenLoeschen(Grid->currentRow() + 1,
                       (marked.first().topRow() == Grid->currentRow() ? marked.first().bottomRow()
                                                                      : marked.first().topRow()) +
                           1);
  } else if (page == 2) {
    const QString path = JoinPath(s.sRaceLogFolder, s.sRaceLogFile);
    if (QFile::exists(path)) {
      QFile::rename(path,
                    JoinPath(s.sRaceLogFolder,
                             RecordsBackupName(s.sRaceLogFile, QDateTime::currentDateTime())));
      if (QFile::exists(path)) QFile::remove(path);
    }
  }
  close();
}

void ResultsWindow::gridZeilenLoeschen(int iVon, int iBis) {
  WaitCursor wait;
  if (iBis < iVon) std::swap(iVon, iBis);
  iVon = std::max(iVon, 1);
  iBis = std::min(iBis, Grid->rowCount());

  std::vector<DeleteKeyRecord> keys;
  for (int r = iVon; r <= iBis; ++r) {
    const auto date = ParseRaceDate(CellText(Grid, r, RaceLogRow::kDate));
    if (!date) {
      MsgBox(QStringLiteral("Windows Datums Format umstellen auf mm.dd.yyyy"), vb::OKOnly);
      return;
    }
    keys.push_back({CellText(Grid, r, RaceLogRow::kName), *date});
  }

  // A new file from the kept lines replaces the records file in one step: whatever fails, the
  // old file stays as it was.
  const SettingsRecord& s = Live();
  const QString path = JoinPath(s.sRaceLogFolder, s.sRaceLogFile);
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    WriteLogFile(QStringLiteral("GridZeilenLoeschen"),
                 in.exists() ? err::kPathFileAccess : err::kFileNotFound, true);
    return;
  }
  const QByteArray kept = WithoutMarkedLines(in.readAll(), keys);
  in.close();
  if (!WriteBytesAtomic(path, kept)) {
    WriteLogFile(QStringLiteral("GridZeilenLoeschen"), err::kPathFileAccess, true);
  }
}

bool ResultsWindow::handleKey(int key, Qt::KeyboardModifiers modifiers) {
  switch (ResultsKeyAction(key, modifiers)) {
    case ResultsKey::None: return false;
    case ResultsKey::Page0: SSTab1->setCurrentIndex(0); break;
    case ResultsKey::Page1: SSTab1->setCurrentIndex(1); break;
    case ResultsKey::Page2: SSTab1->setCurrentIndex(2); break;
    case ResultsKey::ResetRecord: cmd_Click(3); break;
    case ResultsKey::Delete: cmd_Click(2); break;  // on every page, whatever the button says
    case ResultsKey::Copy: cmd_Click(1); break;
    case ResultsKey::Close: cmd_Click(0); break;
  }
  return true;
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (handleKey(k->key(), k->modifiers())) return true;
  } else if (event->type() == QEvent::MouseButtonPress) {
    for (QTableWidget* grd : {Grid, GridTop}) {
      if (watched != grd->horizontalHeader()->viewport()) continue;
      auto* m = static_cast<QMouseEvent*>(event);
      const int x = m->position().toPoint().x();
      // A press on a grip is the user resizing the column, not a sort.
      if (OnSectionGrip(grd->horizontalHeader(), x)) break;
      const int col = grd->horizontalHeader()->logicalIndexAt(x);
      if (col >= 0) GridSortieren(grd, col, m->button() != Qt::LeftButton);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ResultsWindow::takeMainWindowPlace() {
  if (mainWindow_) setGeometry(mainWindow_->geometry());
}

void ResultsWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) takeMainWindowPlace();
  QDialog::changeEvent(event);
}

void ResultsWindow::showEvent(QShowEvent* event) {
  takeMainWindowPlace();
  QDialog::showEvent(event);
}

void ResultsWindow::done(int r) {
  if (!unloaded_) {
    unloaded_ = true;
    for (QTableWidget* grd : {Grid, GridTop, GridTOPGes, GridGESTabelle, GridTabelle}) {
      SaveChosenWidths(grd);
      SaveColumnWidths(grd, kFormName);
    }
  }
  QDialog::done(r);
}
