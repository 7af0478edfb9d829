#pragma once
// The error log beside the settings file: one appended line per error.
#include <QString>

// Appends "Zeit:<date>; <time>\tFehler im Unterprogramm: <where>\tFehlernummer: <n>\t
// Fehlerbeschreibung: <text>" to <data folder>/<program>-error.txt. With bMsgBox the critical
// box comes first. Returns 0. A log that cannot be written is lost silently.
int WriteLogFile(const QString& sProcName, long vErrNumber, bool bMsgBox);
// The USB box link's log in the Windows folder, with user, computer and version appended.
int WriteLogFileEx(const QString& sProcName, long vErrNumber);

// The German description of an error number.
QString ErrorDescription(long number);

// The error numbers the program uses.
namespace err {
constexpr long kOverflow = 6;
constexpr long kOutOfMemory = 7;
constexpr long kSubscriptOutOfRange = 9;
constexpr long kDivisionByZero = 11;
constexpr long kTypeMismatch = 13;
constexpr long kFileNotFound = 53;
constexpr long kFileAlreadyOpen = 55;
constexpr long kDeviceIO = 57;
constexpr long kDiskFull = 61;
constexpr long kBadFileName = 64;
constexpr long kPermissionDenied = 70;
constexpr long kPathNotFound = 76;
constexpr long kInvalidProcedureCall = 5;
constexpr long kObjectRequired = 424;
}  // namespace err
