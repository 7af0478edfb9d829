// The main window's resizing, its pause panel and the multi-lane grid's mouse handlers and
// pop-up menus.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "race/buttons.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/pause.h"
#include "race/roster.h"
#include "race/services.h"
#include "screen/gridmenus.h"
#include "screen/mainwindow.h"
#include "screen/resizer.h"
#include "screen/twolanescreen.h"
#include "ui/gridhelpers.h"
#include "ui/userstore.h"

namespace {
// These three heights are in twips and pass through TwipsToPixels before they reach a widget.
constexpr int kTopBarTwips = 495;
constexpr int kKeyBarTwips = 600;
constexpr int kPausePanelTwips = 1215;
constexpr const char* kFormName = "frmMain";

// Packs red into the low byte, green into the second and blue into the third, the order ToQColor
// in mainwindow.cpp unpacks. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
int32_t FromQColor(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }
}  // namespace

// ---- resizing ----

void FrmMain::placeDesign() {
  // The frames at their design places; from here the resizer keeps them proportional.
  QWidget* c = centralWidget();
  // A stored design size of 0 or less counts as not set and falls back to 12000 by 8595 twips, the
  // size the constructor gives the window.
  const int W = TwipsToPixels(Live().lMainDesignWidth > 0 ? Live().lMainDesignWidth : 12000);
  // The status bar lies outside the central widget, so its height comes off before the frames
  // share out the rest.
  const int H = TwipsToPixels(Live().lMainDesignHeight > 0 ? Live().lMainDesignHeight : 8595) -
                statusBar()->height();
  c->resize(W, H);
  const int top = TwipsToPixels(kTopBarTwips), keys = TwipsToPixels(kKeyBarTwips);
  fra0_->setGeometry(0, 0, W, top);
  fraMore_->setGeometry(0, top, W, H - top - keys);
  // The middle frame's size at design scale is kept, because the frame itself changes size with
  // the window.
  designFrameWidth_ = W;
  designFrameHeight_ = H - top - keys;
  // The two-lane host covers exactly the same area as fraMore_; it starts out hidden.
  twoHost_->setGeometry(0, top, W, H - top - keys);
  fra3_->setGeometry(0, H - keys, W, keys);
  // buildPausePanel creates this field, so it has to run before placeDesign, as it does in the
  // constructor.
  txPauseSetFocus_->setGeometry(W - 12, 4, 8, 8);
  // buildControls keeps no member for these two labels, so they are found by object name. The
  // label ends 16 pixels from the right edge and the square picture stands 4 pixels to its left:
  // with W = 800 and top = 33 the label starts at 720 and the 25-pixel picture at 691.
  if (auto* lblInfo = fra0_->findChild<QLabel*>(QStringLiteral("lblInfo"))) {
    const int pic = top - 8;
    lblInfo->setGeometry(W - 16 - 64, 0, 64, top);
    if (auto* picInfo = fra0_->findChild<QLabel*>(QStringLiteral("picInfo")))
      picInfo->setGeometry(W - 16 - 64 - 4 - pic, 4, pic, pic);
  }
  resize1_ = std::make_unique<ProportionalResizer>(c);
  // The grid screen, the two-lane screen and the message label place their own children.
  resize1_->KeepChildren(fraMore_);
  resize1_->KeepChildren(twoHost_);
  // The two-lane position panel grows its texts with the screen.
  if (two_) resize1_->KeepFonts(two_->fraPos);
  resize1_->Exclude(lbl0_);
  // Comes after all the geometry and exceptions above, so that the design places are the ones
  // recorded.
  resize1_->Record();
  // The settings are read at each call, so a changed design size counts from the next resize.
  // iLastWindowState_ is what Form_Resize stored last, which lets a change between normal,
  // maximised and minimised be told from a plain change of size.
  resize1_->AutoResize = [this] {
    const SettingsRecord& s = Live();
    resizing::AutoResize(WindowStateNumber(), iLastWindowState_,
                         QSize(PixelsToTwips(width()), PixelsToTwips(height())),
                         QSize(s.lMainDesignWidth > 0 ? s.lMainDesignWidth : 12000,
                               s.lMainDesignHeight > 0 ? s.lMainDesignHeight : 8595),
                         resize1_->switches);
  };
}

