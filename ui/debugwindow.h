#pragma once
// The debug window "DeBUG Modus": the trace lines of debug mode and pit-contact tracing,
// newest first. Closing it ends debug mode and discards the lines. The list follows the
// trace a few times a second, line by line: the work per trace line does not grow with the
// length of the list.
#include <QWidget>

#include "core/clock.h"
#include "core/debuglines.h"

class QListWidget;
class QMenuBar;
class QAction;

class FrmDeBug : public QWidget {
 public:
  FrmDeBug();
  ~FrmDeBug() override;

  // The list, brought up to date with the trace first.
  QListWidget* lstBS() {
    sync();
    return lstBS_;
  }
  static constexpr int kSyncMs = 100;
  QAction* mnuDel() const { return mnuDel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void changed();
  void sync();
  void placeList();

  QMenuBar* menu_ = nullptr;
  QListWidget* lstBS_ = nullptr;
  QAction* mnuDel_ = nullptr;
  bool listening_ = false;
  bool placed_ = false;  // placed on the screen once; the user moves it after that
  DebugLinesCounts seen_;
  ProgramTimer syncTimer_;

  friend void ShowDebugWindow();
};

// Shows the debug window without waiting, loading it first when needed.
void ShowDebugWindow();
// The loaded window (shown or not), else nullptr.
FrmDeBug* DebugWindow();
