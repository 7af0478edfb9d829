#pragma once
// Fixture for the options window: the race fakes, a recording host and a settings file in the
// temporary data folder with the key tables filled.
#include <QFile>
#include <QString>

#include "core/inikeys.h"
#include "options/apply.h"
#include "options/host.h"
#include "tests/race/racetest.h"

class HostFake : public OptionsHost {
 public:
  explicit HostFake(fake::CallLog& log) : log_(log) {}
  void CloseWizardPort() override { log_.add("CloseWizardPort"); }
  void ShowWizard() override { log_.add("ShowWizard"); }
  void UnloadReporter() override { log_.add("UnloadReporter"); }
  void ShowReporter() override { log_.add("ShowReporter"); }
  void ClearPrintoutNoShow() override { log_.add("ClearPrintoutNoShow"); }
  void ShowPrintout() override { log_.add("ShowPrintout"); }
  void ShowMultiLaneFrame(bool b) override { log_.add("ShowMultiLaneFrame", b); }

 private:
  fake::CallLog& log_;
};

class OptionsTest : public RaceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The file's whole text (cp1252 read as Latin-1 is fine for these tests' ASCII keys).
  QByteArray iniBytes() const;
  void writeIni(const QByteArray& bytes) const;
  // A snapshot that repeats the live values as the window shows them.
  OptionsSnapshot defaults() const;

  HostFake host{fakes.log};
};
