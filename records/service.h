#pragma once
// The records subsystem as the race engine sees it: app/ plugs one instance in with SetRecords.
#include <QPointer>

#include "race/services.h"
#include "records/printwindow.h"

class QWidget;

class RecordsService : public Records {
 public:
  ~RecordsService() override;
  // The window whose place and size the results window takes (the main window).
  void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
  void LoadPointsTable() override;
  void RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) override;
  void AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane, int16_t iPlace,
                     int16_t iRaceKind) override;
  void TabelleListeNeu() override;
  // The results window frmTOP, modal, made anew and destroyed when it closes.
  void ShowResults() override;
  // The printout window frmHTMLDruck (made hidden on first use), then its RacePrintOut.
  void RacePrintOut() override;

  // For the options window: untick "Sofort DRUCKEN" (the window made hidden when needed), and
  // show the window.
  void ClearPrintAtOnce();
  void ShowPrintWindow();
  PrintWindow& printWindow();

 private:
  QWidget* mainWindow_ = nullptr;
  QPointer<PrintWindow> printWindow_;  // owned by mainWindow_ when there is one
};
