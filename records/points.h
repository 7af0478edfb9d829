#pragma once
// The points per place, the running ranking and the running points table.
#include <QString>
#include <cstdint>

// "<n>_<program>.pkt" for n lanes (the two-lane name has its prefix too).
QString PointsFileName(int iLaneCount);

// Fills the points per place of row 0 for the lane count in force: the defaults (2/1 for two
// lanes, lanes - place + 1 from three lanes, 9 - place below two), then the keys "1".."N" of
// section [Points] of the points file when it exists. A key that is missing or empty keeps its
// default and is written back with lanes - place + 1; a value that does not fit keeps its
// default and the key stays as it is. The file is never created here. Then sRaceLogFile
// becomes the records-file name of the lane count.
void LoadPointsTable();

// One race result of a driver in the running ranking (the entry is made on the first one).
// A place outside 0..8 earns nothing; a counter that would pass 32767 stays.
void RangListe(const QString& sName, int16_t iPlatz, double dBestZeit);

// The finished race's line-up (the driver names of lanes 1..N) in the points table: a new row
// or the sums of an equal one. Every lane 1..N takes part. The first value that cannot be
// counted (a place outside 0..8, a counter past 32767) ends it with an error-log line.
void TabelleListeNeu();
