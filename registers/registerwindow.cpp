/*
 * Shows one register, drivers or cars, as an editable grid with a filtered list of names beside it
 * and a detail panel for the current row. Both windows share this code; the kind picks the table,
 * which lives outside the window and is also the grid's model. A change of the group combo's text
 * rebuilds the list; an edit in the grid comes back as cellEdited and refreshes groups, list and
 * details. When ShowMe has set a lane, a double click in the list hands the chosen name to that
 * lane. Leaving and closing write a changed table and the grid layout, and closing merely hides
 * the window until the program ends.
 */
#include "registers/registerwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

#include "core/prompt.h"
#include "core/settings.h"
#include "core/twips.h"
#include "race/roster.h"
#include "registers/lookups.h"
#include "registers/studiohook.h"
#include "registers/thumbs.h"
#include "ui/fitting.h"
#include "ui/userstore.h"

namespace {

// Built by the first call of frmDriverManager or frmCarManager and destroyed by
// UnloadRegisterWindows; a reference taken from those functions is valid no longer than that.
std::unique_ptr<RegisterWindow> gDriverWindow;
std::unique_ptr<RegisterWindow> gCarWindow;
// Set only while UnloadRegisterWindows runs: it makes closeEvent accept the close instead of
// hiding the window.
bool gUnloading = false;
// Not owned. It stays null until SetPhotoStudio is called, so the users below test it first.
PhotoStudioHook* gStudio = nullptr;

int Px(int twips) { return TwipsToPixels(twips); }
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

// Every odd row (1, 3, ...) in the register's colour; a password column is edited without
// showing its text.
// In the list of names, a name longer than the list is wide goes on to a second line, as in
// the picture view, instead of running out of the list.
class WrappedNameDelegate : public QStyledItemDelegate {
 public:
  explicit WrappedNameDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The picture view has its own grid size with room for three lines of text, so the usual size
    // hint does there.
    if (view_->viewMode() != QListView::ListMode)
      return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt(option);
    opt.features |= QStyleOptionViewItem::WrapText;
    // Wrapped text is measured against the width of the option's rectangle. It gets the width of
    // the visible list less the spacing on both sides and two pixels; with the width left as it
    // came, a long name would not be measured against the list.
    opt.rect.setWidth(view_->viewport()->width() - 2 * view_->spacing() - 2);
    return QStyledItemDelegate::sizeHint(opt, index);
  }

 private:
  QListView* view_;
};

// Paints and edits the cells of the grid. It asks the table for a column's type when an editor
// opens, so a new or renamed column needs no change here.
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(RegisterTable* table, QColor oddRows, QObject* parent)
      : QStyledItemDelegate(parent), table_(table), oddRows_(oddRows) {}
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Model rows count from 0 and table rows from 1: model row 0 is row 1, so the even model rows
    // are the odd rows of the register.
    if (index.row() % 2 == 0) option->backgroundBrush = oddRows_;
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // Model columns and table columns have the same numbers, the fixed column 0 included; only
    // rows need the shift by one.
    const int type = table_->ColumnType(index.column());
    if (type == coltype::kComboBox || type == coltype::kComboList) {
      // The column's distinct values as its drop-down list; a combo box also takes new text.
      auto* combo = new QComboBox(parent);
      combo->setEditable(type == coltype::kComboBox);
      // Typed text goes into the cell, not into this editor's list; the next editor collects the
      // values afresh through FeldGruppe.
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->addItems(table_->FeldGruppe(index.column()));
      return combo;
    }
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // The base class picks the editor by the cell's data, so the echo mode is set only if it
    // really is a line edit.
    if (auto* e = qobject_cast<QLineEdit*>(w); e && type == coltype::kPassword)
      e->setEchoMode(QLineEdit::Password);
    return w;
  }

 private:
  RegisterTable* table_;
  QColor oddRows_;
};

// What RebuildThumbs stores with each list entry, for the click handlers to read back.
constexpr int kIdRole = Qt::UserRole;
constexpr int kResolutionRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;
// False for an entry that shows its picture's file name because the row has no name; such an entry
// cannot be picked for a lane.
constexpr int kNamedRole = Qt::UserRole + 3;

const QString kPictureFilter =
    QStringLiteral("Bilddateien (*.jpg *.gif *.bmp *.wmf *.tif);;Alle (*)");

}  // namespace

void SetPhotoStudio(PhotoStudioHook* studio) { gStudio = studio; }
PhotoStudioHook* PhotoStudio() { return gStudio; }

// Left edge of the window, counted from the left edge of its screen; all widths are in pixels. A
// window wider than the two panels together is centred, one no wider starts half its width right
// of the middle. On a screen of 1920, a wide window of 900 starts at 960 - 450 = 510, a narrow one
// of 200 at 960 + 100 = 1060.
int RegisterWindowLeft(int screenWidth, int windowWidth) {
  const int panels = Px(regdesign::kAuswahlWidth + regdesign::kGridWidth);
  if (panels >= windowWidth) return screenWidth / 2 + windowWidth / 2;
  return screenWidth / 2 - windowWidth / 2;
}

