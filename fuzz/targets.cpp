/*
 * Ties short names to the fuzz functions and finds an entry by its name. The functions are
 * declared here by hand, so a new target needs its declaration as well as a row in the table, and
 * a declaration whose parameters differ from the definition shows up only when linking.
 */
#include "fuzz/fuzztarget.h"

void FuzzIniFile(const QByteArray& data);
void FuzzCp1252(const QByteArray& data);
void FuzzNumbers(const QByteArray& data);
void FuzzUsbBox(const QByteArray& data);
void FuzzTcpLap(const QByteArray& data);
void FuzzCuFrames(const QByteArray& data);
void FuzzCuNumbers(const QByteArray& data);
void FuzzRegister(const QByteArray& data);
void FuzzRecordsFile(const QByteArray& data);
void FuzzPointsFile(const QByteArray& data);
void FuzzSettingsFile(const QByteArray& data);
void FuzzLightBarrier(const QByteArray& data);
void FuzzTemplate(const QByteArray& data);
void FuzzCompetitionRows(const QByteArray& data);
void FuzzLapEvents(const QByteArray& data);

const std::vector<FuzzTarget>& FuzzTargets() {
  // Built on the first call and kept until the program ends, so the pointers FindFuzzTarget hands
  // out stay valid.
  static const std::vector<FuzzTarget> targets = {
      {"ini", &FuzzIniFile},           {"cp1252", &FuzzCp1252},
      {"numbers", &FuzzNumbers},       {"usbbox", &FuzzUsbBox},
      {"tcplap", &FuzzTcpLap},         {"cuframes", &FuzzCuFrames},
      {"cunumbers", &FuzzCuNumbers},   {"register", &FuzzRegister},
      {"records", &FuzzRecordsFile},   {"points", &FuzzPointsFile},
      {"settings", &FuzzSettingsFile}, {"lightbarrier", &FuzzLightBarrier},
      {"template", &FuzzTemplate},     {"dbrows", &FuzzCompetitionRows},
      {"laps", &FuzzLapEvents},
  };
  return targets;
}

const FuzzTarget* FindFuzzTarget(const QString& name) {
  for (const FuzzTarget& t : FuzzTargets()) {
    // The comparison is exact, case included: "laps" gives the entry of FuzzLapEvents, "Laps"
    // gives null.
    if (name == QLatin1String(t.name)) return &t;
  }
  return nullptr;
}