// Minimised is tested first because Qt can report a window as minimised and maximised at once.
// Full screen counts as maximised.
int16_t FrmMain::WindowStateNumber() const {
  if (isMinimized()) return resizing::kMinimised;
  if (isMaximized() || isFullScreen()) return resizing::kMaximised;
  return resizing::kNormal;
}

// The pause panel is a child of the window and not of the central widget the resizer works on, so
// it is placed by hand here. During start-up that is left out, but the window state is still
// stored.
void FrmMain::Form_Resize() {
  if (!Live().bStartingUp) {
    // The grid takes the whole frame when the chart is folded: layoutGridScreen does that at
    // every size of the frame.
    if (fraPause_ && fraPause_->isVisible()) placePausePanel();
  }
  iLastWindowState_ = WindowStateNumber();
}

// ---- pause panel ----

void FrmMain::buildPausePanel() {
  // With the window as parent the panel can lie over the central widget's frames without taking
  // room from them.
  fraPause_ = new QGroupBox(QStringLiteral("Pause Einstellungen"), this);
  fraPause_->setObjectName(QStringLiteral("fraPauseOptWindows"));
  fraPause_->setAutoFillBackground(true);
  fraPause_->hide();
  auto* h = new QHBoxLayout(fraPause_);
  h->setContentsMargins(6, 2, 6, 4);
  chkPauseLight_ = new QCheckBox(QStringLiteral("mit Startampel einblenden"), fraPause_);
  chkPauseLight_->setObjectName(QStringLiteral("chk0"));
  chkPauseLight_->setFocusPolicy(Qt::NoFocus);
  // clicked comes from the user only, so a setChecked while rendering does not end up here. The
  // model takes the tick before chk_Click, which is handed nothing but the index.
  connect(chkPauseLight_, &QCheckBox::clicked, this, [](bool on) {
    MainModel().pausePanel.chk0 = on;
    chk_Click(0);
  });
  h->addWidget(chkPauseLight_);
  h->addSpacing(12);
  auto* label = new QLabel(QStringLiteral("Strafrunden für Fahrer:"), fraPause_);
  label->setObjectName(QStringLiteral("Label1"));
  // A penalty never takes a lane below 0 laps. Said under the caption, in its width, so the
  // list and the buttons keep their places.
  auto* limit = new QLabel(QStringLiteral("(höchstens die\ngefahrenen Runden)"), fraPause_);
  limit->setObjectName(QStringLiteral("lblStrafeGrenze"));
  QFont small = limit->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  limit->setFont(small);
  auto* caption = new QVBoxLayout;
  caption->setSpacing(0);
  caption->addWidget(label);
  caption->addWidget(limit);
  h->addLayout(caption);
  lstDriverStrafe_ = new QListWidget(fraPause_);
  lstDriverStrafe_->setObjectName(QStringLiteral("lstDriverStrafe"));
  // The lane number sits far right behind the blanks, out of sight.
  lstDriverStrafe_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstDriverStrafe_->setTextElideMode(Qt::ElideNone);
  lstDriverStrafe_->setFocusPolicy(Qt::NoFocus);
  // itemChanged also fires when the program sets a tick, which is why renderPausePanel blocks the
  // list's signals. The vector grows on demand: a tick in row 3 of an empty one makes it four
  // long, with rows 0 to 2 false.
  connect(lstDriverStrafe_, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    PausePanelState& p = MainModel().pausePanel;
    const int row = lstDriverStrafe_->row(it);
    if (row < 0) return;
    if (p.lstDriverChecked.size() <= static_cast<size_t>(row))
      p.lstDriverChecked.resize(static_cast<size_t>(row) + 1, false);
    p.lstDriverChecked[static_cast<size_t>(row)] = it->checkState() == Qt::Checked;
  });
  h->addWidget(lstDriverStrafe_, 1);
  txtStrafe_ = new QLineEdit(fraPause_);
  txtStrafe_->setObjectName(QStringLiteral("txtStrafe"));
  // One character matches the scroll bar's range of 0 to 9.
  txtStrafe_->setMaxLength(1);
  txtStrafe_->setFixedWidth(TwipsToPixels(375));
  txtStrafe_->setAlignment(Qt::AlignCenter);
  // textEdited reports typing only, so the setText in renderPausePanel does not write back to the
  // model.
  connect(txtStrafe_, &QLineEdit::textEdited, this,
          [](const QString& t) { MainModel().pausePanel.txtStrafe = t; });
  h->addWidget(txtStrafe_);
  vSStrafe_ = new QScrollBar(Qt::Vertical, fraPause_);
  vSStrafe_->setObjectName(QStringLiteral("vSStrafe"));
  vSStrafe_->setRange(0, 9);
  vSStrafe_->setFocusPolicy(Qt::NoFocus);
  // valueChanged fires for setValue too; without the blocker in renderPausePanel, drawing the
  // model would run vSStrafe_Change again.
  connect(vSStrafe_, &QScrollBar::valueChanged, this, [](int v) {
    MainModel().pausePanel.vSStrafe = static_cast<int16_t>(v);
    vSStrafe_Change();
  });
  h->addWidget(vSStrafe_);
  cmdStrafe_ = new QPushButton(QStringLiteral("&setzen"), fraPause_);
  cmdStrafe_->setObjectName(QStringLiteral("cmdStrafe"));
  cmdStrafe_->setFocusPolicy(Qt::NoFocus);
  connect(cmdStrafe_, &QPushButton::clicked, this, [] { cmdStrafe_Click(); });
  h->addWidget(cmdStrafe_);

  // An 8 by 8 pixel field that exists to hold the keyboard focus. It sits on the top bar, so it
  // can take the focus while the pause panel is hidden, and being read-only it takes in no typed
  // text.
  txPauseSetFocus_ = new QLineEdit(fra0_);
  txPauseSetFocus_->setObjectName(QStringLiteral("txPauseSetFocus"));
  txPauseSetFocus_->setToolTip(QStringLiteral("um den focus bei pause setzten"));
  txPauseSetFocus_->setReadOnly(true);
  txPauseSetFocus_->setFrame(false);
  txPauseSetFocus_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
}

