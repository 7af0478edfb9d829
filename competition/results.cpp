#include "competition/results.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "competition/certificatesource.h"
#include "competition/data.h"
#include "competition/export.h"
#include "competition/heatengine.h"
#include "competition/lineup.h"
#include "competition/raceconfig.h"
#include "competition/resultgrid.h"
#include "core/basic.h"
#include "core/clock.h"
#include "core/errorlog.h"
#include "core/lapround.h"
#include "core/msgbox2.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "records/templates.h"
#include "ui/namefit.h"
#include "ui/questionowner.h"
#include "ui/userstore.h"

namespace {
// A lap time as typed in the correction panel. Either mark before the fraction is taken as
// the decimal mark, never as a thousands mark: "2.5" on a German system is 2,5 seconds, not 25.
std::optional<double> TypedLapTime(const QString& text) {
  const QChar dec = basic::DecimalSeparator();
  const QChar other = dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
  QString t = text;
  if (!t.contains(dec)) t.replace(other, dec);
  return basic::CDbl(t, dec, QChar());
}

// A lap typed in the correction panel: at least what a lap list shows (a thousandth), at most
// an hour; anything beyond (1e308) would make totals and lists that no one can read.
constexpr double kLeastTypedLap = 0.001;
constexpr double kMostTypedLap = 3600;

std::optional<double> PlausibleLapTime(const QString& text) {
  const auto v = TypedLapTime(text.trimmed());
  if (!v || !std::isfinite(*v) || *v < kLeastTypedLap || *v > kMostTypedLap) return std::nullopt;
  return v;
}

std::unique_ptr<FrmRace> gRace;
CompetitionCertificates gCertificates;
constexpr double kUnsetBestLap = 2.3E+26;
// A lap cell's lap as stored, beside the rounded text it shows.
constexpr int kStoredLap = Qt::UserRole + 51;
constexpr int kTakenLap = Qt::UserRole + 52;  // a lap listed that does not count
constexpr int kShownLap = Qt::UserRole + 50;  // a stored lap's text as first shown
constexpr int kTakenText = Qt::UserRole + 53;  // the cell's last text that was a lap time

// Row r of the correction panel is a lap that did not count.
bool TakenRow(ResultGrid* g, int r) {
  const QStandardItem* it = r >= 1 ? g->model().item(r - 1, 1) : nullptr;
  return it && it->data(kTakenLap).toInt() > 0;
}

template <class F>
void Guarded(const char* where, F&& f) {
  try {
    f();
  } catch (const std::exception&) {
    WriteLogFile(QString::fromUtf8(where), err::kSubscriptOutOfRange, true);
  }
}

// The ranking's name column: as wide as its names while the other columns keep their room
// beside it; a longer name is cut short with "…" and shown whole in its tooltip.
constexpr int kRankNameColumn = 1;
class RankNameDelegate final : public QStyledItemDelegate {
 public:
  explicit RankNameDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {
    view->installEventFilter(this);
  }
  // Shown (the window, or the "Rang" tab): fitted once the view has its size.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == view_ && e->type() == QEvent::Show)
      QTimer::singleShot(0, this, [this] { Fit(view_); });
    return QStyledItemDelegate::eventFilter(o, e);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(std::min(s.width(), Room(view_)));
    return s;
  }
  // The width column c's title and texts need.
  static int Need(const QTableView* view, int c) {
    return std::max(view->horizontalHeader()->sectionSizeHint(c),
                    static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c));
  }
  // What the viewport leaves beside the other columns' titles and texts, never less than a
  // name of twenty letters.
  static int Room(const QTableView* view) {
    const QHeaderView* h = view->horizontalHeader();
    int others = 0;
    for (int c = 0; c < h->count(); ++c)
      if (c != kRankNameColumn && !view->isColumnHidden(c)) others += Need(view, c);
    const int least = view->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 20;
    return std::max(view->viewport()->width() - others - 2, least);
  }
  // Widths kept from another fill (a stored layout) that leave the names no room beside them
  // go back to what their columns need; the names take the rest.
  // A view out of sight has no width to fit to.
  static void Fit(QTableView* view) {
    QHeaderView* h = view->horizontalHeader();
    if (!view->isVisible() || h->count() <= kRankNameColumn) return;
    int others = 0;
    for (int c = 0; c < h->count(); ++c)
      if (c != kRankNameColumn && !view->isColumnHidden(c)) others += h->sectionSize(c);
    const int names = std::max(h->sectionSize(kRankNameColumn), Need(view, kRankNameColumn));
    if (others + names <= view->viewport()->width()) return;
    for (int c = 0; c < h->count(); ++c)
      if (c != kRankNameColumn && !view->isColumnHidden(c)) h->resizeSection(c, Need(view, c));
    h->resizeSection(kRankNameColumn, std::min(names, Room(view)));
  }

 private:
  QTableView* view_;
};

