#include "screen/chartview.h"

#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QToolTip>
#include <QValueAxis>

#include "ui/plaintext.h"

namespace {
QColor ToQColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
constexpr double kDefaultMax = 10;  // before any lap: the set-up's 10 s
constexpr int kMostMinorTicks = 400;
constexpr int kMostDivisions = 100000;

// A line's points show where the model asks for markers, and a lone point always: a line of one
// point draws nothing (a lane whose first lap had no time has only its second so far).
void ShowPoints(QLineSeries* s, const ChartModel& m, int column) {
  const size_t k = static_cast<size_t>(column);
  const bool markers = k < m.markers.size() && m.markers[k];
  const bool lone = s->count() == 1 && s->at(0).y() > 0;  // (not the set-up's zero)
  s->setPointsVisible(markers || lone);
  if (markers) {
    s->setBrush(ToQColor(m.markerColor[k]));
  } else if (lone && k < m.seriesColor.size()) {
    s->setBrush(ToQColor(m.seriesColor[k]));
  }
}
}  // namespace

LapChartView::LapChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  auto* c = new QChart;
  c->setMargins(QMargins(4, 4, 4, 4));
  c->legend()->setAlignment(Qt::AlignRight);
  c->legend()->setFont(QFont(QStringLiteral("Arial"), 8));
  // The view made a chart of its own and hands it back here: it would never be deleted.
  QChart* made = chart();
  setChart(c);
  delete made;
  // The plot takes its new size after the resize event, when the chart lays itself out: the
  // labels of the time axis are spaced for that size.
  connect(c, &QChart::plotAreaChanged, this, [this] {
    if (axisY_ && model_ && !stale_) applyAxis(*model_);
  });
}

void LapChartView::built() const {
  if (stale_ && model_) const_cast<LapChartView*>(this)->build(*model_);
}

QLineSeries* LapChartView::lineSeries(int column) const {
  built();
  return column >= 1 && column < static_cast<int>(lines_.size())
             ? lines_[static_cast<size_t>(column)]
             : nullptr;
}

QBarSet* LapChartView::barSet(int column) const {
  built();
  return column >= 1 && column < static_cast<int>(sets_.size()) ? sets_[static_cast<size_t>(column)]
                                                                : nullptr;
}

int LapChartView::labelEvery(int divisions, double plotHeight, double labelHeight) {
  // Every division gets its tick; where the labels of all of them would not fit, only every
  // k-th is a labelled major tick and the ones between are minor ticks.
  if (divisions <= 0) return 1;
  for (int k = 1; k <= divisions; ++k) {
    if (divisions % k == 0 && plotHeight * k / divisions >= labelHeight) return k;
  }
  return divisions;
}

double LapChartView::labelHeight() const {
  // The chart draws each label as a text item with a margin of 4 pixels all round and cuts a
  // label to "..." where the space between two ticks is lower than that item.
  return QFontMetricsF(axisY_->labelsFont()).height() + 2 * 4 + 2;
}

