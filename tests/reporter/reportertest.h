#pragma once
// Fixture for the reporter: a program folder of its own with a character file, the race
// state the phrases read, the host with its panel, recorded speech and scripted prompts.
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "core/settings.h"
#include "race/lanes.h"
#include "reporter/service.h"
#include "testsupport.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class ReporterTest : public TalmekoTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a character file with a picture and the named animations into `folder`'s
  // "reporter" folder (the program folder when empty).
  void writeCharacter(const QString& file, const QStringList& animations = {},
                      const QString& folder = QString());
  // Lanes 1..names.size() in use with these drivers.
  void setDrivers(const QStringList& names);
  // Reporter and speech on, then the host loads `file`.
  void load(const QString& file = QStringLiteral("merlin.acs"));

  QString programFolder() const { return programFolder_; }
  QStringList errorLog() const;
  QString phrase(int event) const;

  SettingsRecord& s() { return Live(); }
  LaneRecord& lane(int i) { return gLanes[i]; }

  std::unique_ptr<ReporterService> reporter;

 private:
  QString programFolder_;
};