CompetitionClassRecord& TheClass() {
  CompetitionClassRecord* c = CurrentClass();
  if (!c) throw std::out_of_range("class");
  return *c;
}
}  // namespace

QString ResultTime(double t) {
  const QString fmt =
      Live().sTimeFormat.isEmpty() ? QStringLiteral("###0.000") : Live().sTimeFormat;
  return LapText(t, fmt);
}

const char* const kLapTimeRefused =
    "„%1“ ist keine gültige Rundenzeit.\r\nBitte eine Zahl von %2 bis %3 Sekunden eingeben.";

QString ResultTotal(double t) { return TotalMinSec(t); }

QString ResultBestLap(double t) {
  // The start values of an unset best lap (2E+12 s and above) are no lap.
  return t > 0 && t < 2E+12 ? ResultTime(t) : QString();
}

FrmRace& frmRace() {
  if (!gRace) {
    gRace = std::make_unique<FrmRace>();
    gRace->Form_Load();
  }
  return *gRace;
}
FrmRace* ExistingRace() { return gRace.get(); }
void UnloadRace() { gRace.reset(); }

FrmRace::FrmRace(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRace"));
  setWindowTitle(QStringLiteral("Wettkampf Übersicht"));
  setWindowFlags(Qt::Window);
  resize(12300 / 15, 9555 / 15);
  auto* box = new QVBoxLayout(this);
  SSTab1 = new QTabWidget(this);
  box->addWidget(SSTab1);
  auto page = [this](const QString& caption) {
    auto* w = new QWidget(SSTab1);
    auto* l = new QVBoxLayout(w);
    SSTab1->addTab(w, caption);
    return l;
  };
  QVBoxLayout* rang = page(QStringLiteral("Rang"));
  sevRaceRangList = new ResultGrid(QStringLiteral("sevRaceRangList"));
  sevRaceRangList->view()->setAlternatingRowColors(true);
  // One line per participant: a long name is cut short at the column's edge, not wrapped.
  sevRaceRangList->view()->setWordWrap(false);
  sevRaceRangList->view()->setTextElideMode(Qt::ElideRight);
  sevRaceRangList->view()->setItemDelegateForColumn(
      kRankNameColumn, new RankNameDelegate(sevRaceRangList->view()));
  {
    QPalette rows = sevRaceRangList->view()->palette();
    rows.setColor(QPalette::AlternateBase, QColor(0xE0, 0xE0, 0xE0));
    sevRaceRangList->view()->setPalette(rows);
  }
  rang->addWidget(sevRaceRangList);
  fraUrkunden = new CertificatePanel(&gCertificates, SSTab1->widget(0));
  auto* certRow = new QHBoxLayout;
  certRow->addWidget(fraUrkunden);
  certRow->addStretch();
  rang->addLayout(certRow);
  QVBoxLayout* laps = page(QStringLiteral("Rundenzeiten"));
  sevAllRace = new ResultGrid(QStringLiteral("sevAllRace"));
  laps->addWidget(sevAllRace);
  chkSpurFarbe = new QCheckBox(QStringLiteral("mit Farbdarstellung"));
  connect(chkSpurFarbe, &QCheckBox::clicked, this, [this] { chkSpurFarbe_Click(); });
  laps->addWidget(chkSpurFarbe);
  QVBoxLayout* times = page(QStringLiteral("Rennzeiten"));
  sevRaceZeiten =
      new ResultGrid(QStringLiteral("sevRaceZeiten"), nullptr, ResultGrid::Columns::InView);
  times->addWidget(sevRaceZeiten);
  lblHinweis =
      new QLabel(QStringLiteral("Hinweis: Rundenzeit ändern -> Doppelklick auf die Gesamtzeit"));
  QFont f = lblHinweis->font();
  f.setBold(true);
  lblHinweis->setFont(f);
  lblHinweis->setStyleSheet(QStringLiteral("color: #000080;"));
  times->addWidget(lblHinweis);
  // The correction panel lies over the race-times page.
  QWidget* timesPage = SSTab1->widget(2);
  fraMoD = new QGroupBox(timesPage);
  fraMoD->setAutoFillBackground(true);
  timesPage->installEventFilter(this);
  auto* mod = new QGridLayout(fraMoD);
  mod->addWidget(new QLabel(QStringLiteral("Rennen:")), 0, 0);
  lblRennen = new QLabel;
  mod->addWidget(lblRennen, 0, 1);
  mod->addWidget(new QLabel(QStringLiteral("Spur:")), 0, 2);
  lblSpur = new QLabel;
  mod->addWidget(lblSpur, 0, 3);
  sevModRounds = new ResultGrid(QStringLiteral("sevModRounds"));
  mod->addWidget(sevModRounds, 1, 0, 1, 5);
  const char* caps[] = {"Runde hinzufügen", "Runde löschen", "OK", "Abbruch"};
  for (int i = 0; i < 4; ++i) {
    cmdTabMod[i] = new QPushButton(QString::fromUtf8(caps[i]));
    cmdTabMod[i]->setEnabled(false);
    connect(cmdTabMod[i], &QPushButton::clicked, this, [this, i] { cmdTabMod_Click(i); });
    mod->addWidget(cmdTabMod[i], 2 + i / 2, (i % 2) * 2, 1, 2);
  }
  fraMoD->hide();
  connect(&sevModRounds->model(), &QStandardItemModel::itemChanged, this,
          [this](QStandardItem* it) {
            if (filling_) return;
            if (it->column() == 1 && !it->text().trimmed().isEmpty() &&
                !PlausibleLapTime(it->text())) {
              // Refused once the editor has closed: a box opened while it commits would take
              // its focus and have it commit again.
              QMetaObject::invokeMethod(
                  this, [this, row = it->row()] { refuseTypedLap(row); }, Qt::QueuedConnection);
              return;
            }
            const Filling filling(filling_);
            if (it->column() == 1) {
              // A typed lap reads as every other lap does ("3" becomes "3,000").
              if (const auto v = PlausibleLapTime(it->text())) it->setText(ResultTime(*v));
              it->setData(it->text(), kTakenText);
              // An edited time is the user's text from now on, not the stored lap.
              if (it->data(kStoredLap).isValid() && it->text() != it->data(kShownLap).toString())
                it->setData(QVariant(), kStoredLap);
            }
            ShowFooter_sevModRounds();
          });
  connect(sevRaceZeiten, &ResultGrid::cellDoubleClicked, this,
          [this](int r, int c) { sevRaceZeiten_DblClick(r, c); });
  SSTab1->setCurrentIndex(2);
  auto* bar = new QHBoxLayout;
  cmdKonfiguration = new QPushButton(QStringLiteral("Konfiguration"));
  connect(cmdKonfiguration, &QPushButton::clicked, this, [this] { cmd_Click(3); });
  bar->addWidget(cmdKonfiguration);
  bar->addStretch();
  cmbExport = new QComboBox;
  cmbExport->setObjectName(QStringLiteral("cmbExport"));
  cmbExport->setEditable(true);
  cmbExport->setInsertPolicy(QComboBox::NoInsert);
  bar->addWidget(cmbExport);
  cmdExport = new QPushButton(QStringLiteral("Export"));
  connect(cmdExport, &QPushButton::clicked, this, [this] { cmd_Click(2); });
  bar->addWidget(cmdExport);
  box->addLayout(bar);
  // The user's column changes are kept.
  for (ResultGrid* g : {sevRaceRangList, sevAllRace, sevRaceZeiten}) {
    connect(g->view()->horizontalHeader(), &QHeaderView::sectionResized, g,
            [g](int, int, int) { g->SaveLayout(); });
    connect(g->view()->horizontalHeader(), &QHeaderView::sectionMoved, g,
            [g](int, int, int) { g->SaveLayout(); });
  }
}

