// Every input in the fuzz corpus (the seeds and each input that once found a fault) run
// through its target with the normal build, so what the fuzzers found stays mended.
#include <QDir>
#include <QFile>

#include "fuzz/fuzztarget.h"
#include "testsupport.h"

namespace {

QString gCurrent;

void RecordFailure(const char* what, const QString& detail) {
  ADD_FAILURE() << gCurrent.toStdString() << ": " << what << " " << detail.toStdString();
}

class FuzzReplay : public TalmekoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FuzzReplay, CorpusStaysSound) {
  const FuzzTarget* target = FindFuzzTarget(QLatin1String(GetParam()));
  ASSERT_NE(target, nullptr);
  const QDir dir(QStringLiteral(TALMEKO_FUZZ_CORPUS "/") + QLatin1String(GetParam()));
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty()) << "no corpus in " << dir.path().toStdString();
  SetFuzzFailureHandler(&RecordFailure);
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    gCurrent = name;
    target->run(f.readAll());
  }
  SetFuzzFailureHandler(nullptr);
}

// Every target has a corpus and every corpus a target.
TEST(FuzzCorpus, MatchesTheTargets) {
  QStringList names;
  for (const FuzzTarget& t : FuzzTargets()) names << QLatin1String(t.name);
  QStringList dirs =
      QDir(QStringLiteral(TALMEKO_FUZZ_CORPUS)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  names.sort();
  dirs.sort();
  EXPECT_EQ(dirs, names);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values("ini", "cp1252", "numbers", "usbbox", "tcplap",
                                           "cuframes", "cunumbers", "register", "records", "points",
                                           "settings", "lightbarrier", "template", "dbrows",
                                           "laps"));

}  // namespace
