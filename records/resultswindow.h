#pragma once
// The records results window frmTOP: the records file as a list, the current ranking and
// points table of this program run, the overall ranking and points table of the whole records
// file; copying, deleting records or the current tables, and the track-record reset. It is
// made anew for every opening, modal, and takes the main window's place and size.
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

class ResultsWindow : public QDialog {
  Q_OBJECT

 public:
  // mainWindow: the window whose place and size this one takes (may be null).
  explicit ResultsWindow(QWidget* mainWindow, QWidget* parent = nullptr);
  ~ResultsWindow() override;

  // The buttons 0 "&Schließen", 1 "&kopieren F9", 2 "&Löschen", 3 "Strecken- rekord löschen F7".
  void cmd_Click(int Index);

  QTabWidget* SSTab1 = nullptr;
  QTableWidget* Grid = nullptr;            // records list
  QTableWidget* GridTop = nullptr;         // current ranking
  QTableWidget* GridTabelle = nullptr;     // current points table
  QTableWidget* GridTOPGes = nullptr;      // overall ranking
  QTableWidget* GridGESTabelle = nullptr;  // overall points table
  std::array<QPushButton*, 4> Cmd{};
  std::array<QLabel*, 4> Label1{};
  QLabel* lblStreckenRekord = nullptr;

 public slots:
  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildWindow();
  void formLoad();
  void initGrids();
  void gridFuellen();
  void takeMainWindowPlace();
  void deleteData();
  void gridZeilenLoeschen(int iVon, int iBis);
  void resetTrackRecord();
  bool handleKey(int key, Qt::KeyboardModifiers modifiers);

  QWidget* mainWindow_ = nullptr;
  bool unloaded_ = false;
};
