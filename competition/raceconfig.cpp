#include "competition/raceconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "competition/data.h"
#include "competition/database.h"
#include "competition/heatengine.h"
#include "competition/participants.h"
#include "core/lanelimit.h"
#include "core/msgbox2.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/raceclock.h"
#include "race/roster.h"
#include "race/services.h"
#include "race/stop.h"
#include "registers/lookups.h"
#include "registers/registerwindow.h"
#include "registers/thumbs.h"
#include "ui/fitting.h"
#include "ui/gridhelpers.h"
#include "ui/namefit.h"
#include "ui/oneclick.h"
#include "ui/questionowner.h"
#include "ui/userstore.h"

const char* const kClassRangeNotice = "Die Klasse Nr. muss zwischen 0 und 10 liegen!";
const char* const kTooFewDriversNotice =
    "Zu wenige Fahrer für ein Rennen: bitte mindestens %1 Fahrer eintragen!";
const char* const kReplaceListQuestion =
    "In Klasse %1 stehen schon %2 Fahrer.\nSollen sie die eingetragenen Namen ersetzen?\n"
    "Bei >Nein< bleiben die eingetragenen Namen für Klasse %1 stehen.";
const char* const kLoadStoredQuestion =
    "In den gespeicherten Renndaten steht die Klasse %1 \"%2\" mit %3 Fahrern und %4 Rennen, "
    "davon %5 gefahren.\nSollen die gespeicherten Renndaten geladen werden?";
const char* const kLoadStoredListQuestion =
    "Gespeicherte Renndaten:\n%1\nSollen die gespeicherten Renndaten geladen werden?";
const char* const kRebuildQuestion =
    "Klasse %1 hat schon gefahrene Rennen.\nFahrer hinzufügen?\nAchtung: Bei >Nein< werden alle "
    "Rennendurchläufe zurückgesetzt und die Ergebnisse von %2 gefahrenen Rennen gelöscht!";
const char* const kResetHeatsQuestion =
    "Klasse %1 wird neu aufgebaut: alle Rennendurchläufe werden zurückgesetzt und die "
    "Ergebnisse von %2 gefahrenen Rennen gelöscht.\nKlasse %1 wirklich neu aufbauen?";

namespace {
std::unique_ptr<FrmRaceConfig> gWindow;

constexpr int kNamedRole = Qt::UserRole + 1;

struct LaneDriver {
  QString sName;
  int32_t lIdNum = 0;
  int16_t iTotalLaps = 0;
};
// Lanes 1..n as they were before the competition; none while no competition holds them.
std::optional<std::vector<LaneDriver>> gLaneDrivers;

// Places are given in twips, as the window was designed.
QRect Tw(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// A title the page made itself ("Rennen", "Rennen der Klasse 3"), not one the user typed.
bool IsAutomaticTitle(const QString& title) {
  static const QRegularExpression automatic(QStringLiteral("^(Rennen( der Klasse \\d+)?)?$"));
  return automatic.match(title).hasMatch();
}

// The title a class goes by: its own, else the page's title for its number.
QString ClassTitle(int iClass) {
  const CompetitionClassRecord* c = ClassAt(iClass);
  if (c && !c->sTitle.isEmpty()) return c->sTitle;
  return QStringLiteral("Rennen der Klasse ") + QString::number(iClass);
}

template <class W>
W* Place(W* w, const QRect& r) {
  w->setGeometry(r);
  w->setProperty("talmekoDesignPlace", true);
  return w;
}

// The heat column's marks ("OK" on yellow, "X" on red) stay in their colours in the selected
// row; a frame in the selection's colour shows which row it is.
class HeatMarkDelegate : public FittedTextDelegate {
 public:
  using FittedTextDelegate::FittedTextDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QVariant bg = index.data(Qt::BackgroundRole);
    if (index.column() != 0 || !bg.isValid() || !(option.state & QStyle::State_Selected)) {
      FittedTextDelegate::paint(p, option, index);
      return;
    }
    QStyleOptionViewItem o(option);
    o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    FittedTextDelegate::paint(p, o, index);
    p->save();
    QPen pen(option.palette.color(QPalette::Highlight));
    pen.setWidth(3);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(option.rect.adjusted(1, 1, -2, -2));
    p->restore();
  }
};

// With pictures shown, each name stands under its driver's picture, so the narrow list
// shows whole names without scrolling sideways.
class PictureAboveName : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(o, index);
    if ((o->features & QStyleOptionViewItem::HasDecoration) && o->decorationSize.width() > 0) {
      o->decorationPosition = QStyleOptionViewItem::Top;
      o->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
  }
};
}  // namespace

FrmRaceConfig& frmRaceConfig() {
  if (!gWindow) gWindow = std::make_unique<FrmRaceConfig>();
  return *gWindow;
}

FrmRaceConfig* ExistingRaceConfig() { return gWindow.get(); }

void UnloadRaceConfig() {
  gWindow.reset();
  gLaneDrivers.reset();
}

void ClearRaceScreenAfterCompetition() {
  ClearLastRace();
  ShowNewRace();
}