// The order counts: the controls must exist before the event filter and the table use them, and
// the table must be loaded before the combo and the list can be filled from it.
RegisterWindow::RegisterWindow(RegisterKind kind, QWidget* parent)
    : QWidget(parent, Qt::Tool), kind_(kind) {
  setObjectName(isDriver() ? QStringLiteral("frmDriverManager") : QStringLiteral("frmCarManager"));
  setWindowTitle(isDriver() ? QStringLiteral("Fahrer") : QStringLiteral("Auto"));
  buildControls();
  GrowTextControlsToTheirLine(this);
  // On the application object the filter sees the events of every widget, so it is installed only
  // after buildControls: eventFilter asks lstthumbs for its viewport at once.
  qApp->installEventFilter(this);
  resize(Px(regdesign::kDesignWidth), Px(regdesign::kDesignHeight));
  // Loading the window loads its table.
  DataOpen();
  CmbAuswahl->setEditText(CmbAuswahl->count() > 0 ? CmbAuswahl->itemText(0) : QString());
  // Setting the combo's text rebuilds the list only if the text changes; with no groups it stays
  // empty and no signal comes, so the list is built here in any case.
  RebuildThumbs();
  // RebuildThumbs may just have set the look-ups to a picture column whose row 1 is filled. Here
  // the first picture column counts, filled or not; without one the setting stays.
  const long pic = table().FirstPictureColumn(false);
  if (pic > 0) table().PictureColumnSetting() = static_cast<int16_t>(pic);
  // It first opens centred on the screen.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(x(), s->geometry().top() + (s->geometry().height() - height()) / 2);
  place();
}

RegisterWindow::~RegisterWindow() { qApp->removeEventFilter(this); }

// The table belongs to the program, not to the window: its rows and its changed flag are there
// without a window and outlast it.
RegisterTable& RegisterWindow::table() const { return isDriver() ? DriverTable() : CarTable(); }