void LapChartView::applyAxis(const ChartModel& m) {
  const double max = m.yMax > 0 ? m.yMax : kDefaultMax;
  const int divisions = m.yMax > 0 ? std::max(1, m.divisions) : 2;
  const double plot =
      chart()->plotArea().height() > 0 ? chart()->plotArea().height() : height() * 0.7;
  // Each tick is an item the chart lays out and draws: a maximum of a million seconds would
  // ask for a million of them and stall the screen. Past a few hundred divisions only the
  // labelled ticks are drawn, and past that many the axis gets a plain scale of four steps.
  int ticks = 5, minor = 0;
  if (divisions <= kMostDivisions) {
    const int k = labelEvery(divisions, plot, labelHeight());
    ticks = divisions / k + 1;
    minor = divisions <= kMostMinorTicks ? k - 1 : 0;
  }
  if (axisY_->max() != max || axisY_->min() != 0) axisY_->setRange(0, max);
  if (axisY_->tickCount() != ticks) axisY_->setTickCount(ticks);
  if (axisY_->minorTickCount() != minor) axisY_->setMinorTickCount(minor);
  // The title runs along the plot's height; a low plot gets a smaller title rather than a
  // cut one ("Zeit ...").
  QFont title = titleFont_;
  const double room = plot - 8;
  while (title.pointSizeF() > 5 && QFontMetricsF(title).horizontalAdvance(m.yTitle) > room)
    title.setPointSizeF(title.pointSizeF() - 0.5);
  if (axisY_->titleFont() != title) axisY_->setTitleFont(title);
  if (axisXValues_) {
    // Labels at whole laps (1, 2, 3 ... or every 2nd, 5th, 10th lap as the width allows). A
    // lap's bars stand between half laps, its line point on the lap.
    const bool bars = type_ == 9;
    const int last = std::max(bars ? 1 : 2, m.rows);
    const double width =
        chart()->plotArea().width() > 0 ? chart()->plotArea().width() : this->width() * 0.7;
    const double label =
        QFontMetricsF(axisXValues_->labelsFont()).horizontalAdvance(QString::number(last)) + 12;
    const int step = lapStep(bars ? last : last - 1, width, label);
    if (bars)
      axisXValues_->setRange(0.5, last + 0.5);
    else
      axisXValues_->setRange(1, last);
    if (axisXValues_->tickType() != QValueAxis::TicksDynamic)
      axisXValues_->setTickType(QValueAxis::TicksDynamic);
    if (axisXValues_->tickAnchor() != 0) axisXValues_->setTickAnchor(0);
    if (axisXValues_->tickInterval() != step) axisXValues_->setTickInterval(step);
  }
}

int LapChartView::lapStep(int laps, double width, double labelWidth) {
  // 1, 2, 5, 10, 20, 50 ... laps between two labels, the smallest whose labels stay apart.
  for (int decade = 1;; decade *= 10) {
    for (int f : {1, 2, 5}) {
      const int step = f * decade;
      if (laps <= 0 || width * step / laps >= labelWidth || step >= laps || decade > 100000)
        return step;
    }
  }
}

void LapChartView::fillLine(const ChartModel& m, int column) {
  QList<QPointF> pts;
  for (int r = 1; r <= m.rows; ++r) {
    if (m.hasValue(r, column)) pts << QPointF(r, m.value(r, column));
  }
  lines_[static_cast<size_t>(column)]->replace(pts);
  ShowPoints(lines_[static_cast<size_t>(column)], m, column);
}

void LapChartView::rebuild(const ChartModel& m) {
  model_ = &m;
  later_.clear();  // the whole model is drawn
  if (!isVisible()) {
    stale_ = true;
    return;
  }
  build(m);
}