void FrmRace::Form_Load() {
  Guarded("Form_Load frmRace", [this] {
    InitRace();
    InitAllRace();
    InitRaceTime();
    cmbExport->clear();
    cmbExport->addItems(ExportModeNames());
    cmbExport->setCurrentIndex(0);
    sHtmlHeader = HtmlHeaderBlock();
  });
}

void FrmRace::InitRace() {
  Guarded("InitRace", [this] {
    ResultGrid* g = sevRaceRangList;
    const QSignalBlocker block(g->view()->horizontalHeader());
    g->Clear();
    const char* caps[] = {"Platz ", "Fahrer ", "Runden ", "Zeit ", "Punkte ", "Beste Rundenzeit"};
    for (int i = 0; i < 6; ++i) g->AddColumn(QString::number(i), QString::fromUtf8(caps[i]));
    g->SetCurrentRow(1);
    g->LoadLayout();
  });
}

void FrmRace::InitAllRace() {
  Guarded("InitAllRace", [this] {
    ResultGrid* g = sevAllRace;
    const QSignalBlocker block(g->view()->horizontalHeader());
    g->Clear();
    g->AddColumn(QStringLiteral("0"), QStringLiteral("Runde "));
    const CompetitionClassRecord& c = TheClass();
    for (int d = 1; d <= c.iDriverCount; ++d) {
      const CompetitionDriverRecord* r = DriverAt(gCurrentClass, d);
      g->AddColumn(QString::number(d), r ? r->sDriverName : QString());
    }
    g->SetCurrentRow(1);
    g->SetFooterVisible(true);
    g->LoadLayout();
  });
}