// Creates the controls at their design places, given in twips, and connects them at the end, so
// that setting them up starts no handler. The places are relative to the group box that holds the
// control.
void RegisterWindow::buildControls() {
  // Verdana and MS Sans Serif of the design are rarely installed here; their stand-ins are
  // wider than the places the window gives its texts.
  UseDesignFont(this);
  const QFont buttonFont = DesignFont();
  const QFont sansFont = DesignFont();

  fraAuswahl = new QGroupBox(this);
  fraAuswahl->setGeometry(TwipsRect(30, 60, 2445, 7635));
  CmbAuswahl = new QComboBox(fraAuswahl);
  CmbAuswahl->setObjectName(QStringLiteral("CmbAuswahl"));
  CmbAuswahl->setEditable(true);
  CmbAuswahl->setInsertPolicy(QComboBox::NoInsert);
  CmbAuswahl->setGeometry(TwipsRect(60, 180, 2325, 315));
  lstthumbs = new QListWidget(fraAuswahl);
  lstthumbs->setObjectName(QStringLiteral("lstthumbs"));
  lstthumbs->setGeometry(TwipsRect(30, 495, 2295, 6240));
  lstthumbs->setViewMode(QListView::ListMode);
  lstthumbs->setIconSize(QSize(16, 16));
  lstthumbs->setResizeMode(QListView::Adjust);
  lstthumbs->setWordWrap(true);
  lstthumbs->setItemDelegate(new WrappedNameDelegate(lstthumbs));
  chkWithPic = new QCheckBox(QStringLiteral("mit Bild"), fraAuswahl);
  chkWithPic->setGeometry(TwipsRect(45, 6765, 2190, 195));
  lbl = new QLabel(fraAuswahl);
  lbl->setTextFormat(Qt::PlainText);  // the chosen name, as typed
  lbl->setFrameShape(QFrame::Box);
  lbl->setAlignment(Qt::AlignCenter);
  lbl->setWordWrap(true);
  lbl->setGeometry(TwipsRect(60, 6960, 2265, 600));
  cmdOpen = new QPushButton(QStringLiteral("<<"), this);
  cmdOpen->setFont(sansFont);
  cmdOpen->setGeometry(TwipsRect(60, 7740, 2415, 255));

  fraGrid = new QGroupBox(this);
  fraGrid->setGeometry(TwipsRect(2550, 60, 8355, 7635));
  searchBar = new QWidget(fraGrid);
  // The bar takes the top 330 twips of the grid's place. It is hidden at first; chkSearch_Click
  // moves the grid down when it shows the bar.
  searchBar->setGeometry(TwipsRect(195, 210, 8085, 330));
  lblSearch = new QLabel(QStringLiteral("Suche:"), searchBar);
  lblSearch->setGeometry(0, 2, 50, 18);
  lblSearch->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
  txtSearch = new QLineEdit(searchBar);
  txtSearch->setGeometry(52, 0, Px(8085) - 52, 20);
  searchBar->hide();
  sevGrid = new QTableView(fraGrid);
  // Each register keeps its own stored layout.
  sevGrid->setObjectName(isDriver() ? QStringLiteral("sevGrid") : QStringLiteral("sevGridAuto"));
  sevGrid->setGeometry(TwipsRect(195, 210, 8085, 6285));
  sevGrid->setFont(sansFont);
  sevGrid->setShowGrid(true);
  // The model comes before the connection to selectionModel() further down: setModel gives the
  // view a new selection model, and a connection made to the old one would no longer report the
  // current row.
  sevGrid->setModel(&table());
  sevGrid->setWordWrap(false);
  KeepColumnsFitted(sevGrid);
  sevGrid->setItemDelegate(new CellDelegate(
      &table(), isDriver() ? QColor(128, 128, 255) : QColor(0, 255, 255), sevGrid));
  // Double click is left out on purpose of these triggers: the handler below decides whether it
  // opens the picture choice or the cell editor.
  sevGrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  sevGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sevGrid->horizontalHeader()->setSectionsMovable(true);
  sevGrid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  sevGrid->verticalHeader()->setDefaultSectionSize(18);

  const struct {
    // Both the place in cmd and the case in cmd_Click; the numbers 2 and 3 are not used here. The
    // table's order is the order from left to right.
    int index;
    const char* caption;
    int left, top, width;
  } buttons[] = {{0, "&neuer Eintrag", 210, 6600, 1200},
                 {1, "&Löschen", 1500, 6600, 1200},
                 {6, "&Auto Verwaltung", 2910, 6630, 1560},
                 {5, "Foto Studio", 5820, 6600, 1200},
                 {4, "&Schließen", 7080, 6600, 1200}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), fraGrid);
    button->setFont(buttonFont);
    button->setGeometry(TwipsRect(b.left, b.top, b.width, 630));
    cmd[b.index] = button;
    // The index is copied into the handler, since b is gone when the button is clicked.
    connect(button, &QPushButton::clicked, this, [this, i = b.index] { cmd_Click(i); });
  }
  // The car window keeps the same button numbers with other captions; the studio button is hidden,
  // and cmd_Click tests the kind as well.
  if (!isDriver()) {
    cmd[6]->setText(QStringLiteral("Fahrer- verwaltung"));
    cmd[6]->setGeometry(TwipsRect(2850, 6600, 1560, 630));
    cmd[5]->setText(QStringLiteral("&Foto Studio"));
    cmd[5]->hide();
  }
  chkSearch = new QCheckBox(QStringLiteral("Suchleiste einblenden"), fraGrid);
  chkSearch->setGeometry(TwipsRect(240, 7320, 1935, 195));

  lblNewCol = new QGroupBox(QStringLiteral("Neue Spalte"), fraGrid);
  lblNewCol->setGeometry(TwipsRect(1200, 1620, 5985, 3195));
  // The panel lies over the grid, which would show through without a filled background.
  lblNewCol->setAutoFillBackground(true);
  txtName = new QLineEdit(QStringLiteral("Neue Spalte"), lblNewCol);
  txtName->setGeometry(TwipsRect(240, 480, 5500, 315));
  cmbType = new QComboBox(lblNewCol);
  cmbType->setEditable(true);
  cmbType->setInsertPolicy(QComboBox::NoInsert);
  cmbType->setGeometry(TwipsRect(240, 1080, 5500, 315));
  cmdNewCol[0] = new QPushButton(QStringLiteral("&OK"), lblNewCol);
  cmdNewCol[0]->setGeometry(TwipsRect(240, 2280, 1500, 500));
  cmdNewCol[1] = new QPushButton(QStringLiteral("&Abbrechen"), lblNewCol);
  cmdNewCol[1]->setGeometry(TwipsRect(4240, 2280, 1500, 500));
  lblNewCol->hide();

  fraList = new QGroupBox(this);
  fraList->setGeometry(TwipsRect(10920, 60, 3075, 7635));
  Pic = new QLabel(fraList);
  Pic->setGeometry(TwipsRect(150, 300, 2775, 2355));
  Pic->setScaledContents(true);
  Pic->hide();
  ListDrv = new QListWidget(fraList);
  ListDrv->setGeometry(TwipsRect(180, 2790, 2775, 4545));

  mnuMyPopUp = new QMenu(this);
  mnuNewCol = mnuMyPopUp->addAction(QStringLiteral("Neue Spalte"));
  mnuColRename = mnuMyPopUp->addAction(QStringLiteral("Splate umbenennen"));
  mnuColDelete = mnuMyPopUp->addAction(QStringLiteral("Spalte löschen"));
  mnuColcancel = mnuMyPopUp->addAction(QStringLiteral("Abbruch"));

  connect(cmdOpen, &QPushButton::clicked, this, &RegisterWindow::cmdOpen_Click);
  // Any change of the combo's text rebuilds the list, whether typed, chosen or set by code. Code
  // that sets a different text therefore needs no RebuildThumbs of its own, unless it blocks the
  // combo's signals.
  connect(CmbAuswahl, &QComboBox::editTextChanged, this, [this] { RebuildThumbs(); });
  connect(lstthumbs, &QListWidget::itemClicked, this, [this] { lstthumbs_Click(); });
  connect(chkWithPic, &QCheckBox::clicked, this, &RegisterWindow::chkWithPic_Click);
  connect(chkSearch, &QCheckBox::clicked, this, &RegisterWindow::chkSearch_Click);
  connect(txtSearch, &QLineEdit::textChanged, this, &RegisterWindow::SearchFor);
  connect(cmdNewCol[0], &QPushButton::clicked, this, [this] { cmdNewCol_Click(0); });
  connect(cmdNewCol[1], &QPushButton::clicked, this, [this] { cmdNewCol_Click(1); });
  connect(mnuNewCol, &QAction::triggered, this, &RegisterWindow::ShowNewColumnPanel);
  connect(mnuColRename, &QAction::triggered, this, &RegisterWindow::mnuColRename_Click);
  connect(mnuColDelete, &QAction::triggered, this, &RegisterWindow::mnuColDelete_Click);
  connect(&table(), &RegisterTable::cellEdited, this, &RegisterWindow::onCellEdited);
  // A picture column opens the picture choice, any other editable cell its editor. The row is
  // shifted by one because PictureChoice takes table rows, which start at 1.
  connect(sevGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (table().ColumnType(i.column()) == table().gImageColumnType) {
      PictureChoice(i.row() + 1, i.column());
    } else if (table().flags(i) & Qt::ItemIsEditable) {
      sevGrid->edit(i);
    }
  });
  QHeaderView* header = sevGrid->horizontalHeader();
  connect(header, &QHeaderView::customContextMenuRequested, this,
          [this, header](const QPoint& pos) {
            const int col = header->logicalIndexAt(pos);
            if (col >= 0) OpenColumnMenu(col, header->mapToGlobal(pos));
          });
  // The direction flips with every click, whichever header is clicked, so a click on another
  // column does not start again in a fixed direction. The sort reorders the table's own rows, and
  // with them the row numbers the rest of the program uses.
  connect(header, &QHeaderView::sectionClicked, this, [this](int col) {
    sortDescending_ = !sortDescending_;
    sevGrid->horizontalHeader()->setSortIndicatorShown(true);
    sevGrid->horizontalHeader()->setSortIndicator(
        col, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    table().sort(col, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  });
  connect(header, &QHeaderView::sectionMoved, this, [this] { onHeaderMoved(); });
  connect(sevGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Row 0 stands for no current row and empties the detail panel.
            ShowDetail(current.isValid() ? current.row() + 1 : 0);
          });
  // After a reset the columns may be others, so order and visibility are taken from the table
  // again.
  connect(&table(), &QAbstractItemModel::modelReset, this, [this] { applyHeaderOrder(); });
}

