// The main window's status bar.
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "competition/service.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/modes.h"
#include "screen/chartview.h"
#include "screen/displaysettings.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"
#include "screen/mainwindow.h"
#include "screen/mainwindowshared.h"
#include "screen/paneltexts.h"
#include "screen/pictures.h"
#include "screen/resizer.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/lcdfont.h"
#include "ui/painting.h"
#include "ui/plaintext.h"
#include "ui/userstore.h"

using namespace frmmain;

void FrmMain::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(TwipsToPixels(300) + 4);
  struct PanelDef {
    const char* key;
    int width;
  };
  const PanelDef defs[] = {{"TalmekoBox", 1250}, {"Comport", 2190}, {"RekordZeit", 2190},
                           {"Modus", 2190},      {"Modus8", 1450},  {"GTime", 2190}};
  for (const PanelDef& d : defs) {
    auto* l = new QLabel(bar);
    l->setObjectName(QString::fromLatin1(d.key));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // Each panel keeps its design share of the bar at every size: below the design size the
    // panels narrow together and their texts get smaller (FitPanelText). Hard minimum widths
    // would push them over one another in a narrow window.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setFont(QFont(QStringLiteral("Arial"), 8));
    bar->addWidget(l, d.width);
  }
  // The clock panel keeps the time of day by itself.
  auto* clock = new QTimer(this);
  auto tick = [this] {
    if (QLabel* l = panel(QStringLiteral("GTime")))
      l->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
  };
  connect(clock, &QTimer::timeout, this, tick);
  clock->start(1000);
  tick();
}

namespace frmmain {
namespace {
constexpr double kDesignPoints = 8;
constexpr double kLeastPoints = 4.25;

// The largest size from the design size down at which `text` fits `room`, if any.
std::optional<double> LargestFit(const QString& text, int room) {
  QFont f(QStringLiteral("Arial"), kDesignPoints);
  const int full = QFontMetrics(f).horizontalAdvance(text);
  if (full <= room) return kDesignPoints;
  // A text's width follows its size closely: start where it should just fit, and step down
  // from there (every size tried loads a font).
  double pt = std::clamp(std::floor(kDesignPoints * std::max(room, 0) / full * 4) / 4,
                         kLeastPoints, kDesignPoints - 0.25);
  for (; pt >= kLeastPoints; pt -= 0.25) {
    f.setPointSizeF(pt);
    if (QFontMetrics(f).horizontalAdvance(text) <= room) return pt;
  }
  return std::nullopt;
}
}  // namespace

void FitPanelText(QLabel* l) {
  // Not shown, a panel has no width of its own yet: its showing fits it.
  if (!l->isVisible()) return;
  // A text shortened here keeps its whole self; a text set since then is the whole one.
  const QString shortened = l->property("shortenedText").toString();
  const QString text = !shortened.isEmpty() && l->text() == shortened
                           ? l->property("wholeText").toString()
                           : l->text();
  const int room = l->contentsRect().width() - 2 * l->margin() - 2;
  QString shown = text;
  std::optional<double> pt = LargestFit(text, room);
  // Too long even in the least size: as many whole words as fit, then "…"; only a first word
  // too long for any size is shortened itself, visibly.
  QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  while (!pt && words.size() > 1) {
    words.removeLast();
    shown = words.join(QLatin1Char(' ')) + QChar(0x2026);
    pt = LargestFit(shown, room);
  }
  QFont f(QStringLiteral("Arial"), pt.value_or(kLeastPoints));
  if (!pt) shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, std::max(room, 0));
  if (l->font() != f) l->setFont(f);
  if (shown != text) {
    l->setProperty("wholeText", text);
    l->setProperty("shortenedText", shown);
    l->setToolTip(PlainToolTip(text));
  } else {
    l->setProperty("shortenedText", QVariant());
    l->setToolTip(QString());
  }
  if (l->text() != shown) l->setText(shown);
}
}  // namespace frmmain

void FrmMain::fitStatusPanels() {
  for (QLabel* l : statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) FitPanelText(l);
}

void FrmMain::SetStatusBar() {
  if (lapRedraws_) {
    pendingStatus_ = true;
    refreshLater();
    return;
  }
  pendingStatus_ = false;
  const paneltexts::StatusTexts t = paneltexts::StatusBarTexts();
  auto put = [this](const char* key, const std::optional<QString>& text) {
    if (!text) return;
    if (QLabel* l = panel(QString::fromLatin1(key))) l->setText(*text);
  };
  put("TalmekoBox", t.box);
  put("Comport", t.comport);
  put("RekordZeit", t.record);
  put("Modus", t.modus);
  put("Modus8", t.modus8);
  if (t.clock) {
    if (Live().iDisplayType == 1) {
      MainModel().lblZeitMore = *t.clock;
      lblZeitMore_->setText(*t.clock);
      fitClock();
    } else {
      MainModel().lblZeit = *t.clock;
      two()->lblZeit->setText(*t.clock);
    }
  }
  if (t.powerSwitch) chkBSMaster_->setVisible(*t.powerSwitch);
  fitStatusPanels();
  if (t.failed) WriteLogFile(QStringLiteral("SetStatusBar"), err::kSubscriptOutOfRange, false);
}
