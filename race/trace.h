#pragma once
// Small helpers the engine's procedures share: trace lines and the error-log step.
#include <QString>

// Seconds since midnight as single precision text, as the trace lines show the time of day.
QString TimeOfDayText();
// Adds a line at the top of the debug list while pit tracing is on.
void PitTrace(const QString& line);
// Writes the failure of a procedure to the error log, without a message box. Call it from a
// catch block.
void LogCurrentException(const QString& where);