void KeepLaneNames() {
  if (gLaneDrivers) return;
  std::vector<LaneDriver> kept(static_cast<size_t>(LaneCount()) + 1);
  for (int n = 1; n <= LaneCount(); ++n) {
    const LaneRecord& l = gLanes[n];
    kept[static_cast<size_t>(n)] = {l.sDriverName, l.lDriverIdNum, l.iDriverTotalLaps};
  }
  gLaneDrivers = std::move(kept);
}

void RestoreLaneNames() {
  if (!gLaneDrivers) return;
  const std::vector<LaneDriver> kept = std::move(*gLaneDrivers);
  gLaneDrivers.reset();
  const int lanes = std::min(LaneCount(), static_cast<int>(kept.size()) - 1);
  for (int n = 1; n <= lanes; ++n) {
    const LaneDriver& d = kept[static_cast<size_t>(n)];
    SetDriverName(static_cast<int16_t>(n), d.sName, d.lIdNum, d.iTotalLaps);
  }
}

FrmRaceConfig::FrmRaceConfig(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRaceConfig"));
  setWindowTitle(QStringLiteral("Wettkampf Konfiguration"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(9285 / 15, 5685 / 15);
  UseDesignFont(this);
  buildParticipantsPage();
  buildHeatPage();
  GrowTextControlsToTheirLine(this);
  fraRace->hide();
  driverGuard_ = new OneClickGuard(fraDriver);
  raceGuard_ = new OneClickGuard(fraRace);
  designSize_ = size();
  for (QWidget* w : findChildren<QWidget*>())
    if (w->property("talmekoDesignPlace").toBool()) design_.push_back({w, w->geometry()});
}

void FrmRaceConfig::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (designSize_.isEmpty()) return;
  const double sx = static_cast<double>(width()) / designSize_.width();
  const double sy = static_cast<double>(height()) / designSize_.height();
  for (const DesignPlace& d : design_) {
    if (!d.w) continue;
    const QRect& r = d.rect;
    const int left = qRound(r.left() * sx), top = qRound(r.top() * sy);
    QRect to(left, top, qRound((r.left() + r.width()) * sx) - left,
             qRound((r.top() + r.height()) * sy) - top);
    // A one-line box keeps its height, in the middle of its place.
    if (qobject_cast<QLineEdit*>(d.w) || qobject_cast<QComboBox*>(d.w)) {
      to.moveTop(to.top() + (to.height() - r.height()) / 2);
      to.setHeight(r.height());
    }
    d.w->setGeometry(to);
  }
}

void FrmRaceConfig::buildParticipantsPage() {
  fraDriver = Place(new QGroupBox(QStringLiteral("Teilnehmer"), this), Tw(30, 30, 9195, 5565));
  Place(new QLabel(QStringLiteral("Fahrername:"), fraDriver), Tw(120, 210, 1155, 285));
  txtDriver = Place(new QLineEdit(fraDriver), Tw(60, 420, 2445, 345));
  connect(txtDriver, &QLineEdit::returnPressed, this, [this] { txtDriver_KeyPress(13); });
  auto button = [this](int index, const QString& caption, QWidget* parent, const QRect& r,
                       const QString& tip = QString()) {
    cmd[index] = Place(new QPushButton(caption, parent), r);
    cmd[index]->setToolTip(tip);
    connect(cmd[index], &QPushButton::clicked, this, [this, index] { cmd_Click(index); });
  };
  button(5, QStringLiteral("->"), fraDriver, Tw(2550, 450, 525, 315));
  fraAuswahl = Place(new QGroupBox(fraDriver), Tw(60, 720, 2445, 4785));
  CmbAuswahl = Place(new QComboBox(fraAuswahl), Tw(60, 180, 2325, 315));
  CmbAuswahl->setEditable(true);
  connect(CmbAuswahl, &QComboBox::currentTextChanged, this, [this] { CmbAuswahl_Change(); });
  lstthumbs = Place(new QTreeWidget(fraAuswahl), Tw(60, 540, 2295, 3960));
  lstthumbs->setHeaderLabels({QStringLiteral("Bild"), QStringLiteral("Auflösung"),
                              QStringLiteral("Pfad"), QStringLiteral("ID-Nr.")});
  lstthumbs->setRootIsDecorated(false);
  lstthumbs->setItemDelegate(new PictureAboveName(lstthumbs));
  lstthumbs->header()->setStretchLastSection(false);
  lstthumbs->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstthumbs->header()->setSectionsClickable(true);
  connect(lstthumbs->header(), &QHeaderView::sectionClicked, this,
          [this] { lstthumbs_ColumnClick(); });
  chkWithPic = Place(new QCheckBox(QStringLiteral("mit Bild anzeigen"), fraAuswahl),
                     Tw(60, 4530, 2190, 195));
  connect(chkWithPic, &QCheckBox::clicked, this, [this] { chkWithPic_Click(); });
  button(15, QStringLiteral("->"), fraDriver, Tw(2550, 2490, 525, 315),
         QStringLiteral("markierte übernehmen"));
  button(16, QStringLiteral("=>"), fraDriver, Tw(2550, 3000, 525, 315),
         QStringLiteral("Alle übernehmen"));
  lstDriver = Place(new QListWidget(fraDriver), Tw(3120, 120, 1875, 5325));
  lstDriver->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto frame = [this](const QString& caption, int top) {
    return Place(new QGroupBox(caption, fraDriver), Tw(5040, top, 795, 950));
  };
  QGroupBox* f3 = frame(QStringLiteral("sortieren"), 300);
  button(10, QStringLiteral("MIX"), f3, Tw(60, 240, 675, 255));
  button(8, QStringLiteral("A-Z"), f3, Tw(60, 600, 675, 255));
  QGroupBox* f4 = frame(QStringLiteral("bewegen"), 1320);
  button(9, QStringLiteral("hoch"), f4, Tw(60, 240, 675, 255));
  button(11, QStringLiteral("runter"), f4, Tw(60, 600, 675, 255));
  QGroupBox* f5 = frame(QStringLiteral("löschen"), 2340);
  button(6, QStringLiteral("markiert"), f5, Tw(60, 270, 675, 285));
  button(12, QStringLiteral("Alle"), f5, Tw(60, 630, 675, 255));
  QGroupBox* f6 = frame(QStringLiteral("externe"), 3360);
  button(13, QStringLiteral("sichern"), f6, Tw(60, 270, 675, 255));
  button(14, QStringLiteral("laden"), f6, Tw(60, 600, 675, 255));
  auto* line = Place(new QFrame(fraDriver), Tw(5910, 180, 30, 5280));
  line->setFrameShape(QFrame::VLine);
  Place(new QLabel(QStringLiteral("Titel:"), fraDriver), Tw(6030, 210, 585, 255));
  txtRennTitel =
      Place(new QLineEdit(QStringLiteral("Rennen"), fraDriver), Tw(6030, 420, 3045, 345));
  txtRennTitel->setToolTip(QStringLiteral("Titel vom Rennen"));
  auto* l3 = Place(new QLabel(QStringLiteral("Klasse Nr.:"), fraDriver), Tw(7530, 930, 885, 285));
  l3->setToolTip(QStringLiteral("z.B. Klasse 1 bis 10 Jahre"));
  cmbKlasse = Place(new QComboBox(fraDriver), Tw(8520, 900, 495, 315));
  cmbKlasse->setEditable(true);
  cmbKlasse->setToolTip(QStringLiteral("z.B. Klasse 1 bis 10 Jahre"));
  cmbKlasse->setEditText(QStringLiteral("1"));
  connect(cmbKlasse, &QComboBox::activated, this, [this] { cmbKlasse_Click(); });
  fraAufteilung =
      Place(new QGroupBox(QStringLiteral("Aufteilung"), fraDriver), Tw(6060, 1530, 3015, 2985));
  cmbAufteilung = Place(new QComboBox(fraAufteilung), Tw(120, 300, 2775, 315));
  connect(cmbAufteilung, &QComboBox::activated, this, [this] { cmbAufteilung_Click(); });
  lblAufteilung = Place(new QLabel(fraAufteilung), Tw(120, 780, 2775, 2000));
  lblAufteilung->setWordWrap(true);
  lblAufteilung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  button(7, QStringLiteral("&weiter"), fraDriver, Tw(7710, 4680, 1200, 700));
  // Where the director starts, the competition saved on an earlier day.
  cmdGespeichert = Place(new QPushButton(QStringLiteral("gespeicherte\nRenndaten laden"), fraDriver),
                         Tw(6060, 4680, 1530, 700));
  cmdGespeichert->hide();
  connect(cmdGespeichert, &QPushButton::clicked, this, [this] { cmdGespeichert_Click(); });
}

void FrmRaceConfig::buildHeatPage() {
  fraRace = Place(new QGroupBox(QStringLiteral("Rennaufstellung"), this), Tw(30, 30, 9195, 5565));
  sevRace = Place(new QTableWidget(fraRace), Tw(60, 240, 6900, 5220));
  sevRace->setObjectName(QStringLiteral("sevRace"));
  sevRace->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sevRace->setSelectionBehavior(QAbstractItemView::SelectRows);
  sevRace->setSelectionMode(QAbstractItemView::SingleSelection);
  sevRace->verticalHeader()->hide();
  sevRace->setShowGrid(true);
  // Every second heat on light grey, so a row is easy to follow across the lanes.
  sevRace->setAlternatingRowColors(true);
  QPalette rows = sevRace->palette();
  rows.setColor(QPalette::AlternateBase, QColor(192, 192, 192));
  sevRace->setPalette(rows);
  KeepLaneColumnsInView(sevRace);
  sevRace->setItemDelegate(new HeatMarkDelegate(sevRace));
  auto button = [this](int index, const QString& caption, QWidget* parent, const QRect& r) {
    cmdRace[index] = Place(new QPushButton(caption, parent), r);
    connect(cmdRace[index], &QPushButton::clicked, this, [this, index] { cmdRace_Click(index); });
  };
  button(0, QStringLiteral("&Start"), fraRace, Tw(7080, 240, 1995, 500));
  auto* fra = Place(new QGroupBox(QStringLiteral("Rennen"), fraRace), Tw(7080, 840, 1995, 1500));
  button(2, QStringLiteral("Wiederholen"), fra, Tw(45, 240, 1905, 360));
  button(3, QStringLiteral("Sperren / Entsperren"), fra, Tw(45, 660, 1905, 360));
  button(6, QStringLiteral("&ENDE"), fra, Tw(45, 1080, 1905, 360));
  button(5, QStringLiteral("&zurück"), fraRace, Tw(7080, 2460, 1995, 400));
  button(8, QStringLiteral("&Übersicht"), fraRace, Tw(7080, 2940, 1995, 400));
  fraAKlasse =
      Place(new QGroupBox(QStringLiteral("aktuelle Klasse"), fraRace), Tw(7080, 3420, 1995, 700));
  cmbKlasseAnsicht = Place(new QComboBox(fraAKlasse), Tw(90, 270, 1815, 315));
  cmbKlasseAnsicht->setEditable(true);
  connect(cmbKlasseAnsicht, &QComboBox::activated, this, [this] { cmbKlasseAnsicht_Click(); });
  auto* fraDaten =
      Place(new QGroupBox(QStringLiteral("Renndaten"), fraRace), Tw(7080, 4200, 1995, 1260));
  const QString captions[3] = {QStringLiteral("speichern"), QStringLiteral("laden"),
                               QStringLiteral("löschen")};
  for (int i = 0; i < 3; ++i) {
    cmdRenndaten[i] =
        Place(new QPushButton(captions[i], fraDaten), Tw(90, 240 + i * 330, 1815, 300));
    connect(cmdRenndaten[i], &QPushButton::clicked, this, [this, i] { cmdRenndaten_Click(i); });
  }
}

void FrmRaceConfig::BringToFront() {
  show();
  raise();
  activateWindow();
}

void FrmRaceConfig::Form_Load() {
  gHeatHandedOver = false;
  KeepLaneNames();
  LoadFormPosition(this);
  Heats().ShowResults();
  raise();
  ResetPages();
  InitAufteilung();
  ShowParticipantsPage();
  fraAufteilung->setEnabled(true);
}

void FrmRaceConfig::ResetPages() {
  rebuildAgreed_ = 0;
  // Opened again, the window starts as new: nothing of the last competition's page stays, so
  // that "&weiter" cannot build class 1 from another class's list and title.
  lstDriver->clear();
  loadedEntries_.clear();
  txtDriver->clear();
  txtRennTitel->setText(QStringLiteral("Rennen"));
  shownTitleClass_ = 0;
  storedDeclined_.clear();
  cmbKlasse->setEnabled(true);
  chkWithPic->setChecked(false);
  sevRace->clear();
  sevRace->setRowCount(0);
  sevRace->setColumnCount(0);
  fraRace->setTitle(QStringLiteral("Rennaufstellung"));
  fraAKlasse->setTitle(QStringLiteral("aktuelle Klasse"));
  cmbKlasseAnsicht->clear();
  SetHeatControlsEnabled(true);
}

void FrmRaceConfig::InitAufteilung() {
  FillDistributionTexts(CarIdMode());
  cmbAufteilung->clear();
  for (int k = 1; k <= 4; ++k) cmbAufteilung->addItem(gDistributionNames[static_cast<size_t>(k)]);
  gDistributionKind = 1;
  cmbAufteilung->setCurrentIndex(0);
  cmbAufteilung_Click();
  // The register window's group list, in its order.
  QStringList groups;
  QComboBox* source = frmDriverManager().CmbAuswahl;
  for (int i = 0; source && i < source->count(); ++i) groups << source->itemText(i);
  {
    const QSignalBlocker block(CmbAuswahl);
    CmbAuswahl->clear();
    CmbAuswahl->addItems(groups);
    CmbAuswahl->setCurrentIndex(groups.isEmpty() ? -1 : 0);
  }
  CmbAuswahl_Change();
  cmbKlasse->clear();
  for (int i = 1; i <= 9; ++i) cmbKlasse->addItem(QString::number(i));
  cmbKlasse->setCurrentIndex(0);
  gCurrentClass = 1;
}

void FrmRaceConfig::cmbAufteilung_Click() {
  const QString text = cmbAufteilung->currentText();
  for (int k = 1; k <= 4; ++k) {
    if (gDistributionNames[static_cast<size_t>(k)] == text) {
      lblAufteilung->setText(gDistributionTexts[static_cast<size_t>(k)]);
      gDistributionKind = static_cast<int16_t>(k);
      return;
    }
  }
}

void FrmRaceConfig::CmbAuswahl_Change() {
  lstthumbs->clear();
  const QVector<ThumbEntry> thumbs = BuildThumbList(DriverTable(), CmbAuswahl->currentText());
  for (const ThumbEntry& t : thumbs) {
    auto* item = new QTreeWidgetItem(QStringList{t.text, t.resolution, t.fullPath, t.idnum});
    item->setIcon(0, QIcon(QPixmap::fromImage(t.thumb)));
    // A row without a name shows under its picture's file name, which is nobody's name: it is
    // shown, but no driver to take.
    item->setData(0, kNamedRole, t.named);
    if (!t.named) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    lstthumbs->addTopLevelItem(item);
  }
  chkWithPic_Click();
}

void FrmRaceConfig::chkWithPic_Click() {
  const int size = chkWithPic->isChecked() ? kThumbSize : 0;
  lstthumbs->setIconSize(QSize(size, size));
  for (int c = 1; c < lstthumbs->columnCount(); ++c) lstthumbs->setColumnHidden(c, true);
  lstthumbs->resizeColumnToContents(0);
}

void FrmRaceConfig::takeThumbs(bool bAll) {
  QStringList entries;
  const QString group = CmbAuswahl->currentText();
  for (int i = 0; i < lstthumbs->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lstthumbs->topLevelItem(i);
    if (!it->data(0, kNamedRole).toBool()) continue;
    if (!bAll && !it->isSelected()) continue;
    entries << RegisterEntry(it->text(0), DriverIDNum_Search(group, it->text(0), QString()));
  }
  AddEntriesAt(lstDriver, entries, bAll ? 0 : InsertPosition(lstDriver));
}

void FrmRaceConfig::cmd_Click(int index) {
  const QuestionOwner owner(this);
  switch (index) {
    case 5: {
      QString name = txtDriver->text();
      AddEntriesAt(lstDriver, {name}, InsertPosition(lstDriver));
      txtDriver->clear();
      txtDriver->setFocus();
      break;
    }
    case 15: takeThumbs(false); break;
    case 16: takeThumbs(true); break;
    case 10: MixDriver(lstDriver); break;
    case 8: SortDriver(lstDriver); break;
    case 9: MoveSelectedListItems(lstDriver, false); break;
    case 11: MoveSelectedListItems(lstDriver, true); break;
    case 6: RemoveDriver(lstDriver); break;
    case 12:
      // A reflex Return keeps the list.
      if (MsgBox(QStringLiteral("Alle LÖSCHEN?"), vb::YesNo | vb::Question | vb::DefaultButton2) ==
          vb::Yes)
        lstDriver->clear();
      break;
    case 13: {
      if (lstDriver->count() == 0) break;
      PromptRequest r;
      r.kind = PromptKind::SaveFile;
      r.title = QStringLiteral("Fahrerliste speichern");
      r.filter = QStringLiteral("Driverliste (*.txt)");
      r.folder = Live().sDataFolder;
      r.defaultText = QStringLiteral("driver");
      const PromptAnswer a = AskPrompt(r);
      if (!a.accepted || a.text.isEmpty()) break;
      // A name without an extension becomes a text file, so that "laden", which lists text
      // files, finds the list again.
      QString file = a.text;
      if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".txt");
      WriteNameList(file, Entries(lstDriver));
      break;
    }
    case 14: {
      PromptRequest r;
      r.kind = PromptKind::OpenFile;
      r.title = QStringLiteral("Fahrerliste öffnen");
      // The filter lists the text files; the name box starts empty for the user's choice.
      r.filter = QStringLiteral("Textdateien (*.txt)");
      r.folder = Live().sDataFolder;
      const PromptAnswer a = AskPrompt(r);
      if (!a.accepted || a.text.isEmpty()) break;
      QStringList lines;
      if (!ReadNameList(a.text, &lines)) break;
      for (const QString& l : lines) lstDriver->addItem(MakeEntryItem(l));
      break;
    }
    case 7: {
      if (!takeClassText()) return;
      bool adding = !fraAufteilung->isEnabled();
      QStringList entries = Entries(lstDriver);
      const CompetitionClassRecord* c = CurrentClass();
      // No names: nothing is built. The heat page shows the class as it stands, and there
      // "laden" brings back a competition saved before the program was started.
      if (!adding && entries.isEmpty()) {
        rebuildAgreed_ = 0;
        ShowHeatPage();
        raceGuard_->Arm();
        Heats().RennAufstellungAnzeigen();
        return;
      }

      bool keptHeats = false;
      // Driven heats go only when the user says so: a class loaded or driven before the window
      // was opened again is kept as well as one driven just now.
      if (!adding && c && HasDrivenHeats(*c) && rebuildAgreed_ == gCurrentClass) {
        // "Nein" at "&zurück" said the class is built afresh; what that throws away is said
        // once more, with its number, before it goes.
        if (MsgBox(QString::fromUtf8(kResetHeatsQuestion)
                       .arg(gCurrentClass)
                       .arg(DrivenHeatCount(*c)),
                   vb::YesNo | vb::Question | vb::DefaultButton2, AppTitle()) != vb::Yes)
          return;
      } else if (!adding && c && HasDrivenHeats(*c)) {
        const int a = MsgBox(
            QString::fromUtf8(kRebuildQuestion).arg(gCurrentClass).arg(DrivenHeatCount(*c)),
            vb::YesNoCancel | vb::Question, AppTitle());
        if (a != vb::Yes && a != vb::No) return;
        if (a == vb::Yes) {
          adding = true;
          keptHeats = true;
          // Participants listed again (the class reloaded into the page) are no new ones.
          entries = EntriesNotInClass(*c, entries);
        }
      }
      // A class built afresh needs drivers for at least one heat; "Jeder gegen Jeden" a pair.
      const int least = gDistributionKind == 4 ? 2 : 1;
      if (!adding && entries.size() < least) {
        MsgBox2(QString::fromUtf8(kTooFewDriversNotice).arg(least), 64, QString());
        txtDriver->setFocus();
        return;
      }
      // A "Meisterschaft" drives fixed groups of as many drivers as there are lanes: a list
      // that does not fill them is refused here, where it can still be completed, before the
      // heat page shows.
      if (!adding && gDistributionKind == 3 &&
          entries.size() % std::max(LaneCount(), 1) != 0) {
        MsgBox2(QStringLiteral("Fahrer müssen ein vielfaches der Spuranzahl sein!"), 0, QString());
        txtDriver->setFocus();
        return;
      }
      // Drivers joining a "Meisterschaft" whose heats exist drive in groups of their own, as
      // many as there are lanes: refused before the class changes, the list stays to be
      // completed.
      if (adding && c && c->iHeatCount > 0 && c->iDistributionKind == 3 && !entries.isEmpty() &&
          entries.size() % std::max(LaneCount(), 1) != 0) {
        MsgBox2(QStringLiteral("Fahrer müssen ein vielfaches der Spuranzahl sein!"), 0, QString());
        return;
      }
      rebuildAgreed_ = 0;
      ShowHeatPage();
      raceGuard_->Arm();
      fraAufteilung->setEnabled(true);
      cmbKlasse->setEnabled(true);
      // Drivers joining a class with driven heats leave its title as it is; the page opened
      // afresh shows a title of its own.
      const QString title = keptHeats ? c->sTitle : titleForBuild();
      if (!BuildClass(gCurrentClass, entries, adding, title)) {
        // Nobody new: the class as it stands.
        if (keptHeats) Heats().RennAufstellungAnzeigen();
        return;
      }
      Heats().InitRaceConfig();
      Heats().RennAufstellung();
      break;
    }
    default: break;
  }
}

