/*
 * Builds the surroundings a reporter test runs in: a temporary program folder with a character
 * file and its pictures, and a fresh ReporterService. SetUp leaves the character unloaded, so a
 * test can first write other files or fill the lanes and then call load. That call sets the
 * reporter globals before Load runs.
 */
#include "reportertest.h"

#include <QDir>
#include <QImage>

#include "core/cp1252.h"
#include "core/messages.h"
#include "core/paths.h"
#include "race/state.h"
#include "reporter/state.h"

namespace {
// The comma operator runs both registrations while the globals are initialised and leaves true as
// the value.
const bool kRegistered =
    (RegisterTestReset(&ResetRaceEngine), RegisterTestReset(&ResetReporterState), true);

// A failed ASSERT_TRUE returns from this helper only; the caller carries on, with the test marked
// as failed.
void WritePicture(const QString& path, QColor color) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(path));
}
}  // namespace

void ReporterTest::SetUp() {
  TalmekoTest::SetUp();
  (void)kRegistered;
  InitMessageTexts();
  programFolder_ = tempPath(QStringLiteral("prog"));
  QDir().mkpath(programFolder_);
  SetProgramFolder(programFolder_);
  // Needs programFolder_ set already, since no folder is passed.
  writeCharacter(QStringLiteral("merlin.acs"),
                 {QStringLiteral("Congratulate"), QStringLiteral("Wave"), QStringLiteral("Think")});
  reporter = std::make_unique<ReporterService>();
}

void ReporterTest::TearDown() {
  // The service is destroyed first, while the base fixture is still set up.
  reporter.reset();
  SetProgramFolder(QString());
  TalmekoTest::TearDown();
}

void ReporterTest::writeCharacter(const QString& file, const QStringList& animations,
                                  const QString& folder) {
  const QString dir =
      JoinPath(folder.isEmpty() ? programFolder_ : folder, QStringLiteral("reporter"));
  QDir().mkpath(dir);
  WritePicture(JoinPath(dir, QStringLiteral("rest.png")), Qt::blue);
  QStringList lines{QStringLiteral("[Character]"), QStringLiteral("Name=Merlin"),
                    QStringLiteral("Picture=rest.png"), QStringLiteral("[Animations]")};
  for (const QString& a : animations) {
    // "Wave" gives the picture wave.png and the line "Wave=wave.png".
    const QString pic = a.toLower() + QStringLiteral(".png");
    WritePicture(JoinPath(dir, pic), Qt::green);
    lines << a + QStringLiteral("=") + pic;
  }
  ASSERT_TRUE(cp1252::WriteFileAtomic(JoinPath(dir, file), cp1252::JoinLines(lines)));
}

void ReporterTest::setDrivers(const QStringList& names) {
  s().iLaneCount = static_cast<int16_t>(names.size());
  // Lanes count from 1, so names[0] goes to lane 1; lanes past the list keep their names.
  for (int i = 0; i < names.size(); ++i) lane(i + 1).sDriverName = names[i];
}

void ReporterTest::load(const QString& file) {
  gReporterOn = true;
  gReporterSpeechOn = true;
  gReporterCharacterFile = file;
  reporter->Load();
}

QStringList ReporterTest::errorLog() const {
  QStringList lines;
  cp1252::ReadLines(JoinPath(dataFolder(), QStringLiteral("talmeko-error.txt")), &lines);
  return lines;
}

QString ReporterTest::phrase(int event) const { return gReporterPhrases[event][0].sText; }
