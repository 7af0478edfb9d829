#pragma once
// The lap-time window frmTimeChart "Rundenzeit Darstellung": every lap of the race, one column
// per lane, the newest lap on top, the best laps in the first row. It is hidden, not closed,
// until the program closes. It renders the engine's lap log in the user's time format;
// RoundTimes reads the table back for those who want the laps as shown.
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

struct LapLogEntry;
class QFrame;
class QKeyEvent;
class QPushButton;
class QTableView;
class QTableWidget;

class FrmTimeChart : public QWidget {
 public:
  explicit FrmTimeChart(QWidget* parent = nullptr);

  // Enters lap iRunde of lane FahrerNR with the time text dRundenZeit.
  void RundenzeitEinfuegen(int16_t FahrerNR, int16_t iRunde, const QString& dRundenZeit);
  // Enters a lap of the lap log, in the time format of the settings.
  void ShowLap(const LapLogEntry& lap);
  // The whole table anew from the lap log: each lane's column holds the laps of the driver on
  // it now; a lap that does not count stands in a "Strafrunde" row after the lap it followed,
  // with its reason, so a column adds up to the lane's total.
  void ShowLapLog();
  void InitTimeGrid();
  void TimeGridResize_Set();
  // Fills gRoundTimes with lane iDriver's lap times; always false.
  bool RoundTimes(int16_t iDriver);
  // Hides the window and gives the main window the focus.
  void AusBlenden();
  // Copies the table (button "&kopieren F9").
  void Kopieren();

  QTableWidget* GridTime() const { return GridTime_; }
  // The best-lap and driver-name rows, which stay in view above the laps.
  QTableView* HeadRows() const { return head_; }
  QPushButton* Cmd(int i) const { return Cmd_[static_cast<size_t>(i)]; }
  // Told when the window hides itself (so the main window's button shows it again).
  std::function<void()> onHidden;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The enabled button that the key presses (F9 copies, F10 closes), else nullptr.
  QPushButton* buttonOfKey(const QKeyEvent& key) const;
  // The header names the lane's best lap while the table lists it, else the best lap listed.
  void ShowBest(int16_t FahrerNR);
  // The row labelled with lap `lap`, else -1.
  int rowOfLap(int lap) const;
  // The head rows' strip over the laps: their heights, the lanes' widths, the table under it.
  void placeHead();
  // Where the view stands before the table changes: -1 at the top, where it follows the
  // newest laps; else how far it is scrolled from the table's foot (new laps come at the top).
  int viewFromFoot() const;
  // After the change: at the top again, or on the rows it showed.
  void keepView(int fromFoot);
  bool atTop() const;
  // A border of a column (in the head rows) or of a row (in the lap-number column) under the
  // mouse, which the user may drag; nothing when none is there.
  struct Edge {
    QTableView* view = nullptr;
    bool column = false;
    int section = -1;
  };
  Edge edgeAt(QTableView* view, const QPoint& pos) const;
  // Drags a border of the table's columns or rows with the mouse; true when it took the event.
  bool dragEdge(QTableView* view, QEvent* event);
  Edge drag_;
  int dragFrom_ = 0;
  int dragSize_ = 0;
  QTableWidget* GridTime_ = nullptr;
  QTableView* head_ = nullptr;
  int penaltyRows_ = 0;  // rows of laps that do not count; lap k is in row Rows - k without
  bool tallRows_ = false;  // the rows are taller than the table: its vertical bar shows
  QFrame* fraCMD_ = nullptr;
  std::array<QPushButton*, 2> Cmd_{};
};

// A lap time as the table holds it, read with a comma taken as the decimal point; the leading
// plain number, 0 for none.
double ReadLapNumber(const QString& text);