// The panel spans the window's width just above the status bar. In a window 600 high, with a panel
// of 81 and a status bar of 22, it starts at 497; in one too low for it, it starts at 0 so that
// its top stays in view.
void FrmMain::placePausePanel() {
  const int h = TwipsToPixels(kPausePanelTwips);
  fraPause_->setGeometry(0, std::max(0, height() - h - statusBar()->height()), width(), h);
}

void FrmMain::renderPausePanel() {
  // The tick box shows the setting it switches each time the panel comes up: the settings file
  // or a mode change may have set it since.
  if (MainModel().pausePanel.bVisible && !fraPause_->isVisible())
    MainModel().pausePanel.chk0 = Live().bPauseStartLight;
  const PausePanelState& p = MainModel().pausePanel;
  {
    // The blockers end with this block. Until then no change made here reaches the handlers that
    // write to the model.
    const QSignalBlocker b1(chkPauseLight_), b2(lstDriverStrafe_), b3(vSStrafe_);
    chkPauseLight_->setChecked(p.chk0);
    // The comparison uses the full texts kept under UserRole, since the drawn names lack the lane
    // number. The list is rebuilt only when they differ, so an unchanged list keeps its items and
    // scroll position.
    QStringList shown;
    for (int i = 0; i < lstDriverStrafe_->count(); ++i)
      shown << lstDriverStrafe_->item(i)->data(Qt::UserRole).toString();
    if (shown != p.lstDriverStrafe) {
      lstDriverStrafe_->clear();
      // The last two characters go first, then the blanks before them: "Meier     3" is drawn as
      // "Meier".
      for (const QString& t : p.lstDriverStrafe) {
        // The item ends in the lane number the engine reads, meant to stay out of sight: a
        // wide list (a maximised window) would show it, so the name alone is drawn.
        QString name = t.left(t.size() - 2);
        while (name.endsWith(QLatin1Char(' '))) name.chop(1);
        auto* it = new QListWidgetItem(name, lstDriverStrafe_);
        it->setData(Qt::UserRole, t);
        // Without the selectable flag a row can be ticked but never highlighted.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      }
    }
    // Ticks are set on every pass, also when the list was not rebuilt. A row beyond the end of
    // lstDriverChecked counts as not ticked.
    for (int i = 0; i < lstDriverStrafe_->count(); ++i) {
      const bool on = static_cast<size_t>(i) < p.lstDriverChecked.size() &&
                      p.lstDriverChecked[static_cast<size_t>(i)];
      lstDriverStrafe_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    vSStrafe_->setValue(p.vSStrafe);
  }
  // setText moves the cursor to the end, so it is left out when the text already agrees, as it
  // does while the user types.
  if (txtStrafe_->text() != p.txtStrafe) txtStrafe_->setText(p.txtStrafe);
  if (p.bVisible) {
    placePausePanel();
    fraPause_->show();
    fraPause_->raise();
  } else {
    fraPause_->hide();
  }
}

void FrmMain::SetPauseFocus() { txPauseSetFocus_->setFocus(Qt::OtherFocusReason); }

// ---- menus ----

void FrmMain::buildMenus() {
  mnuMorePlayer_ = new QMenu(QStringLiteral("MorePlayer"), this);
  mnuMorePlayer_->setObjectName(QStringLiteral("mnuMorePlayer"));
  QMenu* lanes = mnuMorePlayer_->addMenu(QStringLiteral("Spur aktivieren"));
  // Entries are numbered like the lanes, 1 to 8; slot 0 of mnuAktiv_ stays unused.
  for (int i = 1; i <= 8; ++i) {
    QAction* a = lanes->addAction(QStringLiteral("&%1 aktivieren").arg(i));
    a->setCheckable(true);
    a->setChecked(true);
    connect(a, &QAction::triggered, this, [this, i](bool) {
      mnuAktiv_Click(static_cast<int16_t>(i));
      renderLaneMenu(i);  // the tick is the lane's state, not the click's
    });
    mnuAktiv_[static_cast<size_t>(i)] = a;
  }
  QMenu* colours = mnuMorePlayer_->addMenu(QStringLiteral("Farbe setzen"));
  // The empty first name keeps the index equal to the number mnuFarbe_Click expects: 1 text, 2
  // background, 3 reset.
  const char* const kColours[4] = {"", "Schrift", "Hintergrund", "Zurücksetzen"};
  for (int i = 1; i <= 3; ++i) {
    QAction* a = colours->addAction(QString::fromUtf8(kColours[i]));
    connect(a, &QAction::triggered, this,
            [this, i](bool) { mnuFarbe_Click(static_cast<int16_t>(i)); });
    mnuFarbe_[static_cast<size_t>(i)] = a;
  }
  QMenu* fonts = mnuMorePlayer_->addMenu(QStringLiteral("Schriftart"));
  const char* const kClasses[3] = {"Texte", "Zahlen", "Zeiten"};
  for (int c = 0; c < 3; ++c) {
    QAction* a = fonts->addAction(QString::fromUtf8(kClasses[c]));
    connect(a, &QAction::triggered, this, [this, c](bool) { mnuClassFont_Click(c); });
    mnuClassFont_[static_cast<size_t>(c)] = a;
  }
  fonts->addAction(mnuSchriftSize_);
  // Qt has already flipped the tick when triggered arrives. Putting the old state back lets the
  // handler flip it once: a ticked entry arrives with on = false, is ticked again, and
  // mnuSchriftSize_Click then unticks it.
  connect(mnuSchriftSize_, &QAction::triggered, this, [this](bool on) {
    mnuSchriftSize_->setChecked(!on);  // the click handler sets the tick itself
    mnuSchriftSize_Click();
  });
  QMenu* pics = mnuMorePlayer_->addMenu(QStringLiteral("Fahrer-/Autobild anzeigen"));
  pics->addAction(mnuBild_);
  pics->addAction(mnuBildMax_);
  for (QAction* a : {mnuBild_, mnuBildMax_}) {
    connect(a, &QAction::triggered, this, [this](bool) {
      IntGridMorePlayer();
      InitGridMorePlayerResize();
    });
  }
  QMenu* show = mnuMorePlayer_->addMenu(QStringLiteral("Anzeige"));
  // These two actions were created and connected in buildControls; a second connection here would
  // run their handlers twice per click.
  show->addAction(mnuDiagramm_);
  show->addAction(mnuGap_);

  mnuRoundTimeV_ = new QMenu(QStringLiteral("Runden Darstellung"), this);
  mnuRoundTimeV_->setObjectName(QStringLiteral("mnuRoundTimeV"));
  for (int i = 0; i < 2; ++i) {
    QAction* a = mnuRZ_V_[static_cast<size_t>(i)];
    mnuRoundTimeV_->addAction(a);
    connect(a, &QAction::triggered, this,
            [this, i](bool) { mnuRZ_V_Click(static_cast<int16_t>(i)); });
  }

  mnuCol_ = new QMenu(QStringLiteral("Spalte"), this);
  mnuCol_->setObjectName(QStringLiteral("mnuCol"));
  // Both captions are replaced in GridMore_Click by ones made from the clicked column's header.
  mnuColSchriftart_ = mnuCol_->addAction(QStringLiteral("Spalten Schriftart"));
  mnuColSchriftartDefault_ = mnuCol_->addAction(QStringLiteral("Spalten Schriftart zurücksetzten"));
  connect(mnuColSchriftart_, &QAction::triggered, this, [this](bool) { mnuColSchriftart_Click(); });
  connect(mnuColSchriftartDefault_, &QAction::triggered, this,
          [this](bool) { mnuColSchriftartDefault_Click(); });
}

// An index below 1 redraws all eight entries, an index from 1 to 8 just that lane's.
void FrmMain::renderLaneMenu(int index) {
  const MainWindowModel& m = MainModel();
  for (int i = 1; i <= 8; ++i) {
    if (index >= 1 && index != i) continue;
    mnuAktiv_[static_cast<size_t>(i)]->setChecked(m.mnuAktivChecked[static_cast<size_t>(i)]);
    mnuAktiv_[static_cast<size_t>(i)]->setEnabled(m.mnuAktivEnabled[static_cast<size_t>(i)]);
  }
}

void FrmMain::IntMorePlayerPoPupMenue(int16_t iSpuranzahl) {
  gridmenus::PrepareLaneMenu(iSpuranzahl, MainModel().mnuAktivEnabled);
  ModelChanged(ModelPart::LaneMenu, -1);
}

// A click is a left press followed by a left release. The second press of a double click arrives
// as another event type, so its release finds pressed_ false and makes no second click. Returning
// false lets the table handle the event as well.
bool FrmMain::gridMouse(QEvent* event) {
  auto* me = static_cast<QMouseEvent*>(event);
  if (event->type() == QEvent::MouseButtonPress) {
    pressed_ = me->button() == Qt::LeftButton;
    GridMore_MouseDown(me->button(), me->position().toPoint());
  } else if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton &&
             pressed_) {
    pressed_ = false;
    GridMore_Click();
  }
  return false;
}

void FrmMain::GridMore_MouseDown(Qt::MouseButton button, const QPoint& pos) {
  const GridColumnsRecord& g = gGridColumns;
  gridmenus::Press p;
  p.left = button == Qt::LeftButton;
  p.right = button == Qt::RightButton;
  // The caption row is drawn taller than the design's row (two lines of captions); a press
  // is measured as on the design's rows.
  const int head = GridMore_->rowHeight(0), design = TwipsToPixels(headerRowTwips());
  // Inside the caption row the position is scaled, below it shifted. With a drawn height of 40 and
  // a design height of 20, y = 30 becomes 15 and y = 50 becomes 30.
  const int y = pos.y() < head ? pos.y() * design / std::max(1, head) : pos.y() - head + design;
  p.yTwips = PixelsToTwips(y);
  // Row and column come from the real position, because rowAt and columnAt work on the drawn
  // sizes. Both give -1 outside the cells.
  p.row = GridMore_->rowAt(pos.y());
  p.column = GridMore_->columnAt(pos.x());
  pressColumn_ = p.column;
  const gridmenus::PressOutcome out =
      gridmenus::OnPress(p, mnuSchriftSize_->isChecked(), Live().iRaceMode, g);
  // Stored before any menu opens, since mnuFarbe_Click later reads this row as the lane to colour.
  if (out.setsClickedRow) Live().iClickedRow = static_cast<int16_t>(p.row);
  const QPoint at = GridMore_->viewport()->mapToGlobal(pos);
  switch (out.action) {
    // -1 arms the column menu; it opens in GridMore_Click, when the button is released.
    case gridmenus::PressAction::ArmColumnMenu: vFontMenuColumn_ = -1; break;
    case gridmenus::PressAction::LaneMenu:
      // The entries' enabled states are brought up to date before the menu shows. popup returns at
      // once, so the race is not held up while the menu stands open.
      IntMorePlayerPoPupMenue(LaneCount());
      mnuCol_->hide();
      mnuMorePlayer_->popup(at);
      break;
    case gridmenus::PressAction::LapTimesMenu: mnuRoundTimeV_->popup(at); break;
    case gridmenus::PressAction::DriverWindow:
      // The group race's drivers rotate once its run's message is answered: nobody is put on
      // a lane before that.
      if (GroupRaceMessageOpen()) break;
      DriverRegister().ShowMe(true, false, static_cast<int16_t>(p.row));
      break;
    case gridmenus::PressAction::CarAndDriverWindows:
      if (GroupRaceMessageOpen()) break;
      // The driver window last: the lane gets its driver picked first, in front of the car.
      DriverRegister().CarShowMe(true, false, static_cast<int16_t>(p.row));
      DriverRegister().ShowMe(true, false, static_cast<int16_t>(p.row));
      break;
    case gridmenus::PressAction::None: break;
  }
}

// vFontMenuColumn_ has three states: empty for no column, -1 for armed by the press, and 0 or more
// for the column the menu belongs to. An empty optional also differs from -1, so an unarmed click
// ends here.
void FrmMain::GridMore_Click() {
  if (vFontMenuColumn_ != -1) return;
  const int c = pressColumn_;
  if (c < 0 || c >= GridMore_->columnCount()) {
    vFontMenuColumn_.reset();
    return;
  }
  // Stays set after the menu opens, as the two column font handlers read it once an entry is
  // chosen.
  vFontMenuColumn_ = c;
  const QTableWidgetItem* head = GridMore_->item(0, c);
  const QString header = head ? head->text() : QString();
  mnuColSchriftart_->setText(gridmenus::ColumnFontCaption(header));
  mnuColSchriftartDefault_->setText(gridmenus::ColumnFontResetCaption(header));
  mnuCol_->popup(QCursor::pos());
}

void FrmMain::GridMore_LostFocus() { saveGridColumnWidths(); }

// Both parameters go in as the dialog's starting font and come back as the chosen one. Cancelling
// leaves them untouched and returns false. mnuClassFont_Click passes references into gGridColumns,
// so the new values are in place before the grid is laid out and the parameters are saved.
bool FrmMain::SchriftArt(QString& vFontName, int16_t& iFontSize) {
  PromptRequest r;
  r.kind = PromptKind::Font;
  r.font = gridmenus::ClassFontStart(vFontName, iFontSize);
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted) return false;
  vFontName = a.font.family();
  iFontSize = gridmenus::ChosenSize(a.font);
  InitGridMorePlayerResize();
  ParameterSpeichern();
  return true;
}

