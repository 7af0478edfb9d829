#pragma once
// Shared fixtures for every test program.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "core/clock.h"
#include "core/media.h"
#include "core/prompt.h"

// A clean program state for one test: a temporary data folder (PUBLIC), virtual time,
// scripted prompts, recorded sound and speech, and the shared records reset.
class TalmekoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString dataFolder() const { return dataFolder_; }
  QString tempPath(const QString& name) const;

  std::unique_ptr<QTemporaryDir> temp;
  std::unique_ptr<VirtualTime> time;
  std::unique_ptr<ScriptedPrompts> prompts;
  std::unique_ptr<RecordingSound> sound;
  std::unique_ptr<RecordingSpeech> speech;

 private:
  QString dataFolder_;
};

// Extra reset steps that higher folders register (their own shared records).
void RegisterTestReset(void (*reset)());
void RunTestResets();

// A 64 KiB tmpfs mounted on a temporary folder for writes onto a full disk. Needs root:
// mounted() is false (and why() says why) otherwise, and the test skips.
class FullTmpfs {
 public:
  FullTmpfs();
  ~FullTmpfs();
  FullTmpfs(const FullTmpfs&) = delete;
  FullTmpfs& operator=(const FullTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  std::string why() const { return why_; }
  QString path() const { return dir_.path(); }
  QString at(const QString& name) const { return dir_.filePath(name); }
  // Takes every free block; what is left in the last page of an existing file stays usable.
  void fill();

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  std::string why_;
};
