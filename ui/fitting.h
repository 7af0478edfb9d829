#pragma once
// Texts that fit their room on this system's fonts.
//
// Column widths that fit what a table shows. The widths a window stores are drawn for the
// fonts of another system; a column that is narrower than its title or its visible cells is
// widened, never narrowed, so stored and user-made widths that fit stay as they are.
#include <QObject>
#include <QPointer>
#include <QTableView>

class QFont;
class QWidget;

// Refits a table view once the events that changed it have run (later()), when the view is
// shown and when its viewport takes a new size; a subclass says how (refit()) and after which
// of its model's signals. It lives as long as the view.
class ViewRefitter : public QObject {
 public:
  explicit ViewRefitter(QTableView* view);
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  virtual void refit() = 0;
  void later();
  QPointer<QTableView> view_;

 private:
  const QObject* viewObject_;
  const QObject* viewportObject_;
  bool pending_ = false;
};

// Widens every visible column to its title and to the cells the view shows.
void WidenColumnsToContents(QTableView* view);

// The view keeps its columns fitted after every change of its rows, columns or size; room the
// columns leave free is shared among them in proportion to their widths, so a large window
// shows no empty band, and given back when the window shrinks.
void KeepColumnsFitted(QTableView* view);

// The check and radio boxes, labels and push buttons under `root` get at least the height their
// text needs; a control placed in a layout is left to it. Boxes placed in twips are often a
// pixel or two lower than a Linux font's line.
void GrowTextControlsToTheirLine(QWidget* root);

// The font that windows placed in twips were drawn for: a narrow sans serif of 8.25 points
// ("Arial", which fontconfig maps to a metric twin). The system's default font is wider and
// taller, so texts in such windows would not fit their places.
QFont DesignFont();
// Gives `window` and everything in it without a font of its own the design font.
void UseDesignFont(QWidget* window);
