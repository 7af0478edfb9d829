#pragma once
// The debug window "DeBUG Modus": the trace lines of debug mode and pit-contact tracing,
// newest first. Closing it ends debug mode and discards the lines.
#include <QWidget>

class QListWidget;
class QMenuBar;
class QAction;

class FrmDeBug : public QWidget {
 public:
  FrmDeBug();
  ~FrmDeBug() override;

  QListWidget* lstBS() const { return lstBS_; }
  QAction* mnuDel() const { return mnuDel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void refresh();
  void placeList();

  QMenuBar* menu_ = nullptr;
  QListWidget* lstBS_ = nullptr;
  QAction* mnuDel_ = nullptr;
  bool listening_ = false;
  bool placed_ = false;  // placed on the screen once; the user moves it after that

  friend void ShowDebugWindow();
};

// Shows the debug window without waiting, loading it first when needed.
void ShowDebugWindow();
// The loaded window (shown or not), else nullptr.
FrmDeBug* DebugWindow();
