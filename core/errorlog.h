#pragma once
// The error log beside the settings file: one appended line per error.
#include <QString>

// Appends "Zeit:<date>; <time>\tFehler im Unterprogramm: <where>\tFehlernummer: <n>\t
// Fehlerbeschreibung: <text>" and CR LF to <data folder>/<program>-error.txt. With bMsgBox
// the critical box with the same three parts comes first; the line is written once it is
// closed. Returns 0. An entry that cannot be written is lost; the caller goes on.
// An entry of the same kind (place and number) as the file's last line is not written again:
// that line gets "\tAnzahl: <n>, zuletzt: <time>" instead, so a flood of one error stays one
// line.
int WriteLogFile(const QString& sProcName, long vErrNumber, bool bMsgBox);
// The USB box link's log: a file of the same name in the Windows folder (the data folder
// here), whose line goes on with TAB, domain\computer\user\, TAB, "Version 4.2.0".
int WriteLogFileEx(const QString& sProcName, long vErrNumber);

// The German description of an error number; numbers without one get the text for an
// application-defined error, 0 gets "".
QString ErrorDescription(long number);

// The program's version as the USB box log writes it: major.minor.revision ("4.2.0").
QString ProgramVersionText();

// The error numbers the program uses.
namespace err {
constexpr long kReturnWithoutGoSub = 3;
constexpr long kInvalidProcedureCall = 5;
constexpr long kOverflow = 6;
constexpr long kOutOfMemory = 7;
constexpr long kSubscriptOutOfRange = 9;
constexpr long kDivisionByZero = 11;
constexpr long kTypeMismatch = 13;
constexpr long kBadFileNameOrNumber = 52;
constexpr long kFileNotFound = 53;
constexpr long kBadFileMode = 54;
constexpr long kFileAlreadyOpen = 55;
constexpr long kDeviceIO = 57;
constexpr long kFileAlreadyExists = 58;
constexpr long kDiskFull = 61;
constexpr long kInputPastEnd = 62;
constexpr long kBadFileName = 64;
constexpr long kTooManyFiles = 67;
constexpr long kDeviceUnavailable = 68;
constexpr long kPermissionDenied = 70;
constexpr long kDiskNotReady = 71;
constexpr long kPathFileAccess = 75;
constexpr long kPathNotFound = 76;
constexpr long kObjectVariableNotSet = 91;
constexpr long kInvalidUseOfNull = 94;
constexpr long kInvalidPropertyValue = 380;
constexpr long kObjectRequired = 424;
constexpr long kNoSuchPropertyOrMethod = 438;
constexpr long kInvalidPortNumber = 8002;
constexpr long kPortAlreadyOpen = 8005;
constexpr long kPortNotOpen = 8012;
// The network's own errors, numbered as the system's sockets number them.
constexpr long kSocketAccessDenied = 10013;
constexpr long kAddressInUse = 10048;
constexpr long kAddressNotAvailable = 10049;
// What the program's own links find wrong, numbered apart from the system's errors, so that the
// log says what happened rather than the nearest system text.
constexpr long kLineNoise = 30001;         // bytes no device of ours sends
constexpr long kMessageTooLong = 30002;    // a message that never ended, dropped
constexpr long kConnectionLimit = 30003;   // every lap-input connection in use
constexpr long kContactStuck = 30011;      // a contact that reports without a pause
constexpr long kNoBoxMode = 30012;         // a crossing from a box that has no mode
}  // namespace err
