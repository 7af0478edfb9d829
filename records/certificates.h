#pragma once
// Certificates: one HTML file per placed participant of a competition class, filled from a
// template, in a new run folder beside the template with the template's pictures and the
// participants' register pictures. The competition hands its class over through
// CertificateSource; CertificatePanel is the button and check box of its ranking page.
#include <QGroupBox>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "core/lanelimit.h"

class QCheckBox;
class QPushButton;

struct CertificateDriver {
  QString sDriverName;
  long lDriverIdNum = 0;  // register row, below 1: none
  double dTotalTime = 0;
  double dBestLap = 0;
  int iPlace = 0;  // below 1: not placed
  int iPoints = 0;
};

struct CertificateHeatLane {
  int iDriver = 0;                // participant index, 0: empty
  std::vector<double> aLapTimes;  // seconds by lap number, element 0 unused
};

struct CertificateHeat {
  int iStatus = 0;  // -1: finished
  std::array<CertificateHeatLane, kMaxLanes + 1> aLanes;
};

// One competition class; index 0 of both lists holds nothing.
struct CertificateClass {
  QString sTitle;
  std::vector<CertificateDriver> aDrivers;
  std::vector<CertificateHeat> aHeats;
};

// What the competition hands over: the class being shown.
class CertificateSource {
 public:
  virtual ~CertificateSource() = default;
  virtual CertificateClass CurrentClass() = 0;
};

struct CertificateRun {
  QString sRunFolder;  // ending in '/'
  QStringList files;   // the certificates written
};

// The placeholders of one participant, in replacement order.
std::vector<std::pair<QString, QString>> CertificatePlaceholders(const CertificateClass& c, int i,
                                                                 const QString& sPicture);

// The run folder for a template folder: its stamp, then "_2", "_3", ... while that exists.
QString NewRunFolder(const QString& sTemplateFolder, const QDateTime& now);

// The whole run: folder, pictures, one file per placed participant (opened when bOpen), and
// the closing question. progress gets "name (i/N)" before each participant and, when any
// certificate was written, an empty text before the closing question (the run is over).
// When the first certificate cannot be opened the rest are not tried and the user is told once.
CertificateRun HTML_UrKunde_Erstellen(const QString& sHTMLVorlage, const CertificateClass& c,
                                      bool bOpen,
                                      const std::function<void(const QString&)>& progress = {});

// Asks for a certificate template (*.htm) in the certificate folder; empty when cancelled.
QString AskCertificateTemplate();

class CertificatePanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit CertificatePanel(CertificateSource* source, QWidget* parent = nullptr);

  // The Click of cmdUrkunde: the template dialog, then the run.
  void cmdUrkunde_Click();

  QPushButton* cmdUrkunde = nullptr;
  QCheckBox* chkUrkunden = nullptr;

 private:
  CertificateSource* source_;
};