// The table is loaded only if nobody has opened it yet; loading it again would discard edits not
// yet written. The stored grid layout comes before applyHeaderOrder, so the table's column
// positions win over those in the layout.
void RegisterWindow::DataOpen() {
  RegisterTable& t = table();
  if (!t.Opened()) t.DataOpen();
  GruppenFuellen();
  LoadGridLayout(sevGrid);
  applyHeaderOrder();
  cmdOpen->setText(QStringLiteral("<<"));
}

// Brings the header into the table's display order from left to right. Each move takes a section
// from further right, so the places already filled stay as they are. With the header at 0, 1, 2
// and the order 0, 2, 1, place 1 fetches section 2 from place 2, and place 2 is then right
// already.
void RegisterWindow::applyHeaderOrder() {
  RegisterTable& t = table();
  QHeaderView* header = sevGrid->horizontalHeader();
  // moveSection raises sectionMoved; without this flag onHeaderMoved would store each intermediate
  // order in the definition file.
  applyingOrder_ = true;
  const QVector<int> order = t.DisplayOrder();
  for (int visual = 0; visual < order.size(); ++visual) {
    // -1 when the header has no such section; it is then passed over.
    const int from = header->visualIndex(order[visual]);
    if (from >= 0 && from != visual) header->moveSection(from, visual);
  }
  for (long c = 0; c <= t.GetColumnCount(); ++c) {
    const RegisterTable::Column* col = t.column(c);
    sevGrid->setColumnHidden(static_cast<int>(c), col && !col->visible);
  }
  applyingOrder_ = false;
}

// Takes over an order the user has dragged and writes it to the definition file at once, not only
// on leaving.
void RegisterWindow::onHeaderMoved() {
  if (applyingOrder_) return;
  QHeaderView* header = sevGrid->horizontalHeader();
  // The fixed column stays first, whichever column was dragged past it; the stored positions
  // count the others from it.
  if (header->visualIndex(0) > 0) {
    // Putting the fixed column back raises sectionMoved again; the flag keeps this handler from
    // running inside itself.
    applyingOrder_ = true;
    header->moveSection(header->visualIndex(0), 0);
    applyingOrder_ = false;
  }
  QVector<int> order;
  for (int visual = 0; visual < header->count(); ++visual) order << header->logicalIndex(visual);
  // The table gets the order first, because SaveColumnPositions writes the positions the table
  // holds.
  table().SetDisplayOrder(order);
  table().SaveColumnPositions();
}

// Refills the group list and keeps the text in the edit field, even if no row has that group any
// more. The signals are blocked because clear and addItems change the text for a moment, and each
// change would rebuild the list; a caller that needs a new list calls RebuildThumbs itself.
void RegisterWindow::GruppenFuellen() {
  const QString text = CmbAuswahl->currentText();
  const QSignalBlocker block(CmbAuswahl);
  CmbAuswahl->clear();
  CmbAuswahl->addItems(table().Groups());
  CmbAuswahl->setEditText(text);
}

