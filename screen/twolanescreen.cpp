#include "screen/twolanescreen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/twips.h"
#include "race/buttons.h"
#include "screen/griddelegate.h"
#include "screen/pictures.h"
#include "ui/lcdfont.h"
#include "ui/painting.h"

namespace {
// Design rectangles in twips, relative to the screen's top (the frames start at 795).
constexpr int kTop = 795;
constexpr int kDesignWidth = 11895;
constexpr int kDesignHeight = 6165;
constexpr int kHugeExtent = 100000;
// The LCD digit face's design sizes: lap counters and race clock.
constexpr double kLapsPoints = 50;
constexpr double kClockPoints = 15;
constexpr int kLapsRowHeight = 800;

// The digit face in its regular weight: a label's unset weight would follow its bold frame.
QFont Digits(double points) {
  QFont f = LcdFont(points);
  f.setWeight(QFont::Normal);
  return f;
}

// The height a clock's line takes as a label draws it: its decimal comma may come from another
// face with a taller line.
int DigitsLineHeight(double points) {
  return QFontMetrics(Digits(points))
      .boundingRect(QRect(0, 0, kHugeExtent, kHugeExtent), Qt::AlignHCenter | Qt::AlignTop,
                    QStringLiteral("88:88,888"))
      .height();
}

QFont Font(const char* family, double points, bool bold) {
  QFont f(QString::fromLatin1(family));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

QLabel* Label(const QString& text, const QFont& font, QWidget* parent, bool wrap = false) {
  auto* l = new QLabel(text, parent);
  l->setFont(font);
  l->setWordWrap(wrap);
  return l;
}

// The position panel's frames, the room above each frame for its title at scale k.
QString PanelStyle(double k) {
  return QStringLiteral(
             "QFrame#fraPos { background: black; }"
             " QGroupBox { color: white; border: 1px solid #808080; margin-top: %1px; }"
             " QGroupBox::title { subcontrol-origin: margin; left: 6px; }")
      .arg(std::lround(14 * k));
}

// The largest size, from the design font down, at which `text` fits `room`: on one line (where
// `oneLine` allows it) or wrapped at its blanks and hyphens; the smallest size when nothing
// fits. `wrapped` tells whether it needs more than one line.
QFont FittedFont(const QFont& design, const QString& text, QSize room, int flags, bool oneLine,
                 bool* wrapped) {
  constexpr double kSmallestPoints = 4;
  QFont f = design;
  bool wrap = false;
  for (double points = design.pointSizeF(); points >= kSmallestPoints; points -= 0.5) {
    f.setPointSizeF(points);
    const QFontMetrics fm(f);
    if (oneLine) {
      const QSize one = fm.size(flags, text);
      if (one.width() <= room.width() && one.height() <= room.height()) {
        wrap = false;
        break;
      }
    }
    const QSize need =
        fm.boundingRect(QRect(0, 0, room.width(), kHugeExtent), flags | Qt::TextWordWrap, text)
            .size();
    wrap = true;
    if (need.width() <= room.width() && need.height() <= room.height()) break;
  }
  if (wrapped) *wrapped = wrap;
  return f;
}
}  // namespace

ShapeCircle::ShapeCircle(QWidget* parent) : QWidget(parent) { setMinimumSize(24, 24); }

void ShapeCircle::setFillColor(int32_t lColor) {
  fill_ = lColor;
  update();
}

void ShapeCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(fill_ & 0xFF, (fill_ >> 8) & 0xFF, (fill_ >> 16) & 0xFF));
  const int d = std::min(width(), height()) - 2;
  p.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
}

DriverButton::DriverButton(const QString& text, const QFont& designFont, QWidget* parent)
    : TextFitting(text, designFont, parent) {
  setFont(designFont);
}