void LapChartView::build(const ChartModel& m) {
  model_ = &m;
  stale_ = false;
  QChart* c = chart();
  c->removeAllSeries();
  // A line chart built again keeps its axes: adding an axis is the dearest part of a build.
  const bool keepAxes = m.chartType != 9 && type_ != 9 && axisY_ && axisXValues_;
  if (!keepAxes) {
    for (QAbstractAxis* a : c->axes()) {
      c->removeAxis(a);
      delete a;
    }
    axisY_ = nullptr;
    axisXValues_ = nullptr;
  }
  lines_.assign(static_cast<size_t>(m.columns) + 1, nullptr);
  sets_.assign(static_cast<size_t>(m.columns) + 1, nullptr);
  bars_ = nullptr;
  axisXBars_ = nullptr;
  type_ = m.chartType;
  rows_ = m.rows;
  c->setBackgroundBrush(ToQColor(m.backdrop));
  // Axis labels in the user's number format ("7,5" on a German system).
  c->setLocalizeNumbers(true);
  if (c->locale() != QLocale()) c->setLocale(QLocale());
  c->legend()->setVisible(m.legendVisible);

  if (!keepAxes) {
    axisY_ = new QValueAxis;
    axisY_->setLabelFormat(QStringLiteral("%.1f"));
    axisY_->setLabelsColor(Qt::white);
    axisY_->setTitleBrush(Qt::white);
    axisY_->setLabelsFont(QFont(QStringLiteral("Arial"), 7));
    titleFont_ = axisY_->titleFont();
    axisY_->setGridLineVisible(false);
    axisY_->setMinorGridLineVisible(false);
    c->addAxis(axisY_, Qt::AlignLeft);
  }
  axisY_->setTitleText(m.yTitle);

  if (type_ == 9) {
    bars_ = new QBarSeries;
    axisXBars_ = new QBarCategoryAxis;
    QStringList cats;
    for (int r = 1; r <= m.rows; ++r) cats << QString::number(r);
    axisXBars_->append(cats);
    // The bars' own axis gives every lap a label as wide as its bars, which a long race cuts
    // to "..." each: its labels stay off, and an axis of lap numbers under it labels every
    // lap, or every 2nd, 5th, 10th ..., as the width allows.
    axisXBars_->setLabelsVisible(false);
    axisXBars_->setGridLineVisible(false);
    axisXValues_ = new QValueAxis;
    axisXValues_->setLabelFormat(QStringLiteral("%.0f"));
    axisXValues_->setLabelsColor(Qt::white);
    axisXValues_->setLabelsFont(QFont(QStringLiteral("Arial"), 7));
    axisXValues_->setGridLineVisible(false);
    axisXValues_->setLineVisible(false);
    for (int col = 1; col <= m.columns; ++col) {
      auto* set = new QBarSet(PlainForHtml(m.seriesName[static_cast<size_t>(col)]));
      for (int r = 1; r <= m.rows; ++r) set->append(m.value(r, col));
      sets_[static_cast<size_t>(col)] = set;
      bars_->append(set);
    }
    c->addSeries(bars_);
    c->addAxis(axisXBars_, Qt::AlignBottom);
    c->addAxis(axisXValues_, Qt::AlignBottom);
    bars_->attachAxis(axisXBars_);
    bars_->attachAxis(axisY_);
    connect(bars_, &QBarSeries::clicked, this, [this](int index, QBarSet* set) {
      for (size_t col = 1; col < sets_.size(); ++col) {
        if (sets_[col] == set && onPointClicked) onPointClicked(index + 1, static_cast<int>(col));
      }
    });
  } else {
    if (!keepAxes) {
      axisXValues_ = new QValueAxis;
      axisXValues_->setLabelFormat(QStringLiteral("%.0f"));
      axisXValues_->setLabelsColor(Qt::white);
      axisXValues_->setLabelsFont(QFont(QStringLiteral("Arial"), 7));
      axisXValues_->setGridLineVisible(false);
      c->addAxis(axisXValues_, Qt::AlignBottom);
    }
    for (int col = 1; col <= m.columns; ++col) {
      auto* s = new QLineSeries;
      lines_[static_cast<size_t>(col)] = s;
      c->addSeries(s);
      s->attachAxis(axisXValues_);
      s->attachAxis(axisY_);
      fillLine(m, col);
      connect(s, &QLineSeries::clicked, this, [this, col](const QPointF& p) {
        if (onPointClicked) onPointClicked(static_cast<int>(std::lround(p.x())), col);
      });
    }
  }
  seriesChanged(m);
  applyAxis(m);
}

