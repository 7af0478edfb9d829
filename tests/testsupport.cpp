/*
 * Gives each test a fresh program state, and disk-full tests a tiny file system to fill. SetUp
 * creates the folder, clock, prompts and recorders before the resets run; TearDown repeats the
 * registered resets while those objects still live. A failed mount only leaves a reason text.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "core/paths.h"
#include "core/reset.h"
#include "core/settings.h"

namespace {
// Built at the first call, so registrations during static initialization work in whatever order
// source files initialize.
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

FullTmpfs::FullTmpfs() {
  if (geteuid() != 0) {
    why_ = "mounting a small tmpfs needs root";
    return;
  }
  const QByteArray where = QFile::encodeName(dir_.path());
  if (mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0) {
    why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

FullTmpfs::~FullTmpfs() {
  // Runs before dir_ is destroyed, so the folder is unmounted before its removal; MNT_DETACH
  // succeeds even with files still open.
  if (mounted_) umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void FullTmpfs::fill() {
  QFile f(at(QStringLiteral("fuellung")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
  const QByteArray page(4096, 'x');
  while (f.write(page) == page.size()) {}
  // A page write may stop short; single bytes then use up the remainder until a write fails.
  while (f.write("x", 1) == 1) {}
}
