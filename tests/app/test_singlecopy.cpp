// One copy of the program per data folder: a second copy is refused and asks the first one to
// the front; a lock left by a copy that is gone does not block.
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "app/singlecopy.h"
#include "testsupport.h"
#include "unwritable.h"

namespace {
class SingleCopyTest : public TalmekoTest {};
using Lock = SingleCopy::Lock;

// A process id that was just in use and is free now.
qint64 PidOfEndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

void WriteLock(const QString& file, qint64 pid, const QString& program) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' +
          QHostInfo::localHostName().toUtf8() + '\n');
}
}  // namespace

TEST_F(SingleCopyTest, SecondCopyOnTheFolderIsRefusedAndTheFirstComesToTheFront) {
  SingleCopy first(dataFolder());
  ASSERT_EQ(first.acquire(), Lock::Taken);
  EXPECT_TRUE(QFileInfo::exists(first.lockFile()));
  int asked = 0;
  first.onToFront = [&asked] { ++asked; };

  SingleCopy second(dataFolder());
  EXPECT_EQ(second.acquire(), Lock::Held);
  EXPECT_FALSE(second.holds());

  // The second copy asks from a thread of its own, so the first one's events run meanwhile.
  std::atomic<int> answered{-1};
  std::thread asker([&] { answered = second.askHolderToFront(5000) ? 1 : 0; });
  QElapsedTimer t;
  t.start();
  while (answered < 0 && t.elapsed() < 6000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  asker.join();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(asked, 1);

  // Another data folder is another copy's business.
  QTemporaryDir other;
  SingleCopy elsewhere(other.path());
  EXPECT_EQ(elsewhere.acquire(), Lock::Taken);
}

TEST_F(SingleCopyTest, FolderIsFreeAgainOnceTheHolderEnds) {
  {
    SingleCopy first(dataFolder());
    ASSERT_EQ(first.acquire(), Lock::Taken);
  }
  SingleCopy next(dataFolder());
  EXPECT_EQ(next.acquire(), Lock::Taken);
  SingleCopy third(dataFolder());
  EXPECT_EQ(third.acquire(), Lock::Held);
}

TEST_F(SingleCopyTest, LockOfACopyThatIsGoneDoesNotBlock) {
  const QString lockFile = SingleCopy(dataFolder()).lockFile();
  struct Case {
    const char* what;
    qint64 pid;
    QString program;
  };
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const Case cases[] = {
      {"crashed copy", PidOfEndedProcess(), self},
      // Its process id now belongs to another program.
      {"process id reused", static_cast<qint64>(getppid()), QStringLiteral("talmeko-gone")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLock(lockFile, c.pid, c.program);
    SingleCopy next(dataFolder());
    EXPECT_EQ(next.acquire(), Lock::Taken);
    EXPECT_TRUE(next.holds());
    // And it holds the folder against a later start.
    SingleCopy later(dataFolder());
    EXPECT_EQ(later.acquire(), Lock::Held);
  }
  // Nobody listens where a crashed copy's channel was: the question finds no holder.
  SingleCopy asker(dataFolder());
  EXPECT_FALSE(asker.askHolderToFront(300));
}

TEST_F(SingleCopyTest, LockThatCannotBeRemovedIsNoRunningCopy) {
  const QString lockFile = SingleCopy(dataFolder()).lockFile();
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  WriteLock(lockFile, PidOfEndedProcess(), self);
  {
    // An administrator's lock file gets the attribute; anyone else's folder loses its rights.
    Unwritable lock(lockFile);
    std::unique_ptr<Unwritable> folder;
    if (lock.made() && !lock.byAttribute()) folder = std::make_unique<Unwritable>(dataFolder());
    if (!lock.made() || (folder && !folder->made()))
      GTEST_SKIP() << "no way to make a file unremovable here";
    SingleCopy next(dataFolder());
    EXPECT_EQ(next.acquire(), Lock::Stuck);
    EXPECT_FALSE(next.holds());
    EXPECT_TRUE(QFileInfo::exists(lockFile));
  }
  // A running holder is still told apart from it, and once removable the lock is taken over.
  SingleCopy next(dataFolder());
  EXPECT_EQ(next.acquire(), Lock::Taken);
  SingleCopy later(dataFolder());
  EXPECT_EQ(later.acquire(), Lock::Held);
  EXPECT_TRUE(StuckLockMessage(lockFile).contains(lockFile));
}

TEST_F(SingleCopyTest, SameFolderGivesTheSameChannel) {
  EXPECT_EQ(SingleCopy::ChannelName(dataFolder()), SingleCopy::ChannelName(dataFolder() + "/"));
  EXPECT_EQ(SingleCopy::ChannelName(dataFolder()),
            SingleCopy::ChannelName(dataFolder() + "/../" + QFileInfo(dataFolder()).fileName()));
  QTemporaryDir other;
  EXPECT_NE(SingleCopy::ChannelName(dataFolder()), SingleCopy::ChannelName(other.path()));
  EXPECT_TRUE(SecondCopyMessage(dataFolder()).contains(dataFolder()));
  EXPECT_TRUE(SecondCopyMessage(dataFolder()).startsWith("Talmeko läuft bereits"));
}