// Rebuilds the list of names for the group in the combo. The old entries and their selection are
// lost, so item pointers must not be kept across a call.
void RegisterWindow::RebuildThumbs() {
  lstthumbs->clear();
  RegisterTable& t = table();
  for (const ThumbEntry& e : BuildThumbList(t, CmbAuswahl->currentText())) {
    // Given the list as its parent, the item is appended to it and deleted by it.
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(e.thumb)), e.text, lstthumbs);
    item->setData(kIdRole, e.idnum);
    item->setData(kResolutionRole, e.resolution);
    item->setData(kPathRole, e.fullPath);
    item->setData(kNamedRole, e.named);
  }
  // The look-ups follow the first picture column whose row 1 holds something; with none they keep
  // the column they had.
  const long pic = t.FirstPictureColumn(true);
  if (pic > 0) t.PictureColumnSetting() = static_cast<int16_t>(pic);
}

void RegisterWindow::setWidthTwips(int twips) {
  resize(Px(twips), height());
  // A hidden window gets its resize event only when it is shown, so the new place is not left to
  // resizeEvent alone.
  place();
}

// Sets the horizontal place alone and leaves the height on the screen as it is. It depends on the
// width and so has to follow every change of it.
void RegisterWindow::place() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  move(s->geometry().left() + RegisterWindowLeft(s->geometry().width(), width()), y());
}

void RegisterWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// The caption is the state: "<<" means wide and the click narrows, ">>" means narrow and the click
// widens.
void RegisterWindow::cmdOpen_Click() {
  if (cmdOpen->text() == QLatin1String("<<")) {
    cmdOpen->setText(QStringLiteral(">>"));
    setWidthTwips(regdesign::kNarrowWidth);
  } else {
    cmdOpen->setText(QStringLiteral("<<"));
    setWidthTwips(regdesign::kWideWidth);
  }
}

// Shows the window for picking, wide with bAll and narrow without. iSpur is the lane a pick goes
// to; 0 or less leaves tag_ empty, which reads back as lane 0 and turns picking off.
void RegisterWindow::ShowMe(bool bVisible, bool bAll, int16_t iSpur) {
  // The width first: a window shown for the first time keeps the size it was mapped with
  // when the window manager gets the new one only afterwards.
  cmdOpen->setText(bAll ? QStringLiteral(">>") : QStringLiteral("<<"));
  // The caption was set to the opposite state just before, so this click ends in the wanted one:
  // bAll sets ">>", and the click makes it "<<" and the window wide.
  cmdOpen_Click();
  tag_ = iSpur <= 0 ? QString() : QString::number(iSpur);
  if (bVisible) {
    show();
    raise();
    activateWindow();
  }
}

void RegisterWindow::ShowByButton(bool bSetWidth) {
  show();
  raise();
  activateWindow();
  if (bSetWidth) setWidthTwips(regdesign::kButtonWidth);
}

// Common end of a pick: the race display is brought up to date where its type calls for it, then
// the window saves and hides.
void RegisterWindow::afterPick() {
  if (Live().iDisplayType == 1) {
    Screen().IntGridMorePlayer();
    Screen().InitGridMorePlayerResize();
  }
  Leave();
}

// Gives the chosen name to the lane from ShowMe. With no current entry nothing is set, yet the
// window still leaves; an entry that is not selected or has no name of its own keeps it open.
void RegisterWindow::lstthumbs_DblClick() {
  const int lane = tag_.toInt();
  if (lane <= 0) return;
  // Under a race the window is there to look: the lane keeps its driver and car.
  if (!RegisterPickAllowed()) return;
  QListWidgetItem* item = lstthumbs->currentItem();
  if (item) {
    if (!item->isSelected()) return;
    // A row without a name is listed under its picture's file name, which is nobody's name.
    if (!item->data(kNamedRole).toBool()) return;
    const QString name = item->text();
    // The entry carries only its name, so the row is looked up by group and name; the empty
    // picture name adds nothing to tell two equal names apart.
    const long row = table().IDNumSearch(CmbAuswahl->currentText(), name, QString());
    if (isDriver())
      SetDriverName(static_cast<int16_t>(lane), name, row, 0);
    else
      SetCarName(static_cast<int16_t>(lane), name, row);
  }
  afterPick();
}

void RegisterWindow::lstthumbs_Click() {
  QListWidgetItem* item = lstthumbs->currentItem();
  if (!item || !item->isSelected()) return;
  // For example "7 Anna" for the entry with ID 7.
  lbl->setText(item->data(kIdRole).toString() + QLatin1Char(' ') + item->text());
}

// Enter in the combo gives the typed text itself to the lane as the driver's name. It is not
// looked up in the register, so row 0 is passed instead of a row number.
void RegisterWindow::CmbAuswahl_Enter() {
  if (!isDriver()) return;  // the car window has no key handler on its combo
  const int lane = tag_.toInt();
  if (lane <= 0 || !RegisterPickAllowed()) return;
  SetDriverName(static_cast<int16_t>(lane), CmbAuswahl->currentText(), 0, 0);
  afterPick();
}