void FrmRace::InitRaceTime() {
  Guarded("InitRaceTime", [this] {
    ResultGrid* g = sevRaceZeiten;
    const QSignalBlocker block(g->view()->horizontalHeader());
    g->Clear();
    g->AddColumn(QStringLiteral("0"), QStringLiteral("Rennen "));
    const QString cap = CarIdMode() ? QStringLiteral("Auto ID") : QStringLiteral("Spur");
    for (int n = 1; n <= LaneCount(); ++n)
      g->AddColumn(QString::number(n), cap + QString::number(n));
    g->SetCurrentRow(1);
    g->LoadLayout();
  });
}

void FrmRace::ShowFooter_sevAllRace() {
  Guarded("ShowFooter_sevAllRace", [this] {
    ResultGrid* g = sevAllRace;
    g->SetFooterText(1, QStringLiteral("SUMME:"));
    for (int c = 2; c <= g->Cols(); ++c) {
      double sum = 0;
      for (int r = 1; r <= g->Rows(); ++r) {
        const QString t = g->Text(r, c);
        if (t.isEmpty()) continue;
        // The laps as shown above it: the sum is what they add up to.
        const QStandardItem* it = g->model().item(r - 1, c - 1);
        const QVariant stored = it ? it->data(kStoredLap) : QVariant();
        const auto v = stored.isValid() ? std::optional<double>(stored.toDouble()) : basic::CDbl(t);
        if (!v) throw std::invalid_argument("cell");
        sum = ShownSum(sum, *v);
      }
      g->SetFooterText(c, ResultTime(sum));
    }
  });
}

void FrmRace::chkSpurFarbe_Click() {
  const QuestionOwner owner(this);
  Guarded("chkSpurFarbe_Click", [this] { NewFillRace(); });
}

