#include "testsupport.h"

#include <QDir>
#include <vector>

#include "core/paths.h"
#include "core/reset.h"
#include "core/settings.h"

namespace {
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}
}  // namespace

void RegisterTestReset(void (*reset)()) { Resets().push_back(reset); }
void RunTestResets() {
  for (auto r : Resets()) r();
}

void TalmekoTest::SetUp() {
  temp = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(temp->isValid());
  qputenv("PUBLIC", temp->path().toUtf8());
  SetProgramFileName(QStringLiteral("talmeko"));
  dataFolder_ = QDir(temp->path()).filePath(QStringLiteral("talmeko"));
  QDir().mkpath(dataFolder_);
  time = std::make_unique<VirtualTime>();
  prompts = std::make_unique<ScriptedPrompts>();
  sound = std::make_unique<RecordingSound>();
  speech = std::make_unique<RecordingSpeech>();
  ResetCore();
  Live().sDataFolder = dataFolder_;
  InitExactTimer();
  RunTestResets();
}

void TalmekoTest::TearDown() {
  RunTestResets();
  speech.reset();
  sound.reset();
  prompts.reset();
  time.reset();
  temp.reset();
}

QString TalmekoTest::tempPath(const QString& name) const {
  return QDir(temp->path()).filePath(name);
}
