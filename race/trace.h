#pragma once
// Small helpers the engine's procedures share: trace lines, the error-log step and Step().
#include <QString>
#include <concepts>
#include <utility>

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

// Where a statement stands in the code. Filled by the compiler's builtins rather than
// std::source_location, which clang 14 lacks with Debian's libstdc++ (the fuzz build).
struct CodePlace {
  const char* file = "";
  const char* function = "";
  int line = 0;
  // As a default argument it names the caller's place.
  static constexpr CodePlace Here(const char* file = __builtin_FILE(),
                                  const char* function = __builtin_FUNCTION(),
                                  int line = __builtin_LINE()) {
    return {file, function, line};
  }
};

// Logs the exception being handled as a skipped step at `where` (function, file and line).
// Call it from a catch block.
void LogSkippedStep(const CodePlace& where);
// The place a step was taken, as the error log names it: "PauseStart (pause.cpp:114)".
QString StepPlace(const CodePlace& where);

// Runs one statement of a longer procedure: a step that fails is skipped with one line in the
// error log, and the procedure goes on with the next, so one faulty display or device cannot
// stop a lap, a pause or a tick half-way.
template <typename F>
requires std::invocable<F>
void Step(F&& f, CodePlace where = CodePlace::Here()) {
  try {
    std::forward<F>(f)();
  } catch (...) {
    LogSkippedStep(where);
  }
}