void FrmRace::NewFillRace() {
  CompetitionClassRecord& c = TheClass();
  const int kind = c.iDistributionKind;
  if (kind < 0 || kind > 5) throw std::out_of_range("kind");
  setWindowTitle(QStringLiteral("Wettkampf Übersicht : Rennaufstellung <") +
                 gDistributionNames[static_cast<size_t>(kind)] + QStringLiteral("> | Titel :") +
                 c.sTitle);
  sevRaceRangList->SaveLayout();
  InitAllRace();
  const int N = c.iDriverCount;
  const int L = LaneCount();
  EnsureDrivers(c, N);
  std::vector<int> used(static_cast<size_t>(N) + 1, 0);
  for (int d = 1; d <= N; ++d) c.aDrivers[static_cast<size_t>(d)].dBestLap = kUnsetBestLap;
  ResultGrid* g = sevAllRace;
  const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
  for (int h = 1; h <= heats; ++h) {
    const HeatRecord& heat = c.aHeats[static_cast<size_t>(h)];
    if (heat.iStatus != heat::kFinished) continue;
    for (int n = 1; n <= L; ++n) {
      const HeatLaneRecord& s = heat.aLanes[static_cast<size_t>(n)];
      if (!s.aLapTimes) continue;
      const int d = s.iDriver;
      if (d < 0 || d > N) throw std::out_of_range("driver");
      // Every lap in the order driven: a lap that does not count is listed where it was
      // driven, marked with its reason, so the list adds up to the heat's total.
      struct Listed {
        double t;
        QString taken;
      };
      std::vector<Listed> listed;
      size_t k = 0;
      const auto takenUpTo = [&](int counted) {
        for (; k < s.aTakenLaps.size() && s.aTakenLaps[k].iAfter <= counted; ++k)
          listed.push_back({s.aTakenLaps[k].dTime, NotCountedText(s.aTakenLaps[k].kind)});
      };
      const int U = static_cast<int>(s.aLapTimes->size()) - 1;
      for (int j = 1; j <= U; ++j) {
        takenUpTo(j - 1);
        listed.push_back({(*s.aLapTimes)[static_cast<size_t>(j)], QString()});
      }
      takenUpTo(std::numeric_limits<int>::max());
      for (size_t j = 0; j < listed.size(); ++j) {
        const double t = listed[j].t;
        if (t <= 0) continue;
        const int row = used[static_cast<size_t>(d)] + static_cast<int>(j) + 1;
        while (g->Rows() < row) g->AddRow();
        QStandardItem* it = g->model().item(row - 1, d);
        if (!listed[j].taken.isEmpty()) {
          g->SetText(row, d + 1, ResultTime(t) + QStringLiteral(" ") + listed[j].taken);
          if (it) {
            it->setData(t, kStoredLap);
            it->setData(true, kTakenLap);
            it->setForeground(QColor(255, 0, 0));
          }
          continue;
        }
        g->SetText(row, d + 1, ResultTime(t));
        if (it) it->setData(t, kStoredLap);
        if (d >= 1 && c.aDrivers[static_cast<size_t>(d)].dBestLap > t)
          c.aDrivers[static_cast<size_t>(d)].dBestLap = t;
        if (chkSpurFarbe->isChecked()) {
          if (n >= static_cast<int>(c.aLaneColours.size())) throw std::out_of_range("colour");
          g->SetBackground(row, d + 1, ColourOf(c.aLaneColours[static_cast<size_t>(n)]));
        }
      }
      used[static_cast<size_t>(d)] += static_cast<int>(listed.size());
    }
  }
  for (int r = 1; r <= g->Rows(); ++r) g->SetText(r, 1, QString::number(r));
  ShowFooter_sevAllRace();
  for (int col = 2; col <= g->Cols(); ++col) {
    double best = 2E+16;
    int bestRow = 0;
    for (int r = 1; r <= g->Rows(); ++r) {
      const QString t = g->Text(r, col);
      if (t.isEmpty()) continue;
      // A lap that does not count is no best lap.
      const QStandardItem* it = g->model().item(r - 1, col - 1);
      if (it && it->data(kTakenLap).toBool()) continue;
      const auto v = basic::CDbl(t);
      if (!v) throw std::invalid_argument("cell");
      if (*v < best) {
        best = *v;
        bestRow = r;
      }
    }
    if (bestRow > 0) g->SetMark(bestRow, col);
  }

  InitRace();
  int maxPlace = 0;
  for (int d = 1; d <= N; ++d)
    maxPlace = std::max<int>(maxPlace, c.aDrivers[static_cast<size_t>(d)].iPlace);
  for (int p = 1; p <= maxPlace; ++p) {
    for (int d = 1; d <= N; ++d) {
      const CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
      if (r.iPlace != p) continue;
      const int row = sevRaceRangList->AddRow();
      sevRaceRangList->SetText(row, 1, QString::number(p));
      sevRaceRangList->SetText(row, 2, r.sDriverName);
      if (QStandardItem* it = sevRaceRangList->model().item(row - 1, kRankNameColumn))
        it->setToolTip(r.sDriverName);
      sevRaceRangList->SetText(row, 3, QString::number(r.iLaps));
      sevRaceRangList->SetText(row, 4, ResultTotal(r.dTotalTime));
      sevRaceRangList->SetText(row, 5, QString::number(r.iPoints));
      sevRaceRangList->SetText(row, 6, ResultBestLap(r.dBestLap));
    }
  }

  RankNameDelegate::Fit(sevRaceRangList->view());

  InitRaceTime();
  ResultGrid* z = sevRaceZeiten;
  for (int h = 1; h <= heats; ++h) {
    const HeatRecord& heat = c.aHeats[static_cast<size_t>(h)];
    if (heat.iStatus != heat::kFinished) continue;
    const int names = z->AddRow();
    const int times = z->AddRow();
    z->SetText(names, 1, QStringLiteral("Name"));
    z->SetText(times, 1, QString::number(h));
    for (int n = 1; n <= L; ++n) {
      const HeatLaneRecord& s = heat.aLanes[static_cast<size_t>(n)];
      const CompetitionDriverRecord* r =
          s.iDriver >= 1 && s.iDriver <= N ? DriverAt(gCurrentClass, s.iDriver) : nullptr;
      z->SetText(names, n + 1, r ? r->sDriverName : QString());
      // A lane nobody drove has no time, and no laps to correct.
      z->SetText(times, n + 1, r ? ResultTime(s.dTotalTime) : QString());
    }
  }
}

