/*
 * Supplies the time text and the switchable output of trace lines, and turns a caught exception
 * into one error-log entry. For a skipped step, StepPlace first builds the place text, which
 * LogCurrentException then logs with a number found by rethrowing the exception.
 */
#include "race/trace.h"

#include <QTime>
#include <exception>
#include <new>
#include <stdexcept>

#include "core/basic.h"
#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/settings.h"

QString TimeOfDayText() {
  const float seconds = static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
  QString text = QString::number(static_cast<double>(seconds), 'g', 7);
  text.replace(QLatin1Char('.'), basic::DecimalSeparator());
  return text;
}

bool PitTraceOn() { return Live().tPitStop.bPitDebug; }

void PitTrace(const QString& line) {
  if (PitTraceOn()) DebugLine(line);
}

void LogCurrentException(const QString& where) {
  // The bare rethrow below only sorts the exception by type, and without one being handled it
  // would end the program. Types not listed keep this starting number.
  long number = err::kInvalidProcedureCall;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    number = err::kOutOfMemory;
  } catch (const std::out_of_range&) {
    number = err::kSubscriptOutOfRange;
  } catch (const std::overflow_error&) {
    number = err::kOverflow;
  } catch (...) {}
  WriteLogFile(where, number, false);
}

QString StepPlace(const CodePlace& where) {
  // A decorated name such as "void {anonymous}::EndTimeRace()" becomes "EndTimeRace".
  QString function = QString::fromUtf8(where.function);
  // Parameters go first, because their spaces would mislead the search for the last space before
  // the name.
  const qsizetype open = function.indexOf(QLatin1Char('('));
  if (open >= 0) function.truncate(open);
  function = function.mid(function.lastIndexOf(QLatin1Char(' ')) + 1);
  function.remove(QStringLiteral("{anonymous}::"));
  QString file = QString::fromUtf8(where.file);
  file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
  return QStringLiteral("%1 (%2:%3)").arg(function, file).arg(where.line);
}

void LogSkippedStep(const CodePlace& where) { LogCurrentException(StepPlace(where)); }
