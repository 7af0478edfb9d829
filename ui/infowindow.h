#pragma once
// The about window: key assignments of the main window, the data-folder button and the links
// to the online help and the download page.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

// The key-assignment text: nine lines joined by CR LF.
QString InfoKeysText();
// The pages of the product's web site that the links open.
QString InfoHelpAddress();
QString InfoDownloadAddress();

// How the data-folder button opens the folder: QDesktopServices unless a test records it.
// Returns whether the system took it (the button shows the path when not). An empty function
// restores the real one. The web links go through ShellOpen.
void SetDataFolderOpener(std::function<bool(const QUrl&)> opener);

class FrmInfo : public QDialog {
 public:
  explicit FrmInfo(QWidget* parent = nullptr);

  QGroupBox* frame() const { return frame1_; }
  QLabel* lblweb() const { return lblweb_; }
  QLabel* lblUpdate() const { return lblUpdate_; }
  QLabel* lblKeys() const { return lblKeys_; }
  QPushButton* cmdOpen() const { return cmdOpen_; }
  QPushButton* cmdOK() const { return cmdOK_; }

  void openDataFolder();  // cmdOpen
  void openHelp();        // lblweb
  void askDownload();     // lblUpdate

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QGroupBox* frame1_ = nullptr;
  QLabel* lblweb_ = nullptr;
  QLabel* lblUpdate_ = nullptr;
  QLabel* lblKeys_ = nullptr;
  QPushButton* cmdOpen_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
};

// Opens the about window modally over parent; it is made anew on each opening.
void ShowInfoWindow(QWidget* parent = nullptr);