void FrmRace::sevRaceZeiten_DblClick(int r, int c) {
  const QuestionOwner owner(this);
  if (sevRaceZeiten->Text(r, c).isEmpty() || c == 1) return;
  const double heat = basic::Val(sevRaceZeiten->Text(r, 1));
  const auto h = basic::CInt(heat);
  if (!h || *h == 0) return;
  InitModRunden(*h, c - 1);
}

void FrmRace::InitModRunden(int iRennen, int iSpur) {
  const QString where = QStringLiteral("InitModRunden ") + QString::number(iRennen) +
                        QStringLiteral("Spur=") + QString::number(iSpur);
  try {
    const HeatLaneRecord* s = SlotAt(gCurrentClass, iRennen, iSpur);
    if (!s) throw std::out_of_range("slot");
    const CompetitionDriverRecord* d = DriverAt(gCurrentClass, s->iDriver);
    QWidget* page = SSTab1->widget(2);
    fraMoD->setGeometry(page->rect());
    fraMoD->show();
    fraMoD->raise();
    for (QPushButton* b : cmdTabMod) b->setEnabled(true);
    lblRennen->setText(QString::number(iRennen));
    lblSpur->setText(QString::number(iSpur));
    const QString name = d ? d->sDriverName : QString();
    modCaption_ = QStringLiteral("Runden Änderung von Fahrer: ") + name;
    fraMoD->setTitle(QStringLiteral("Runden Änderung von Fahrer: ") + Verbatim(name));
    ResultGrid* g = sevModRounds;
    Filling filling(filling_);
    // Rebuilt out of view: a grid on screen fits itself at each column added, and would keep
    // the whole width the lap column got while it stood alone, pushing the times out of view.
    struct OutOfView {
      QWidget* w;
      ~OutOfView() { w->show(); }
    } outOfView{g};
    g->hide();
    g->Clear();
    g->AddColumn(QStringLiteral("1"), QStringLiteral("Runde "));
    g->AddColumn(QStringLiteral("2"), QStringLiteral("Zeit "));
    g->SetColumnEditable(2, true);
    g->SetFooterVisible(true);
    if (!s->aLapTimes) throw std::out_of_range("laps");
    // The laps that did not count stand where they were driven, marked and locked: they are
    // in the heat's total, so the panel's sum is that total.
    size_t next = 0;
    const auto takenUpTo = [&](size_t counted) {
      for (; next < s->aTakenLaps.size() &&
             static_cast<size_t>(std::max<int>(s->aTakenLaps[next].iAfter, 0)) <= counted;
           ++next) {
        const TakenLap& t = s->aTakenLaps[next];
        const int row = g->AddRow();
        g->SetText(row, 1, NotCountedText(t.kind));
        g->SetText(row, 2, ResultTime(t.dTime));
        for (int col = 0; col < 2; ++col) {
          QStandardItem* it = g->model().item(row - 1, col);
          it->setEditable(false);
          it->setForeground(QColor(255, 0, 0));
          it->setData(static_cast<int>(t.kind), kTakenLap);
        }
        g->model().item(row - 1, 1)->setData(t.dTime, kStoredLap);
      }
    };
    for (size_t k = 1; k < s->aLapTimes->size(); ++k) {
      takenUpTo(k - 1);
      const double t = (*s->aLapTimes)[k];
      if (t <= 0) continue;
      const int row = g->AddRow();
      g->SetText(row, 1, QString::number(k));
      const QString text = ResultTime(t);
      g->SetText(row, 2, text);
      QStandardItem* it = g->model().item(row - 1, 1);
      it->setData(text, kShownLap);   // as shown
      it->setData(text, kTakenText);  // the text to go back to
      it->setData(t, kStoredLap);     // as stored
    }
    takenUpTo(std::numeric_limits<size_t>::max());
    g->SetCurrentRow(1);
  } catch (const std::exception&) {
    WriteLogFile(where, err::kSubscriptOutOfRange, true);
  }
  ShowFooter_sevModRounds();
  sevModRounds->view()->viewport()->update();
}