void FrmRaceConfig::showClassTitle(const QString& title) {
  txtRennTitel->setText(title);
  shownTitleClass_ = gCurrentClass;
}

bool FrmRaceConfig::showsAnotherClassTitle() const {
  if (shownTitleClass_ == 0 || shownTitleClass_ == gCurrentClass) return false;
  return txtRennTitel->text() == ClassTitle(shownTitleClass_);
}

QString FrmRaceConfig::titleForBuild() const {
  const QString title = txtRennTitel->text();
  // The page's title for another class number, or another class's own title left in the box
  // when the number changed: the class built takes a title of its own.
  static const QRegularExpression numbered(QStringLiteral("^Rennen der Klasse (\\d+)$"));
  const QRegularExpressionMatch m = numbered.match(title);
  if ((m.hasMatch() && m.captured(1).toInt() != gCurrentClass) || showsAnotherClassTitle())
    return ClassTitle(gCurrentClass);
  return title;
}

void FrmRaceConfig::offerStoredClass() {
  const CompetitionClassRecord* c = CurrentClass();
  // Memory holds nothing of the class and this run has neither loaded nor saved it: a class
  // saved on another day may be waiting in the file.
  if (!c || gCurrentClass < 1 || c->iDriverCount > 0 || c->iHeatCount > 0 ||
      ClassStoredStateKnown(gCurrentClass) || storedDeclined_.contains(gCurrentClass))
    return;
  const std::optional<StoredClassInfo> stored = StoredClass(gCurrentClass);
  if (!stored || stored->iDrivers < 1) return;
  // One pass, so that a title holding "%3" stays as it is.
  const QString q =
      QString::fromUtf8(kLoadStoredQuestion)
          .arg(QString::number(gCurrentClass), stored->sTitle, QString::number(stored->iDrivers),
               QString::number(stored->iHeats), QString::number(stored->iDriven));
  if (MsgBox2(q, 36, QString()) != mb2::kYes) {
    storedDeclined_ << gCurrentClass;
    return;
  }
  LoadStoredClasses();
}