void FrmMain::mnuClassFont_Click(int iClass) {
  if (iClass < 0 || iClass > 2) return;
  GridColumnsRecord& g = gGridColumns;
  SchriftArt(g.aClassFontName[static_cast<size_t>(iClass)],
             g.aClassFontSize[static_cast<size_t>(iClass)]);
}

void FrmMain::mnuColSchriftart_Click() {
  GridColumnsRecord& g = gGridColumns;
  // Tested before the conversion to size_t, where -1 would turn into a huge index.
  if (!vFontMenuColumn_ || *vFontMenuColumn_ < 0) return;
  const size_t c = static_cast<size_t>(*vFontMenuColumn_);
  // GridMore_Click checked the column against the grid's column count, not against the length of
  // these two arrays.
  if (c >= g.aColumnFontSize.size() || c >= g.aColumnFontName.size()) return;
  PromptRequest r;
  r.kind = PromptKind::Font;
  r.font = gridmenus::ColumnFontStart(g.aColumnFontName[c], g.aColumnFontSize[c]);
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted) return;
  g.aColumnFontName[c] = a.font.family();
  g.aColumnFontSize[c] = gridmenus::ChosenSize(a.font);
  InitGridMorePlayerResize();
  ParameterSpeichern();
}

void FrmMain::mnuColSchriftartDefault_Click() {
  GridColumnsRecord& g = gGridColumns;
  if (!vFontMenuColumn_ || *vFontMenuColumn_ < 0) return;
  const size_t c = static_cast<size_t>(*vFontMenuColumn_);
  if (c >= g.aColumnFontSize.size() || c >= g.aColumnFontName.size()) return;
  // Size 0 with an empty name stands for a column without a font of its own.
  g.aColumnFontSize[c] = 0;
  g.aColumnFontName[c].clear();
  InitGridMorePlayerResize();
  ParameterSpeichern();
}