void RegisterWindow::cmd_Click(int index) {
  switch (index) {
    case 0: newRow(); break;
    case 1: deleteRows(); break;
    case 4: Leave(); break;
    case 5:
      if (gStudio && isDriver()) {
        gStudio->ShowModal();
        // The studio wrote the picture into the driver's row; the list shows it at once.
        if (gStudio->NewPictureThisShowing()) {
          RebuildThumbs();
          ShowDetail(sevGrid->currentIndex().isValid() ? sevGrid->currentIndex().row() + 1 : 0);
        }
      }
      break;
    case 6:
      // This window leaves first, so its edits are written and it is hidden before the other
      // register comes up.
      Leave();
      if (isDriver())
        frmCarManager().ShowByButton(true);
      else
        frmDriverManager().ShowByButton(false);
      break;
    default: break;
  }
}

// Adds a row, numbers it, saves at once and opens its name cell. NeueZeilenNummer numbers the last
// row, so it must run while the new row is still the last. With five rows before, AddRow returns 6
// and the model index is 5.
void RegisterWindow::newRow() {
  RegisterTable& t = table();
  const long row = t.AddRow();
  const QModelIndex name = t.index(static_cast<int>(row - 1), static_cast<int>(t.gNameColumn));
  sevGrid->setCurrentIndex(name);
  t.NeueZeilenNummer();
  t.Save();
  // The combo follows the new row's group; if that differs from its text, the list is rebuilt by
  // the signal.
  CmbAuswahl->setEditText(t.GetCellText(row, t.gGroupColumn));
  if (isVisible()) sevGrid->edit(name);
}

void RegisterWindow::deleteRows() {
  // Return keeps the rows.
  if (MsgBox(QStringLiteral("Markierte(n) Zeile(n) löschen?"),
             vb::YesNo | vb::Question | vb::DefaultButton2) != vb::Yes)
    return;
  QList<long> rows;
  // The selection is a list of cells, so a row with three selected cells is in here three times.
  for (const QModelIndex& i : sevGrid->selectionModel()->selectedIndexes()) rows << i.row() + 1;
  // With nothing selected, the row of the current cell is meant.
  if (rows.isEmpty() && sevGrid->currentIndex().isValid())
    rows << sevGrid->currentIndex().row() + 1;
  // This sets the changed flag; the file itself is written when the window leaves or closes.
  table().DeleteRows(rows);
  GruppenFuellen();
  // A deleted driver must not stay in the list, where a pick would still take it.
  RebuildThumbs();
}

// Brings groups, list and details up to date after an edit in the grid. What counts afterwards is
// the current row, which need not be the edited one; the edited row stands in when there is no
// current cell.
void RegisterWindow::onCellEdited(long iRow, long iCol, const QString&) {
  RegisterTable& t = table();
  if (t.gGroupColumn == 0) t.gGroupColumn = 1;
  if (iCol == 1) GruppenFuellen();
  const long current = sevGrid->currentIndex().isValid() ? sevGrid->currentIndex().row() + 1 : iRow;
  // With column 1 as the group column, the list is rebuilt once either way: here if the row's
  // group is the one shown, otherwise by the signal of setEditText below.
  if (t.GetCellText(current, 1) == CmbAuswahl->currentText()) RebuildThumbs();
  const QString group = t.GetCellText(current, t.gGroupColumn);
  if (group != CmbAuswahl->currentText()) CmbAuswahl->setEditText(group);
  ShowDetail(current);
}

// Shows row iRow in the detail panel; a number below 1 just empties it.
void RegisterWindow::ShowDetail(long iRow) {
  ListDrv->clear();
  Pic->hide();
  if (iRow < 1) return;
  const QString file = table().DetailPicture(iRow);
  // The box appears only if the file could really be read as a picture.
  if (!file.isEmpty()) pictureBoxShowsFile(file) ? Pic->show() : Pic->hide();
  ListDrv->addItems(table().DetailLines(iRow));
}

bool RegisterWindow::pictureBoxShowsFile(const QString& file) {
  QImageReader reader(file);
  // The content decides the format, so a picture saved under the wrong file ending still shows.
  reader.setDecideFormatFromContent(true);
  const QImage img = reader.read();
  Pic->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
  return !img.isNull();
}