void FrmRace::ShowFooter_sevModRounds() {
  ResultGrid* g = sevModRounds;
  // The number of the last lap that counts.
  int last = g->Rows();
  while (last > 1 && TakenRow(g, last)) --last;
  g->SetFooterText(1, TakenRow(g, last) ? QString() : g->Text(last, 1));
  double sum = 0;
  for (int r = 1; r <= g->Rows(); ++r) {
    const QString t = g->Text(r, 2);
    if (t.trimmed().isEmpty()) continue;  // a lap being typed
    // Each lap as its row shows it, a typed one too: the sum is what the rows add up to.
    const QStandardItem* it = g->model().item(r - 1, 1);
    const QVariant stored = it ? it->data(kStoredLap) : QVariant();
    const auto v = stored.isValid() ? std::optional<double>(stored.toDouble()) : TypedLapTime(t);
    if (!v) {
      WriteLogFile(QStringLiteral("ShowFooter_sevModRounds"), err::kTypeMismatch, true);
      return;
    }
    sum = ShownSum(sum, *v);
  }
  g->SetFooterText(2, ResultTime(sum));
}

void FrmRace::refuseTypedLap(int row) {
  QStandardItem* it = sevModRounds->model().item(row, 1);
  if (!it || fraMoD->isHidden()) return;
  const QString typed = it->text().trimmed();
  if (typed.isEmpty() || PlausibleLapTime(typed)) return;
  {
    // The cell shows its last time again before the box tells why.
    const Filling filling(filling_);
    it->setText(it->data(kTakenText).toString());
  }
  ShowFooter_sevModRounds();
  const QuestionOwner owner(this);
  MsgBox(QString::fromUtf8(kLapTimeRefused)
             .arg(typed, basic::NumToText(kLeastTypedLap), basic::NumToText(kMostTypedLap)),
         vb::OKOnly | vb::Exclamation, modCaption_);
}

void FrmRace::cmdTabMod_Click(int index) {
  const QuestionOwner owner(this);
  ResultGrid* g = sevModRounds;
  switch (index) {
    case 0: {
      int counted = 0;
      for (int r = 1; r <= g->Rows(); ++r) counted += TakenRow(g, r) ? 0 : 1;
      const int row = g->AddRow();
      g->SetText(row, 1, QString::number(counted + 1));
      g->Edit(row, 2);
      break;
    }
    case 1: {
      Filling filling(filling_);
      g->DeleteSelectedRows();
      int counted = 0;
      for (int r = 1; r <= g->Rows(); ++r)
        if (!TakenRow(g, r)) g->SetText(r, 1, QString::number(++counted));
      ShowFooter_sevModRounds();
      g->view()->viewport()->update();
      break;
    }
    case 2: {
      const int heat = lblRennen->text().toInt();
      const int lane = lblSpur->text().toInt();
      std::vector<double> laps;
      std::vector<TakenLap> taken;  // where the panel lists them now
      for (int r = 1; r <= g->Rows(); ++r) {
        const QStandardItem* it = g->model().item(r - 1, 1);
        const QVariant stored = it ? it->data(kStoredLap) : QVariant();
        if (TakenRow(g, r)) {
          taken.push_back(TakenLap{static_cast<int16_t>(std::min<size_t>(laps.size(), 32767)),
                                   stored.toDouble(),
                                   static_cast<LapKind>(it->data(kTakenLap).toInt())});
          continue;
        }
        if (stored.isValid() && it->text() == it->data(kShownLap).toString()) {
          laps.push_back(stored.toDouble());  // not edited: the lap as stored
          continue;
        }
        const auto v = PlausibleLapTime(g->Text(r, 2));
        if (!v) {
          MsgBox2(QStringLiteral("Ungültige Rundenzeit in Zeile ") + QString::number(r) +
                      QStringLiteral("!"),
                  0, QString());
          return;
        }
        laps.push_back(*v);
      }
      try {
        CompetitionClassRecord* c = CurrentClass();
        if (HeatLaneRecord* slot = SlotAt(gCurrentClass, heat, lane)) slot->aTakenLaps = taken;
        if (!c || !::ModRoundTimes(*c, heat, lane, laps, LaneCount()))
          throw std::out_of_range("heat");
      } catch (const std::exception&) {
        WriteLogFile(QStringLiteral("ModRoundTimes ") + QString::number(heat) +
                         QStringLiteral(" Spur=") + QString::number(lane),
                     err::kSubscriptOutOfRange, true);
      }
      fraMoD->hide();
      Heats().Platzierung();
      try {
        NewFillRace();
      } catch (const std::exception&) {}
      break;
    }
    case 3: fraMoD->hide(); break;
    default: break;
  }
}