bool FrmRaceConfig::takeClassText() {
  QString text = cmbKlasse->currentText();
  int16_t cls = 0;
  if (!ClassFromText(text, &cls)) {
    MsgBox2(QString::fromUtf8(kClassRangeNotice), 64, QString());
    return false;
  }
  if (text != cmbKlasse->currentText()) cmbKlasse->setEditText(text);
  gCurrentClass = cls;
  return true;
}

void FrmRaceConfig::cmbKlasse_Click() {
  const QuestionOwner owner(this);
  if (!takeClassText()) return;
  CompetitionClassRecord* c = CurrentClass();
  if (!c) return;
  // Names the user entered stay: a class number typed after them says which class they are
  // for. A stored class replaces them only when the user says so.
  const QStringList listed = Entries(lstDriver);
  if (!listed.isEmpty() && listed != loadedEntries_) {
    if (c->iDriverCount < 1) {
      if (IsAutomaticTitle(txtRennTitel->text()) || showsAnotherClassTitle())
        showClassTitle(ClassTitle(gCurrentClass));
      return;
    }
    if (MsgBox(QString::fromUtf8(kReplaceListQuestion).arg(gCurrentClass).arg(c->iDriverCount),
               vb::YesNo | vb::Question, AppTitle()) != vb::Yes)
      return;
  }
  offerStoredClass();
  if (c->sTitle.isEmpty())
    c->sTitle = QStringLiteral("Rennen der Klasse ") + QString::number(gCurrentClass);
  showClassTitle(c->sTitle);
  lstDriver->clear();
  loadedEntries_.clear();
  if (c->iDriverCount < 1) return;
  EnsureDrivers(*c, c->iDriverCount);
  for (int d = 1; d <= c->iDriverCount; ++d) {
    const CompetitionDriverRecord& r = c->aDrivers[static_cast<size_t>(d)];
    // A register driver keeps his register number, so the next build keeps his picture.
    lstDriver->addItem(MakeEntryItem(
        r.lDriverIdNum > 0 ? RegisterEntry(r.sDriverName, r.lDriverIdNum) : r.sDriverName));
  }
  loadedEntries_ = Entries(lstDriver);
  ShowDistributionKind(c->iDistributionKind);
}