// Puts a new picture into a cell, from the photo studio or from a file dialog. For a driver, Yes
// leads to the studio alone, with no file dialog after it; No goes on to the dialog. A cancelled
// dialog leaves the cell as it was.
void RegisterWindow::PictureChoice(long iRow, long iCol) {
  RegisterTable& t = table();
  if (t.ColumnType(iCol) != t.gImageColumnType) return;
  if (isDriver()) {
    const int answer = MsgBox(QStringLiteral("Foto-Studio starten?"), vb::YesNo | vb::Question);
    if (answer == vb::Yes) {
      if (!gStudio) return;
      gStudio->ShowModal();
      // Only a picture saved (or an existing one kept) in this showing replaces the cell.
      if (gStudio->NewPictureThisShowing()) {
        t.SetCellText(iRow, iCol, t.StoredPicturePath(gStudio->sDriverPicFileNamePS()));
        // The cell is set by code, not through the view, so the changed flag and the refresh of
        // list and details are seen to here.
        t.SetDataChanged(true);
        RebuildThumbs();
        ShowDetail(iRow);
      }
      return;
    }
  }
  PromptRequest r;
  r.kind = PromptKind::OpenFile;
  r.filter = kPictureFilter;
  r.defaultText = lastChosenFile_;
  r.title = QStringLiteral("Bild auswählen");
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted || a.text.isEmpty()) return;
  lastChosenFile_ = a.text;
  t.SetCellText(iRow, iCol, t.StoredPicturePath(a.text));
  t.SetDataChanged(true);
  // The box keeps its visibility: a row without a picture had it hidden. The detail list of
  // the row shown names the new picture.
  pictureBoxShowsFile(a.text);
  if (sevGrid->currentIndex().isValid() && sevGrid->currentIndex().row() + 1 == iRow) {
    ListDrv->clear();
    ListDrv->addItems(t.DetailLines(iRow));
  }
  // The list needs rebuilding only if the row belongs to the group shown and the picture is in the
  // column used for it.
  if (iCol == t.gImageColumn && t.GetCellText(iRow, t.gGroupColumn) == CmbAuswahl->currentText())
    RebuildThumbs();
}

void RegisterWindow::OpenColumnMenu(int iCol, const QPoint& globalPos) {
  // popup returns at once and the menu's actions run later, so the column is kept for them here.
  iMenuColumn = iCol;
  mnuMyPopUp->popup(globalPos);
}

void RegisterWindow::ShowNewColumnPanel() {
  cmbType->clear();
  for (const ColumnTypeEntry& e : NewColumnTypes()) cmbType->addItem(e.entry);
  cmbType->setCurrentIndex(1);  // "Text"
  lblNewCol->show();
  lblNewCol->raise();
}

// 0 is OK, anything else closes the panel without a new column. A name of blanks only counts as
// empty: the default name comes back and the panel stays open.
void RegisterWindow::cmdNewCol_Click(int index) {
  if (index == 0) {
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
      txtName->setText(QStringLiteral("Neue Spalte"));
      return;
    }
    RegisterTable& t = table();
    const long col =
        t.AddUserColumn(name, TypeNameForEntry(cmbType->currentText()), QStringLiteral("0"));
    // Marks the table for writing; the file is written on leaving.
    t.SetDataChanged(true);
    sevGrid->setColumnHidden(static_cast<int>(col), false);
  }
  lblNewCol->hide();
}

void RegisterWindow::mnuColRename_Click() {
  RegisterTable& t = table();
  const RegisterTable::Column* c = t.column(iMenuColumn);
  if (!c) return;
  const QString name =
      InputBox(QStringLiteral("Neuer Spaltenname : "), QStringLiteral("Spalte: ") + c->caption);
  // Empty input leaves the caption as it is. Column 0 may be renamed, though it cannot be deleted.
  if (name.isEmpty()) return;
  t.RenameColumn(iMenuColumn, name, true);
}

void RegisterWindow::mnuColDelete_Click() {
  RegisterTable& t = table();
  const RegisterTable::Column* c = t.column(iMenuColumn);
  // Column 0 holds the IDs and cannot be deleted.
  if (!c || iMenuColumn < 1) return;
  const QString q = QStringLiteral("Splate: ") + c->caption + QStringLiteral("\r\n löschen?");
  if (MsgBox(q, vb::YesNo | vb::Question | vb::DefaultButton2) != vb::Yes) return;
  if (t.RemoveColumn(iMenuColumn)) t.Save();
}

// Jumps to the first cell that begins with the search text, row by row and from column 0, starting
// at row 1 for every change of the text. Case does not matter. The text "a?b" becomes "\Aa.b.*"
// and finds "AXB 1" but not "1 axb".
void RegisterWindow::SearchFor(const QString& text) {
  if (text.isEmpty()) return;
  // The search text followed by "*": '*' and '?' are wildcards, everything else literal.
  QString pattern = QStringLiteral("\\A");
  for (const QChar ch : text + QLatin1Char('*')) {
    if (ch == QLatin1Char('*'))
      pattern += QStringLiteral(".*");
    else if (ch == QLatin1Char('?'))
      pattern += QLatin1Char('.');
    else
      pattern += QRegularExpression::escape(QString(ch));
  }
  const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
  RegisterTable& t = table();
  for (long r = 1; r <= t.GetRowCount(); ++r) {
    for (long c = 0; c <= t.GetColumnCount(); ++c) {
      // A jump to a password cell would tell that its hidden text begins with what was typed.
      if (t.ColumnType(c) == coltype::kPassword) continue;
      if (re.match(t.GetCellText(r, c)).hasMatch()) {
        sevGrid->setCurrentIndex(t.index(static_cast<int>(r - 1), static_cast<int>(c)));
        return;
      }
    }
  }
}

