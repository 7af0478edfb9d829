#pragma once
// The photo studio frmCamCapture ("Presse Studio"): driver portraits from the camera or from a
// file, saved as JPEG files named after the driver in the driver picture folder, and the
// picture's path written into the driver's row of the driver register.
#include <QDialog>
#include <QImage>
#include <QString>
#include <array>

#include "core/clock.h"
#include "registers/studiohook.h"

class QComboBox;
class QLabel;
class QPushButton;

// The picture file for a driver name typed or chosen in the studio: ".JPG" at the end (any
// case) dropped; "/", "\", NUL and control characters and leading dots dropped; at most 100
// characters; ".jpg" added ("Driver.jpg" for a name that is left empty). "" when the file
// would not lie inside the folder (a link that leads out of it).
QString StudioPictureFile(const QString& sFolder, const QString& sName);

// Writes the picture file into the driver's row: with an ID, the row with that ID and exactly
// that name (the file stored relative to the picture folder); with ID 0 the first row with
// exactly that name (the full path). Sets the register's changed flag; false when no row fits.
bool StoreDriverPicturePath(const QString& sName, const QString& sFile, long lId);

class FrmCamCapture : public QDialog {
  Q_OBJECT
 public:
  explicit FrmCamCapture(QWidget* parent = nullptr);
  ~FrmCamCapture() override;

  // The picture file of the last save; after "Bild suchen" the chosen file's bare name.
  QString sDriverPicFileNamePS;
  // True when this showing saved a picture or kept an existing file.
  bool bNewPicture = false;
  // The picture that "s&peichern" writes.
  QImage picture() const { return picture_; }

  void InitCam();
  void FillDriverNameList();
  void cams_Click();
  void cmdRefesh_Click();
  void cmdConfig_Click();
  void Command1_Click(int index);

  QLabel* vcxCapture = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cams = nullptr;
  QPushButton* cmdRefesh = nullptr;
  QPushButton* cmdConfig = nullptr;
  std::array<QPushButton*, 4> Command1{};
  QLabel* PicCapture = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* CmbFahrerName = nullptr;
  QLabel* lblStatus = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void connectcam();
  void snapshot();
  void searchPicture();
  void save();
  void showPicture();
  void refreshPreview();

  QImage picture_;
  ProgramTimer previewTimer_;
  bool loaded_ = false;
};

// The studio, created on its first showing.
FrmCamCapture& frmCamCapture();
FrmCamCapture* ExistingCamCapture();
void UnloadCamCapture();
// The driver window's way in (plug it with SetPhotoStudio).
PhotoStudioHook& PhotoStudioService();