void LapChartView::seriesChanged(const ChartModel& m) {
  if (stale_) return;  // the waiting rebuild takes them from the model
  for (int col = 1; col <= m.columns; ++col) {
    const size_t k = static_cast<size_t>(col);
    // The legend renders HTML; a driver's name shows as typed.
    const QString name = PlainForHtml(m.seriesName[k]);
    if (QLineSeries* s = lineSeries(col)) {
      s->setName(name);
      QPen pen(ToQColor(m.seriesColor[k]));
      pen.setWidth(2);
      s->setPen(pen);
      ShowPoints(s, m, col);
    }
    if (QBarSet* b = barSet(col)) {
      b->setLabel(name);
      b->setColor(ToQColor(m.markers[k] ? m.markerColor[k] : m.seriesColor[k]));
      b->setBorderColor(ToQColor(m.seriesColor[k]));
    }
  }
  // Only the lanes in the race have a name: a lane switched off leaves no empty entry.
  QLegend* legend = chart()->legend();
  for (QLegendMarker* marker : legend->markers()) {
    QString name;
    if (auto* bar = qobject_cast<QBarLegendMarker*>(marker)) {
      name = bar->barset() ? bar->barset()->label() : QString();
    } else if (marker->series()) {
      name = marker->series()->name();
    }
    // Set every time: isVisible() reads false for all while the legend is not laid out yet.
    marker->setVisible(!name.isEmpty());
  }
  legend->setVisible(m.legendVisible);
}

void LapChartView::pointChanged(const ChartModel& m, int row, int column) {
  model_ = &m;
  if (stale_) return;
  if (m.chartType != type_ || static_cast<int>(lines_.size()) != m.columns + 1) {
    rebuild(m);
    return;
  }
  drawPoint(m, row, column);
  applyAxis(m);
}

void LapChartView::pointLater(const ChartModel& m, int row, int column) {
  model_ = &m;
  if (stale_) return;
  later_.emplace_back(row, column);
}

bool LapChartView::flushPoints() {
  if (later_.empty()) return false;
  const std::vector<std::pair<int, int>> points = std::exchange(later_, {});
  if (!model_ || stale_) return true;
  const ChartModel& m = *model_;
  if (m.chartType != type_ || static_cast<int>(lines_.size()) != m.columns + 1) {
    rebuild(m);
    return true;
  }
  if (type_ == 9) {
    for (const auto& [row, column] : points) drawPoint(m, row, column);
  } else {
    // Each line that got points is laid out once, with all of them.
    std::vector<bool> changed(static_cast<size_t>(m.columns) + 1, false);
    for (const auto& [row, column] : points) {
      if (column >= 1 && column <= m.columns) changed[static_cast<size_t>(column)] = true;
    }
    for (int column = 1; column <= m.columns; ++column) {
      if (changed[static_cast<size_t>(column)] && lineSeries(column)) fillLine(m, column);
    }
    rows_ = m.rows;
  }
  applyAxis(m);
  return true;
}

void LapChartView::drawPoint(const ChartModel& m, int row, int column) {
  // A point the model no longer holds (laps taken away since) is drawn by the rebuild that
  // took them.
  if (row < 1 || row > m.rows || column < 1 || column > m.columns) return;
  if (type_ == 9) {
    if (m.rows > rows_) {
      for (int r = rows_ + 1; r <= m.rows; ++r) {
        axisXBars_->append(QString::number(r));
        for (int col = 1; col <= m.columns; ++col) barSet(col)->append(m.value(r, col));
      }
      rows_ = m.rows;
    }
    if (QBarSet* b = barSet(column)) b->replace(row - 1, m.value(row, column));
  } else if (QLineSeries* s = lineSeries(column)) {
    const QPointF p(row, m.value(row, column));
    const int n = static_cast<int>(s->count());
    if (n > 0 && s->at(n - 1).x() == row) {
      s->replace(n - 1, p);
    } else if (n == 0 || s->at(n - 1).x() < row) {
      s->append(p);
    } else {
      fillLine(m, column);
    }
    ShowPoints(s, m, column);
    rows_ = m.rows;
  }
}

void LapChartView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  if (axisY_ && model_ && !stale_) applyAxis(*model_);
}

void LapChartView::showEvent(QShowEvent* event) {
  QChartView::showEvent(event);
  built();
}

void LapChartView::mousePressEvent(QMouseEvent* event) {
  // Any click first clears the point's tool tip.
  setToolTip(QString());
  QChartView::mousePressEvent(event);
}
