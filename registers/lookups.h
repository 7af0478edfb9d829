#pragma once
// The two registers of the program and the look-ups that other subsystems call: the picture of
// a driver or car on a lane, the file a stored picture path names, and the row of a picked
// driver or car. A register's number for a driver is its row in the table, 0 for none.
#include <QString>

#include "registers/registertable.h"

// The driver register (loaded by the driver window at start-up) and the car register (loaded
// on first use).
RegisterTable& DriverTable();
RegisterTable& CarTable();
// Both registers dropped; the next use starts from nothing. Test fixtures call it.
void ResetRegisterTables();

// The driver's picture file, "" when there is none. With iIDNUM above 0 only that row is
// tried, and only when its name cell equals sName.
QString SetFahrerBild(const QString& sName, long iIDNUM = 0);
// A stored picture path as a file that exists, "" otherwise. A path beginning with the mark
// lies below the picture folder ("\" read as "/"); failing that, an existing absolute file.
QString DriverPicFilenameCheck(const QString& sDriverFile_Path);
// The first row with this group, name and (when given) picture cell as stored; 0 when none.
long DriverIDNum_Search(const QString& sGroupe, const QString& sDriverName,
                        const QString& sPicFilename = QString());

QString SetCarBild(const QString& sName, long iIDNUM = 0);
QString CarPicFilenameCheck(const QString& sCarFile_Path);
long CarIDNum_Search(const QString& sGroupe, const QString& sCarName,
                     const QString& sPicFilename = QString());
