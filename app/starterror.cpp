/*
 * Turns exceptions thrown by start-up steps into one shared error number, which a later failure
 * overwrites and a successful step leaves standing until the final report.
 */
#include "app/starterror.h"

#include <new>
#include <stdexcept>

#include "core/errorlog.h"
#include "core/prompt.h"

namespace {
long gError = 0;
}

long StartUpError() { return gError; }

void SetStartUpError(long number) { gError = number; }

long ErrorNumberOf(std::exception_ptr failure) {
  try {
    // An exception_ptr shows its type only when rethrown; failure must not be null.
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return err::kOutOfMemory;
  } catch (const std::out_of_range&) {
    return err::kSubscriptOutOfRange;
  } catch (const std::overflow_error&) {
    return err::kOverflow;
  } catch (...) {
    return err::kInvalidProcedureCall;
  }
}

void RunStartUpStep(const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    gError = ErrorNumberOf(std::current_exception());
  }
}

void ForgetErrorsOf(const std::function<void()>& steps) {
  const long saved = gError;
  // No exception escapes this call, so the saved number is put back even after a failure.
  RunStartUpStep(steps);
  gError = saved;
}

void ReportStartUpError() {
  if (gError == err::kNoSuchPropertyOrMethod || gError <= 0) return;
  MsgBox(QString::number(gError) + QLatin1Char(' ') + ErrorDescription(gError));
}