// Expects the tick as it was before the click. Switching it off also tells the user about fonts
// per column; the grid is laid out again either way, after the tick has changed.
void FrmMain::mnuSchriftSize_Click() {
  if (mnuSchriftSize_->isChecked()) {
    mnuSchriftSize_->setChecked(false);
    MsgBox(QStringLiteral("Schriftarten können auch je Spalte geändert werden!\r\n"
                          "Auf den Spaltennamen klicken"),
           vb::Information | vb::OKOnly);
  } else {
    mnuSchriftSize_->setChecked(true);
  }
  InitGridMorePlayerResize();
}

void FrmMain::mnuFarbe_Click(int16_t Index) {
  if (Index == 3) {
    ParameterLaden(true);
    ParameterSpeichern();
    return;
  }
  if (Index != 1 && Index != 2) return;
  // Copied before the dialog opens, so the colour goes to the lane the menu was opened for.
  const int16_t lane = Live().iClickedRow;
  // A press on the caption row names no lane: there is no colour to choose.
  if (lane < 1 || lane > LaneCount()) return;
  PromptRequest r;
  r.kind = PromptKind::Color;
  // The dialog starts with the colour chosen last, whichever lane it was for and whether it was
  // text or background.
  r.color = colourDialogColour_;
  const PromptAnswer a = AskPrompt(r);
  // A cancelled dialog changes nothing.
  if (!a.accepted || !a.color.isValid()) return;
  colourDialogColour_ = a.color;
  MorePlayerFarbeSetzen(lane, FromQColor(a.color), Index);
  ParameterSpeichern();
}

void FrmMain::mnuRZ_V_Click(int16_t Index) {
  if (Index < 0 || Index > 1) return;
  // Qt would untick an entry that is clicked while ticked, so the chosen one is set again. 1 -
  // Index is the other of the two, which keeps exactly one ticked.
  mnuRZ_V_[static_cast<size_t>(Index)]->setChecked(true);
  mnuRZ_V_[static_cast<size_t>(1 - Index)]->setChecked(false);
}