void FrmRaceConfig::ShowDistributionKind(int iKind) {
  if (iKind < 1 || iKind > cmbAufteilung->count()) return;
  cmbAufteilung->setCurrentIndex(iKind - 1);
  cmbAufteilung_Click();
}

void FrmRaceConfig::txtDriver_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) cmd_Click(5);
}

void FrmRaceConfig::lstthumbs_ColumnClick() { cmd_Click(15); }

int FrmRaceConfig::CurrentGridRow() const {
  const int r = sevRace->currentRow();
  return r < 0 ? 0 : r + 1;
}

bool FrmRaceConfig::ParticipantsPageShown() const { return !fraDriver->isHidden(); }
bool FrmRaceConfig::AddingMode() const { return !fraAufteilung->isEnabled(); }

void FrmRaceConfig::ShowParticipantsPage() {
  fraDriver->move(fraRace->pos());
  fraDriver->show();
  fraRace->hide();
  refreshStoredOffer();
}

namespace {
// The classes the competition database holds, with what each holds.
std::vector<std::pair<int, StoredClassInfo>> StoredClassList() {
  std::vector<std::pair<int, StoredClassInfo>> out;
  if (!QFileInfo::exists(CompetitionDbFile())) return out;
  for (int i = 1; i <= kMaxClass; ++i)
    if (const std::optional<StoredClassInfo> c = StoredClass(i); c && c->iDrivers > 0)
      out.push_back({i, *c});
  return out;
}

// "Klasse 1 „Pokal“: 8 Fahrer, 6 Rennen, davon 3 gefahren", a line each.
QString StoredClassLines(const std::vector<std::pair<int, StoredClassInfo>>& stored) {
  QStringList lines;
  for (const auto& [i, c] : stored)
    lines << QStringLiteral("Klasse %1 \u201E%2\u201C: %3 Fahrer, %4 Rennen, davon %5 gefahren")
                 .arg(QString::number(i), c.sTitle, QString::number(c.iDrivers),
                      QString::number(c.iHeats), QString::number(c.iDriven));
  return lines.join(QStringLiteral("\n"));
}
}  // namespace

