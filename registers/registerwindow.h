#pragma once
// The register windows: frmDriverManager ("Fahrer") and frmCarManager ("Auto"). Three panels
// side by side: the group combo with the thumbnail list of the group's drivers (or cars), the
// table with its buttons, and the detail list of the current row. A pick puts the driver or
// car on the window's lane (Tag). Both windows are created once and then only hidden; they
// close for good when the program ends.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "race/services.h"
#include "registers/registertable.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;

// Design sizes in twips.
namespace regdesign {
constexpr int kPanelLeft = 30;
constexpr int kAuswahlWidth = 2445;
constexpr int kGridWidth = 8355;
constexpr int kListWidth = 3075;
constexpr int kDesignWidth = 14070;
constexpr int kDesignHeight = 7740;
// Narrow: only the selection panel; wide: all three panels.
constexpr int kNarrowWidth = 3 * kPanelLeft + kAuswahlWidth;                          // 2535
constexpr int kWideWidth = 5 * kPanelLeft + kAuswahlWidth + kGridWidth + kListWidth;  // 14025
// Opened by a button: the three panels plus 250.
constexpr int kButtonWidth = kAuswahlWidth + kGridWidth + kListWidth + 250;  // 14125
}  // namespace regdesign

// Where the window's left edge goes for a width (pixels): a window no wider than the selection
// and table panels stands right of the screen's centre line, a wider one is centred.
int RegisterWindowLeft(int screenWidth, int windowWidth);

class RegisterWindow : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterWindow(RegisterKind kind, QWidget* parent = nullptr);
  ~RegisterWindow() override;

  RegisterKind kind() const { return kind_; }
  RegisterTable& table() const;
  bool isDriver() const { return kind_ == RegisterKind::Driver; }

  // Visible and in front with bVisible; wide with bAll, else narrow; iSpur > 0 becomes the
  // lane of the next pick, else none.
  void ShowMe(bool bVisible, bool bAll = false, int16_t iSpur = 0);
  // Opened by a button: visible, in front, the panels' width plus 250 twips; lane and switch kept.
  void ShowByButton(bool bSetWidth);
  // The lane of the next pick as text ("" for none).
  QString Tag() const { return tag_; }

  // The handlers, as the user triggers them.
  void cmdOpen_Click();
  void cmd_Click(int index);
  void lstthumbs_Click();
  void lstthumbs_DblClick();
  void CmbAuswahl_Enter();
  void GruppenFuellen();
  void RebuildThumbs();
  void PictureChoice(long iRow, long iCol);
  void OpenColumnMenu(int iCol, const QPoint& globalPos);
  void ShowNewColumnPanel();
  void cmdNewCol_Click(int index);
  void mnuColRename_Click();
  void mnuColDelete_Click();
  void ShowDetail(long iRow);
  void SearchFor(const QString& text);
  void chkWithPic_Click();
  void chkSearch_Click();

  // Controls.
  QGroupBox* fraAuswahl = nullptr;
  QComboBox* CmbAuswahl = nullptr;
  QListWidget* lstthumbs = nullptr;
  QCheckBox* chkWithPic = nullptr;
  QLabel* lbl = nullptr;
  QPushButton* cmdOpen = nullptr;
  QGroupBox* fraGrid = nullptr;
  QTableView* sevGrid = nullptr;
  std::array<QPushButton*, 7> cmd{};
  QCheckBox* chkSearch = nullptr;
  QWidget* searchBar = nullptr;
  QLabel* lblSearch = nullptr;
  QLineEdit* txtSearch = nullptr;
  QGroupBox* lblNewCol = nullptr;
  QLineEdit* txtName = nullptr;
  QComboBox* cmbType = nullptr;
  std::array<QPushButton*, 2> cmdNewCol{};
  QGroupBox* fraList = nullptr;
  QLabel* Pic = nullptr;
  QListWidget* ListDrv = nullptr;
  QMenu* mnuMyPopUp = nullptr;
  QAction* mnuNewCol = nullptr;
  QAction* mnuColRename = nullptr;
  QAction* mnuColDelete = nullptr;
  QAction* mnuColcancel = nullptr;
  int iMenuColumn = 0;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void DataOpen();
  void applyHeaderOrder();
  void setWidthTwips(int twips);
  void place();
  void onCellEdited(long iRow, long iCol, const QString& sText);
  void onHeaderMoved();
  void afterPick();
  // Hidden by "Schließen", F10, a pick or the other register's button: the table is written
  // when it was changed, as the close box does.
  void Leave();
  void newRow();
  void deleteRows();
  bool pictureBoxShowsFile(const QString& file);

  RegisterKind kind_;
  QString tag_;
  QString lastChosenFile_;
  bool sortDescending_ = false;
  bool applyingOrder_ = false;
};

// The driver window, created hidden on the first call (start-up makes that call).
RegisterWindow& frmDriverManager();
// The car window, created hidden on its first use.
RegisterWindow& frmCarManager();
// The windows if they exist.
RegisterWindow* ExistingDriverManager();
RegisterWindow* ExistingCarManager();
// The program's end: both windows close for good (the car window writes its table, the
// driver window when it was changed). Tests call it too.
void UnloadRegisterWindows();

// The race engine's view of the driver register (race/services.h), for app/ to plug in.
Registers& RegisterWindowsService();