void DriverButton::setName(const QString& name) {
  setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

QFont DriverButton::fittedFont(bool* twoLines) const {
  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.text = text();
  const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
  return FittedFont(base_, text(), room.size(), Qt::TextShowMnemonic, true, twoLines);
}

void DriverButton::fitted(bool twoLines) {
  setProperty("wordWrap", twoLines);
  update();
}

FitLabel::FitLabel(const QString& text, const QFont& designFont, QWidget* parent)
    : TextFitting(text, designFont, parent) {
  setWordWrap(true);
  setFont(designFont);
}

void FitLabel::setDesignFont(const QFont& font) {
  base_ = font;
  fit();
}

QFont FitLabel::fittedFont(bool*) const {
  // Only the width counts: the panel's layout gives a wrapped text the lines it needs.
  const int flags = int(alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
  return FittedFont(base_, text(), QSize(contentsRect().width(), kHugeExtent), flags, false,
                    nullptr);
}

DigitLabel::DigitLabel(const QString& text, const QFont& designFont, QWidget* parent)
    : TextFitting(text, designFont, parent) {
  setFont(designFont);
}

void DigitLabel::setDesignFont(const QFont& font) {
  base_ = font;
  fit();
}

QFont DigitLabel::fittedFont(bool*) const {
  constexpr double kSmallestPoints = 4;
  const QSize room = contentsRect().size();
  const int flags = int(alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
  auto need = [&](const QFont& f) {
    return QFontMetrics(f)
        .boundingRect(QRect(0, 0, kHugeExtent, kHugeExtent), flags, text())
        .size();
  };
  QFont f = base_;
  const QSize design = need(f);
  if (design.width() <= room.width() && design.height() <= room.height()) return f;
  // The size scales with the face, so start near the answer; rounding may need a step or two.
  double points = base_.pointSizeF();
  if (design.width() > 0 && design.height() > 0) {
    const double ratio = std::min(static_cast<double>(room.width()) / design.width(),
                                  static_cast<double>(room.height()) / design.height());
    points = std::floor(points * std::max(ratio, 0.0) * 2) / 2;
  }
  for (points = std::max(points, kSmallestPoints); points > kSmallestPoints; points -= 0.5) {
    f.setPointSizeF(points);
    const QSize n = need(f);
    if (n.width() <= room.width() && n.height() <= room.height()) return f;
  }
  f.setPointSizeF(kSmallestPoints);
  return f;
}

void DriverButton::paintEvent(QPaintEvent*) {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  PaintWrappedButton(this, opt);
}

QString TwoLaneScreen::DesignCaption(const char* control, int lane) {
  const QString c = QString::fromLatin1(control);
  (void)lane;
  if (c == QLatin1String("lblLRunde")) return QStringLiteral("Letzte Runde :     ");
  if (c == QLatin1String("lblSRunde")) return QStringLiteral("Beste Runde :      ");
  if (c == QLatin1String("lblGesZeit")) return QStringLiteral("Gesamt Zeit: ");
  if (c == QLatin1String("lblDurchSpeed")) return QStringLiteral("Ø km/h : ");
  if (c == QLatin1String("lblTopSpeed")) return QStringLiteral("TopSpeed :");
  return QString();
}

TwoLaneScreen::TwoLaneScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraTwoLane"));
  buildLane(1);
  buildLane(2);

  fraPos = new QFrame(this);
  fraPos->setObjectName(QStringLiteral("fraPos"));
  fraPos->setStyleSheet(PanelStyle(1.0));
  auto* v = new QVBoxLayout(fraPos);
  v->setContentsMargins(6, 6, 6, 6);
  lblZeit = new DigitLabel(QStringLiteral("ZEIT"), Digits(kClockPoints), fraPos);
  lblZeit->setObjectName(QStringLiteral("lblZeit"));
  lblZeit->setAlignment(Qt::AlignCenter);
  lblZeit->setMinimumHeight(DigitsLineHeight(kClockPoints));
  lblZeit->setStyleSheet(QStringLiteral("color: white;"));
  v->addWidget(lblZeit);
  for (int i = 1; i <= 2; ++i) {
    auto* g = new QGroupBox(QStringLiteral("POSITION"), fraPos);
    g->setFont(Font("MS Sans Serif", 12, true));
    auto* gv = new QVBoxLayout(g);
    lblName[i] = new FitLabel(QStringLiteral("NAME"), Font("MS Sans Serif", 13.5, true), g);
    lblName[i]->setAlignment(Qt::AlignCenter);
    lblName[i]->setStyleSheet(QStringLiteral("color: white;"));
    PicPos[i] = new QFrame(g);
    PicPos[i]->setFixedHeight(4);
    PicPos[i]->setStyleSheet(QStringLiteral("background: #000040;"));
    lblPOSGAP[i] = new FitLabel(QStringLiteral("GAP"), Font("MS Sans Serif", 13.5, true), g);
    lblPOSGAP[i]->setAlignment(Qt::AlignCenter);
    lblPOSGAP[i]->setStyleSheet(QStringLiteral("color: white;"));
    gv->addWidget(lblName[i]);
    gv->addWidget(PicPos[i]);
    gv->addWidget(lblPOSGAP[i]);
    fraPosition[i] = g;
    v->addWidget(g, 1);
  }
  lblRundenBestzeitAnzeigenInGap =
      new FitLabel(QStringLiteral("Bestzeit:"), Font("Arial", 9.75, true), fraPos);
  lblRundenBestzeitAnzeigenInGap->setStyleSheet(QStringLiteral("color: yellow;"));
  v->addWidget(lblRundenBestzeitAnzeigenInGap);
}

void TwoLaneScreen::buildLane(int i) {
  auto* f = new QGroupBox(QStringLiteral("Spur %1").arg(i), this);
  f->setObjectName(QStringLiteral("fra%1").arg(i));
  f->setFont(Font("MS Sans Serif", 8.25, true));
  fra[i] = f;
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(6, 4, 6, 6);
  v->setSpacing(4);

  Cmd[i] = new DriverButton(QStringLiteral("Fahrer %1").arg(i), Font("MS Sans Serif", 22, true), f);
  Cmd[i]->setMinimumHeight(TwipsToPixels(645));
  Cmd[i]->setFocusPolicy(Qt::NoFocus);
  QObject::connect(Cmd[i], &QPushButton::clicked, f, [i] { cmd_Click(static_cast<int16_t>(i)); });
  v->addWidget(Cmd[i]);

  auto* row = new QHBoxLayout;
  lblRound[i] = new DigitLabel(QStringLiteral("0"), Digits(kLapsPoints), f);
  lblRound[i]->setAlignment(Qt::AlignCenter);
  lblRound[i]->setMinimumHeight(TwipsToPixels(kLapsRowHeight));
  lblGesZeit[i] = Label(DesignCaption("lblGesZeit", i), Font("Arial", 13, true), f, true);
  picDriver[i] = new QLabel(f);
  picDriver[i]->setFixedSize(TwipsToPixels(1620), TwipsToPixels(1455));
  picDriver[i]->setScaledContents(true);
  picDriver[i]->hide();
  row->addWidget(lblRound[i], 2);
  row->addWidget(lblGesZeit[i], 3);
  row->addWidget(picDriver[i]);
  v->addLayout(row);

  SSTab[i] = new QTabWidget(f);
  auto* runden = new QWidget;
  auto* rv = new QVBoxLayout(runden);
  rv->setContentsMargins(2, 2, 2, 2);
  Grid[i] = new QTableWidget(runden);
  Grid[i]->setObjectName(QStringLiteral("Grid%1").arg(i));
  Grid[i]->horizontalHeader()->hide();
  Grid[i]->verticalHeader()->hide();
  Grid[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid[i]->setSelectionMode(QAbstractItemView::NoSelection);
  Grid[i]->setFocusPolicy(Qt::NoFocus);
  // The three columns share the page's width, so the list never scrolls sideways.
  Grid[i]->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  Grid[i]->verticalHeader()->setDefaultSectionSize(18);
  Grid[i]->setItemDelegate(new GridCellDelegate(Grid[i]));
  rv->addWidget(Grid[i]);

  auto* stat = new QWidget;
  auto* sv = new QVBoxLayout(stat);
  sv->setContentsMargins(4, 4, 4, 4);
  sv->setSpacing(2);
  lblLRunde[i] = Label(DesignCaption("lblLRunde", i), Font("Arial", 12, true), stat, true);
  lblSRunde[i] = Label(DesignCaption("lblSRunde", i), Font("Arial", 12, true), stat, true);
  lblDurchSpeed[i] =
      Label(DesignCaption("lblDurchSpeed", i), Font("MS Sans Serif", 12, true), stat);
  lblGAP[i] = Label(QStringLiteral("GAP: "), Font("Arial", 12, true), stat, true);
  auto line = [stat] {
    auto* l = new QFrame(stat);
    l->setFrameShape(QFrame::HLine);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
  };
  sv->addWidget(lblLRunde[i]);
  sv->addWidget(line());
  sv->addWidget(lblSRunde[i]);
  sv->addWidget(line());
  sv->addWidget(lblDurchSpeed[i]);
  sv->addWidget(line());
  sv->addWidget(lblGAP[i]);

  auto* pits = new QHBoxLayout;
  fraBOXSTOP[i] = new QGroupBox(stat);
  auto* bv = new QGridLayout(fraBOXSTOP[i]);
  bv->setContentsMargins(4, 2, 4, 4);
  bv->setVerticalSpacing(2);
  lblBOXSTOPCaption[i] =
      Label(QStringLiteral("Boxenstopp"), Font("MS Sans Serif", 8.25, true), fraBOXSTOP[i], true);
  picTank[i] = new QLabel(fraBOXSTOP[i]);
  picTank[i]->setPixmap(pictures::FuelPumpPicture(24));
  BSProBar[i] = new QProgressBar(fraBOXSTOP[i]);
  BSProBar[i]->setRange(0, 100);
  lblTopSpeed[i] = Label(DesignCaption("lblTopSpeed", i), Font("Arial", 9.75, true), fraBOXSTOP[i]);
  bv->addWidget(lblBOXSTOPCaption[i], 0, 0, 1, 2);
  bv->addWidget(picTank[i], 1, 0);
  bv->addWidget(BSProBar[i], 1, 1);
  bv->addWidget(lblTopSpeed[i], 2, 0, 1, 2);
  bv->setRowStretch(3, 1);  // room to spare goes below, the caption stays at the top
  fraBOXSTOP[i]->hide();
  fraReifen[i] = new QGroupBox(stat);
  auto* tc = new QVBoxLayout(fraReifen[i]);
  // Narrow frames: the caption takes its lines from the room the margins leave.
  tc->setContentsMargins(4, 2, 4, 4);
  tc->setSpacing(2);
  lblReifenCaption[i] =
      Label(QString(), Font("MS Sans Serif", 8.25, true), fraReifen[i], true);
  lblReifenCaption[i]->hide();
  tc->addWidget(lblReifenCaption[i]);
  auto* tv = new QHBoxLayout;
  tc->addLayout(tv);
  ProBarReifen[i] = new QProgressBar(fraReifen[i]);
  ProBarReifen[i]->setOrientation(Qt::Vertical);
  ProBarReifen[i]->setRange(0, 100);
  ProBarReifen[i]->setTextVisible(false);
  ShapeReifen[i] = new ShapeCircle(fraReifen[i]);
  lblReifen[i] = Label(QStringLiteral("100"), Font("Arial", 9, true), fraReifen[i]);
  tv->addWidget(ProBarReifen[i]);
  tv->addWidget(ShapeReifen[i]);
  tv->addWidget(lblReifen[i]);
  fraReifen[i]->hide();
  pits->addWidget(fraBOXSTOP[i], 2);
  pits->addWidget(fraReifen[i], 1);
  sv->addLayout(pits);
  sv->addStretch(1);
  // The page's grey as its palette: a style sheet would paint every control on it grey, the
  // pit frames' state colours too.
  stat->setAutoFillBackground(true);
  QPalette grey = stat->palette();
  grey.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
  stat->setPalette(grey);

  SSTab[i]->addTab(runden, QStringLiteral("RUNDEN"));
  SSTab[i]->addTab(stat, QStringLiteral("STATISTIK"));
  SSTab[i]->setCurrentIndex(1);
  v->addWidget(SSTab[i], 1);
}

void TwoLaneScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The design rectangles, scaled to the screen's size.
  const double sx = static_cast<double>(width()) / TwipsToPixels(kDesignWidth);
  const double sy = static_cast<double>(height()) / TwipsToPixels(kDesignHeight);
  auto place = [&](QWidget* w, int x, int y, int wd, int ht) {
    w->setGeometry(
        static_cast<int>(TwipsToPixels(x) * sx), static_cast<int>(TwipsToPixels(y - kTop) * sy),
        static_cast<int>(TwipsToPixels(wd) * sx), static_cast<int>(TwipsToPixels(ht) * sy));
  };
  place(fra[1], 15, 795, 4650, 6165);
  place(fraPos, 4680, 840, 2505, 6120);
  // The position panel's texts grow and shrink with the screen (the window's resizer leaves
  // them to us), never below half their design size.
  const double k = std::max(0.5, std::min(sx, sy));
  if (k != panelScale_) {
    panelScale_ = k;
    fraPos->setStyleSheet(PanelStyle(k));
    lblZeit->setDesignFont(Digits(kClockPoints * k));
    lblZeit->setMinimumHeight(DigitsLineHeight(kClockPoints * k));
    for (int i = 1; i <= 2; ++i) {
      fraPosition[i]->setFont(Font("MS Sans Serif", 12 * k, true));
      lblName[i]->setDesignFont(Font("MS Sans Serif", 13.5 * k, true));
      lblPOSGAP[i]->setDesignFont(Font("MS Sans Serif", 13.5 * k, true));
    }
    lblRundenBestzeitAnzeigenInGap->setDesignFont(Font("Arial", 9.75 * k, true));
    // The lanes' lap counters, total times and statistics beside it follow, so they do not stay
    // small next to it; up to where a lap line ("Letzte Runde : ... km/h") still takes one line on
    // a full-HD screen.
    const double ks = StatisticsScale(k);
    for (int i = 1; i <= 2; ++i) {
      lblLRunde[i]->setFont(Font("Arial", 12 * ks, true));
      lblSRunde[i]->setFont(Font("Arial", 12 * ks, true));
      lblDurchSpeed[i]->setFont(Font("MS Sans Serif", 12 * ks, true));
      lblGAP[i]->setFont(Font("Arial", 12 * ks, true));
      lblTopSpeed[i]->setFont(Font("Arial", 9.75 * ks, true));
      lblBOXSTOPCaption[i]->setFont(Font("MS Sans Serif", 8.25 * ks, true));
      lblReifenCaption[i]->setFont(Font("MS Sans Serif", 8.25 * ks, true));
      lblRound[i]->setDesignFont(Digits(kLapsPoints * ks));
      // A maximised screen leaves the statistics room to spare: the counter's row grows too.
      lblRound[i]->setMinimumHeight(static_cast<int>(TwipsToPixels(kLapsRowHeight) * ks));
      lblGesZeit[i]->setFont(Font("Arial", 13 * ks, true));
    }
  }
  place(fra[2], 7230, 795, 4650, 6150);
}