void FrmRaceConfig::refreshStoredOffer() {
  const auto stored = StoredClassList();
  cmdGespeichert->setVisible(!stored.empty());
  cmdGespeichert->setToolTip(StoredClassLines(stored));
}

void FrmRaceConfig::cmdGespeichert_Click() {
  const QuestionOwner owner(this);
  const auto stored = StoredClassList();
  if (stored.empty()) {
    refreshStoredOffer();
    return;
  }
  if (MsgBox2(QString::fromUtf8(kLoadStoredListQuestion).arg(StoredClassLines(stored)), 36,
              QString()) != mb2::kYes)
    return;
  // The class shown stays when the file holds it; otherwise the first class it holds.
  int cls = stored.front().first;
  for (const auto& [i, c] : stored)
    if (i == gCurrentClass) cls = i;
  gCurrentClass = static_cast<int16_t>(cls);
  cmbKlasse->setEditText(QString::number(cls));
  if (!LoadStoredClasses()) return;
  rebuildAgreed_ = 0;
  fraAufteilung->setEnabled(true);
  cmbKlasse->setEnabled(true);
  ShowHeatPage();
  raceGuard_->Arm();
}

void FrmRaceConfig::ShowHeatPage() {
  fraRace->move(fraDriver->pos());
  fraDriver->hide();
  fraRace->show();
}

