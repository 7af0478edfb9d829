/*
 * Holds the program's one driver register and one car register and passes look-ups on to them.
 * Each table object is made on first access and kept until ResetRegisterTables. The car look-ups
 * open their register themselves, whereas the driver look-ups do not and depend on it having been
 * loaded before.
 */
#include "registers/lookups.h"

#include <memory>

namespace {
std::unique_ptr<RegisterTable> gDriverTable;
std::unique_ptr<RegisterTable> gCarTable;
}  // namespace

RegisterTable& DriverTable() {
  if (!gDriverTable) gDriverTable = std::make_unique<RegisterTable>(RegisterKind::Driver);
  return *gDriverTable;
}

RegisterTable& CarTable() {
  if (!gCarTable) gCarTable = std::make_unique<RegisterTable>(RegisterKind::Car);
  return *gCarTable;
}

void ResetRegisterTables() {
  // References handed out earlier by DriverTable or CarTable are invalid from here on and must be
  // fetched again.
  gDriverTable.reset();
  gCarTable.reset();
}

QString SetFahrerBild(const QString& sName, long iIDNUM) {
  return DriverTable().PictureFile(sName, iIDNUM);
}

QString DriverPicFilenameCheck(const QString& sDriverFile_Path) {
  return DriverTable().PicFilenameCheck(sDriverFile_Path);
}

long DriverIDNum_Search(const QString& sGroupe, const QString& sDriverName,
                        const QString& sPicFilename) {
  return DriverTable().IDNumSearch(sGroupe, sDriverName, sPicFilename);
}

// The car register comes into being with its first use.
QString SetCarBild(const QString& sName, long iIDNUM) {
  CarTable().EnsureOpened();
  return CarTable().PictureFile(sName, iIDNUM);
}

QString CarPicFilenameCheck(const QString& sCarFile_Path) {
  CarTable().EnsureOpened();
  return CarTable().PicFilenameCheck(sCarFile_Path);
}

long CarIDNum_Search(const QString& sGroupe, const QString& sCarName, const QString& sPicFilename) {
  CarTable().EnsureOpened();
  return CarTable().IDNumSearch(sGroupe, sCarName, sPicFilename);
}
