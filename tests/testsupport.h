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