void FrmRaceConfig::SetHeatControlsEnabled(bool bOn) {
  cmdRace[5]->setEnabled(bOn);
  cmbKlasseAnsicht->setEnabled(bOn);
}

void FrmRaceConfig::cmdRace_Click(int index) {
  const QuestionOwner owner(this);
  QApplication::restoreOverrideCursor();
  CompetitionClassRecord* c = CurrentClass();
  switch (index) {
    case 0: Heats().StartRace(); break;
    case 2: {
      const int n = CurrentGridRow();
      if (n == 0) break;
      const QString q =
          QStringLiteral("Rennen ") + QString::number(n) +
          QStringLiteral(
              " wirklich zurücksetzten? \nRennergebnisse für dieses Rennen werden gelöscht!");
      // A reflex Return keeps the heat's results.
      if (MsgBox(q, vb::YesNo | vb::Question | vb::DefaultButton2, AppTitle()) != vb::Yes) break;
      HeatRecord* h = HeatAt(gCurrentClass, n);
      if (h && h->iStatus == heat::kFinished) {
        Heats().DelRaceNR(static_cast<int16_t>(n));
        Heats().Platzierung();
        try {
          Heats().NewFillRace();
        } catch (const std::exception&) {}
      }
      break;
    }
    case 3: {
      const int n = CurrentGridRow();
      if (n == 0) break;
      if (HeatRecord* h = HeatAt(gCurrentClass, n)) {
        if (h->iStatus == heat::kOpen)
          h->iStatus = heat::kLocked;
        else if (h->iStatus == heat::kLocked)
          h->iStatus = heat::kOpen;
      }
      Heats().RennAufstellungAnzeigen();
      break;
    }
    case 5: {
      const auto reload = [this] {
        ShowParticipantsPage();
        driverGuard_->Arm();
        fraAufteilung->setEnabled(true);
        cmbKlasse->setEnabled(true);
        lstDriver->clear();
        cmbKlasse->setEditText(QString::number(gCurrentClass));
        cmbKlasse_Click();
      };
      // A class with results asks, whether they came from this opening of the window, an
      // earlier one or the database.
      if (!c || (c->iCurrentHeat < 1 && !HasDrivenHeats(*c))) {
        reload();
        break;
      }
      const int a = MsgBox2(QStringLiteral("Fahrer hinzufügen?\nAchtung: Bei >Nein< werden alle "
                                           "Rennendurchläufe zurückgesetzt!"),
                            3, QString());
      if (a == mb2::kYes) {
        lstDriver->clear();
        fraAufteilung->setEnabled(false);
        // The drivers go to the class the heat page showed, under its own title; the class
        // stays fixed until "&weiter".
        cmbKlasse->setEditText(QString::number(gCurrentClass));
        cmbKlasse->setEnabled(false);
        showClassTitle(c->sTitle);
        // The drivers join the class's heats by its own kind, which the page shows.
        ShowDistributionKind(c->iDistributionKind);
        ShowParticipantsPage();
        driverGuard_->Arm();
      } else if (a != mb2::kCancel) {
        reload();
        rebuildAgreed_ = gCurrentClass;
      }
      break;
    }
    case 6: close(); break;
    case 8: Heats().RaiseResults(); break;
    default: break;
  }
}