void RegisterWindow::chkWithPic_Click() {
  if (chkWithPic->isChecked()) {
    lstthumbs->setViewMode(QListView::IconMode);
    lstthumbs->setIconSize(QSize(kThumbSize, kThumbSize));
    // Room for a name of up to three lines under its picture.
    lstthumbs->setGridSize(
        QSize(kThumbSize + 10, kThumbSize + 10 + 3 * lstthumbs->fontMetrics().lineSpacing()));
    lstthumbs->setWordWrap(true);
  } else {
    lstthumbs->setViewMode(QListView::ListMode);
    lstthumbs->setIconSize(QSize(16, 16));
    // An invalid size turns the fixed grid off, so the rows take their height from
    // WrappedNameDelegate again.
    lstthumbs->setGridSize(QSize());
    lstthumbs->doItemsLayout();
  }
}

void RegisterWindow::chkSearch_Click() {
  const bool on = chkSearch->isChecked();
  searchBar->setVisible(on);
  lblSearch->setText(QStringLiteral("Suche:"));
  // The grid gives up at the top what the bar needs and keeps its lower edge: with the bar, top
  // 540 and height 5955, without it 210 and 6285, both ending at 6495.
  const int top = on ? 210 + 330 : 210;
  sevGrid->setGeometry(TwipsRect(195, top, 8085, 6285 - (top - 210)));
  if (on) txtSearch->setFocus();
}

// Sees the events of the whole program and acts on just two kinds: a double click in this window's
// list, and keys sent to a widget of this window. Everything else is passed on.
bool RegisterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstthumbs->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // The first click of the double click has made its entry current.
    lstthumbs_DblClick();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Keeps the keys of other windows out; each register window has its own filter on the
    // application.
    if (w && w->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F10 &&
          (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        Leave();
        return true;
      }
      // The combo holds the focus for its edit field and hands keys on to it directly; a key
      // sent to the edit field itself comes up to the combo too, as the field leaves Enter.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w == CmbAuswahl) {
        // The key is not swallowed here, so the combo still gets its Enter afterwards.
        CmbAuswahl_Enter();
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Writes what has changed and hides the window; it stays built, with its table loaded. If writing
// fails, the changed flag stays set and the next leaving tries again.
void RegisterWindow::Leave() {
  // Written now, not at the program's end: a crash or a power cut later in the evening keeps
  // the edits.
  RegisterTable& t = table();
  if (t.DataChanged()) t.Save();
  SaveGridLayout(sevGrid);
  hide();
}

void RegisterWindow::keyPressEvent(QKeyEvent* event) {
  // Reached only when no control took the key (an open cell editor drops its text on Escape):
  // Escape leaves as F10 does, the edits written.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Leave();
    return;
  }
  QWidget::keyPressEvent(event);
}

void RegisterWindow::closeEvent(QCloseEvent* event) {
  RegisterTable& t = table();
  // The car register is written at every close, the driver register only when changed. A table
  // whose load did not complete is not written in either case.
  if (!isDriver() || t.DataChanged()) t.Save();
  SaveGridLayout(sevGrid);
  // Only at the program's end does the window really close; otherwise it hides and can be shown
  // again as it is.
  if (Live().bClosing || gUnloading) {
    event->accept();
    return;
  }
  event->ignore();
  hide();
}

// The first call builds the window, which also loads the driver table if it is not open yet.
RegisterWindow& frmDriverManager() {
  if (!gDriverWindow) gDriverWindow = std::make_unique<RegisterWindow>(RegisterKind::Driver);
  return *gDriverWindow;
}

RegisterWindow& frmCarManager() {
  if (!gCarWindow) gCarWindow = std::make_unique<RegisterWindow>(RegisterKind::Car);
  return *gCarWindow;
}

// Null as long as the window has not been built; asking here does not build it.
RegisterWindow* ExistingDriverManager() { return gDriverWindow.get(); }
RegisterWindow* ExistingCarManager() { return gCarWindow.get(); }

void UnloadRegisterWindows() {
  // A driver register changed while its window was never built (a picture stored from the
  // photo studio) is saved as the window's closing would have saved it.
  if (!gDriverWindow && DriverTable().Opened() && DriverTable().DataChanged()) DriverTable().Save();
  // close() runs closeEvent, which saves table and layout; the flag makes it accept, and only then
  // is the window deleted. It is cleared at the end, so a window built later hides on closing as
  // usual.
  gUnloading = true;
  for (auto* w : {&gCarWindow, &gDriverWindow}) {
    if (*w) (*w)->close();
    w->reset();
  }
  gUnloading = false;
}

namespace {
// Lets the rest of the program open the windows through the Registers interface. It holds no state
// of its own; each call goes to the window, which is built if need be.
class RegisterWindows final : public Registers {
 public:
  void ShowMe(bool bVisible, bool bAll, int16_t iSpur) override {
    frmDriverManager().ShowMe(bVisible, bAll, iSpur);
  }
  void CarShowMe(bool bVisible, bool bAll, int16_t iSpur) override {
    frmCarManager().ShowMe(bVisible, bAll, iSpur);
  }
  void ShowDriverManager() override { frmDriverManager().ShowByButton(true); }
};
}  // namespace

Registers& RegisterWindowsService() {
  static RegisterWindows service;
  return service;
}