void FrmRace::cmd_Click(int index) {
  const QuestionOwner owner(this);
  if (index == 3) {
    FrmRaceConfig* config = ExistingRaceConfig();
    if (config && config->isVisible()) {
      config->raise();
      config->activateWindow();
    }
    return;
  }
  if (index != 2) return;
  CompetitionClassRecord* c = CurrentClass();
  QString title = c ? c->sTitle : QString();
  if (title.isEmpty()) {
    title = QStringLiteral("Daten");
    if (c) c->sTitle = title;
  }
  PromptRequest r;
  r.kind = PromptKind::SaveFile;
  r.title = QStringLiteral("Daten speichern");
  const int mode = ExportModeOf(cmbExport->currentText());
  r.filter = ExportFileFilter(mode);
  r.folder = Live().sDataFolder;
  // The title as a file name: its words kept, only what a file name cannot hold replaced.
  r.defaultText = SafeFileNamePart(title);
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted || a.text.isEmpty()) return;
  const int tab = SSTab1->currentIndex();
  ResultGrid* grids[] = {sevRaceRangList, sevAllRace, sevRaceZeiten};
  if (tab < 0 || tab > 2) return;
  const QString file = ExportFileName(a.text, mode);
  // The dialog asked about the name typed; the extension added after it may name a file that
  // is there (another page exported under the same name).
  if (file != a.text && QFileInfo(file).isFile() &&
      MsgBox(QStringLiteral("Datei : ") + QDir::toNativeSeparators(file) +
                 QStringLiteral(" schon vorhanden!\r\nSoll Datei ersetzt werden?"),
             vb::YesNo | vb::Question | vb::DefaultButton2) != vb::Yes)
    return;
  sevExport(TableOfGrid(*grids[tab]), mode, file, title);
}

bool FrmRace::eventFilter(QObject* o, QEvent* e) {
  // The correction panel covers the whole race-times page.
  if (e->type() == QEvent::Resize && o == SSTab1->widget(2))
    fraMoD->setGeometry(SSTab1->widget(2)->rect());
  return QWidget::eventFilter(o, e);
}

bool FrmRace::Form_Unload() {
  if (Live().iRaceMode == kModeCompetition) return false;
  sevRaceRangList->SaveLayout();
  SaveFormPosition(this);
  return true;
}

void FrmRace::closeEvent(QCloseEvent* e) {
  if (Form_Unload())
    e->accept();
  else
    e->ignore();
}

CompetitionResults& CompetitionResultsEngine() {
  static CompetitionResults engine;
  return engine;
}

void CompetitionResults::NewFillRace() { frmRace().NewFillRace(); }

namespace {
// The program's main window, which the results window belongs to.
const QWidget* MainWindowShown() {
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<const QMainWindow*>(top) && top->isVisible()) return top;
  return nullptr;
}
}  // namespace

void CompetitionResults::ShowResults() {
  FrmRace& w = frmRace();
  if (!w.isVisible()) PlaceWindowBeforeShow(&w, MainWindowShown());
  w.show();
}

void CompetitionResults::RaiseResults() {
  FrmRace& w = frmRace();
  w.show();
  w.raise();
  w.activateWindow();
}

void CompetitionResults::CloseResults() {
  if (FrmRace* w = ExistingRace()) {
    w->Form_Unload();
    w->hide();
    // Unloaded, as the competition ends: the next competition's window starts as newly
    // loaded, not with the caption and results of the class shown last.
    UnloadRace();
  }
}