void FrmRaceConfig::cmdRenndaten_Click(int index) {
  const QuestionOwner owner(this);
  RenndatenButton(index);
}

void FrmRaceConfig::cmbKlasseAnsicht_Click() {
  const QuestionOwner owner(this);
  QString text = cmbKlasseAnsicht->currentText();
  int16_t cls = 0;
  if (!ClassFromText(text, &cls)) {
    // The box shows the class in view again: Return has put the refused text into its list
    // too, and it goes from there.
    const int added = cmbKlasseAnsicht->findText(text);
    if (added >= 0) cmbKlasseAnsicht->removeItem(added);
    const int shown = cmbKlasseAnsicht->findText(QString::number(gCurrentClass));
    if (shown >= 0) cmbKlasseAnsicht->setCurrentIndex(shown);
    cmbKlasseAnsicht->setEditText(QString::number(gCurrentClass));
    MsgBox2(QString::fromUtf8(kClassRangeNotice), 64, QString());
    return;
  }
  if (text != cmbKlasseAnsicht->currentText()) cmbKlasseAnsicht->setEditText(text);
  if (cls == gCurrentClass) return;
  gCurrentClass = cls;
  Heats().RennAufstellungAnzeigen();
}

bool FrmRaceConfig::Form_Unload() {
  const QuestionOwner owner(this);
  SettingsRecord& s = Live();
  if (s.iRaceMode == kModeCompetition) {
    if (MsgBox2(QStringLiteral("Wettkampf wirklich beenden?"), 36 + 256, QString()) != mb2::kYes)
      return false;
    if (!AskSaveCompetitionData()) return false;
    gHeatHandedOver = false;
    s.iRaceMode = 0;
    // The status bar names the mode in force, also when the mode window is left with "Abbruch".
    s.sModeText = ModeText(s.iRaceMode);
    SaveFormPosition(this);
    Heats().CloseResults();
    hide();
    // The next race counts on every lane under the drivers it had before the competition,
    // with none of the last heat's times and places: so from the mode window on.
    RestoreLaneNames();
    ClearRaceScreenAfterCompetition();
    CompetitionClassRecord* c = CurrentClass();
    CmdF_Click(6);
    // The competition chosen again in the mode window has opened this window afresh; the
    // stop still runs as in the normal mode, without a heat's follow-up.
    const bool chosenAgain = s.iRaceMode == kModeCompetition;
    if (chosenAgain) s.iRaceMode = 0;
    RennenStopp(true);
    if (chosenAgain) {
      s.iRaceMode = kModeCompetition;
      for (int i : {1, 3, 4, 5}) SetFunctionButton(i, false);
    }
    if (c) c->iCurrentHeat = 0;
    gCurrentClass = 1;
    // Whatever the stop drew belonged to the last heat too.
    ClearRaceScreenAfterCompetition();
    if (chosenAgain) return false;
  }
  SaveGridLayout(sevRace);
  SaveFormPosition(this);
  return true;
}

void FrmRaceConfig::closeEvent(QCloseEvent* e) {
  if (Form_Unload())
    e->accept();
  else
    e->ignore();
}
