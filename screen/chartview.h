#pragma once
// Draws the lap chart's model with Qt Charts: one series per lane (lines, or bars in the lane
// colours), the Y axis with the model's maximum and divisions, the legend at the right.
#include <QChartView>
#include <QFont>
#include <functional>
#include <utility>
#include <vector>

#include "screen/chartmodel.h"

class QAbstractSeries;
class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QLineSeries;
class QValueAxis;

class LapChartView : public QChartView {
 public:
  explicit LapChartView(QWidget* parent = nullptr);

  // The whole chart anew from the model; while the view is hidden, once it is shown (or asked).
  void rebuild(const ChartModel& m);
  // One point (and the axis) after MSChartAddValue.
  void pointChanged(const ChartModel& m, int row, int column);
  // The same, drawn at the next flushPoints(): a lap's point costs the series and the axis
  // their layout, so a run of laps is drawn at once.
  void pointLater(const ChartModel& m, int row, int column);
  // Draws every point waiting, then the axis once. False when none waited.
  bool flushPoints();
  bool pointsWaiting() const { return !later_.empty(); }
  // Names, colours and markers after MSChartSetName_Color or MSChartDataPoints.
  void seriesChanged(const ChartModel& m);

  // The series of lane `column` (1..); nullptr when none.
  QLineSeries* lineSeries(int column) const;
  QBarSet* barSet(int column) const;
  QValueAxis* axisY() const {
    built();
    return axisY_;
  }
  // Called with (row, column) when the user clicks a point.
  std::function<void(int, int)> onPointClicked;
  // Divisions per labelled tick so that labels of this height stay apart on a plot this high
  // (pixels).
  static int labelEvery(int divisions, double plotHeight, double labelHeight = 14);
  // Laps between two labels of the lap axis: 1, 2, 5, 10, 20 ... so that labels this wide stay
  // apart over `laps` laps on a plot this wide (pixels).
  static int lapStep(int laps, double width, double labelWidth);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build(const ChartModel& m);
  // Builds a rebuild still waiting for the view to be shown.
  void built() const;
  void applyAxis(const ChartModel& m);
  double labelHeight() const;
  void fillLine(const ChartModel& m, int column);

  QValueAxis* axisY_ = nullptr;
  QFont titleFont_;  // the time axis title's own font, before fitting
  QValueAxis* axisXValues_ = nullptr;
  QBarCategoryAxis* axisXBars_ = nullptr;
  QBarSeries* bars_ = nullptr;
  std::vector<QLineSeries*> lines_;  // by column, 1..
  std::vector<QBarSet*> sets_;       // by column, 1..
  int16_t type_ = 3;
  int rows_ = 0;
  const ChartModel* model_ = nullptr;
  // A hidden view's rebuilds (several at start-up, each with new axes and fonts) wait.
  bool stale_ = false;
  // Points (row, column) not drawn yet, in the order they came.
  std::vector<std::pair<int, int>> later_;
  void drawPoint(const ChartModel& m, int row, int column);
};
