#pragma once
// Small helpers the engine's procedures share: trace lines and the error-log step.
#include <QString>
#include <concepts>

// Seconds since midnight as single precision text, as the trace lines show the time of day.
QString TimeOfDayText();
// Adds a line at the top of the debug list while pit tracing is on.
void PitTrace(const QString& line);
bool PitTraceOn();
// The same for a line that costs formatting: makeLine runs only while pit tracing is on.
template <typename MakeLine>
requires std::invocable<MakeLine>
void PitTrace(MakeLine&& makeLine) {
  if (PitTraceOn()) PitTrace(QString(makeLine()));
}
// Writes the failure of a procedure to the error log, without a message box. Call it from a
// catch block.
void LogCurrentException(const QString& where);
