/*
 * Passes the race engine's record calls on to free functions and opens two windows. The results
 * window lives for one modal run, while the printout window is made on first use and then kept.
 */
#include "records/service.h"

#include <QCheckBox>

#include "records/finishedrace.h"
#include "records/points.h"
#include "records/printwindow.h"
#include "records/racelog.h"
#include "records/resultswindow.h"

void RecordsService::LoadPointsTable() { ::LoadPointsTable(); }

void RecordsService::RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) {
  ::RangListe(sName, iPlatz, dBestZeit);
}

void RecordsService::AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane,
                                   int16_t iPlace, int16_t iRaceKind) {
  ::AppendRaceLog(sFolder, sFile, iLane, iPlace, iRaceKind);
}

// Called once at the end of every race whose results are kept, after its last lane.
void RecordsService::TabelleListeNeu() {
  ::TabelleListeNeu();
  KeepFinishedRace();
}

void RecordsService::ShowResults() {
  ResultsWindow window(mainWindow_, mainWindow_);
  window.exec();
}

// With a parent, Qt deletes the printout window and the QPointer then reads null, so only a
// parentless one is deleted here.
RecordsService::~RecordsService() {
  if (printWindow_ && !printWindow_->parent()) delete printWindow_;
}

PrintWindow& RecordsService::printWindow() {
  // The parent is fixed here, so SetMainWindow must come earlier for the main window to own it.
  if (!printWindow_) printWindow_ = new PrintWindow(mainWindow_);
  return *printWindow_;
}

void RecordsService::RacePrintOut() { printWindow().RacePrintOut(); }

void RecordsService::ClearPrintAtOnce() { printWindow().chkFenster->setChecked(false); }

void RecordsService::ShowPrintWindow() {
  printWindow().show();
  printWindow().raise();
  printWindow().activateWindow();
}
