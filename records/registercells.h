#pragma once
// What the certificates and printouts read of the driver register. The register implements
// it, app/ plugs it in, tests fake it. Rows are the register's rows (0 for a typed-in name);
// column 0 is the fixed first column, 1..GetColumnCount the others.
#include <QString>

class DriverRegisterCells {
 public:
  virtual ~DriverRegisterCells() = default;
  virtual long GetColumnCount() { return 0; }
  virtual QString GetColumnCaption(long iCol) {
    (void)iCol;
    return QString();
  }
  virtual QString GetCellText(long iRow, long iCol) {
    (void)iRow;
    (void)iCol;
    return QString();
  }
  // A stored picture path as an existing file, "" when there is none.
  virtual QString DriverPicFilenameCheck(const QString& sDriverFile_Path) {
    (void)sDriverFile_Path;
    return QString();
  }
};

// nullptr puts the empty register back.
void SetDriverRegisterCells(DriverRegisterCells* p);
DriverRegisterCells& RegisterCells();
