#pragma once
// One copy of the program per data folder: two copies saving the same registers and records
// would overwrite each other's work. The copy that holds the folder keeps a lock file in it and
// listens on a local channel named after it; a later start is refused and asks the holder,
// through that channel, to bring its window to the front. A lock left by a copy that crashed
// is taken over; one that cannot be removed is told apart from a running holder.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>

class SingleCopy final : public QObject {
 public:
  explicit SingleCopy(const QString& dataFolder);
  ~SingleCopy() override;

  enum class Lock {
    Taken,     // this copy holds the folder now
    Held,      // a running copy holds it
    Stuck,     // left by a copy that is gone, and it cannot be removed
    NoLockFile // the folder cannot take a lock file (it cannot be written)
  };
  Lock acquire();
  bool holds() const { return lock_.isLocked(); }
  // Asks the copy that holds the folder to come to the front; true when it said so.
  bool askHolderToFront(int timeoutMs = 3000) const;

  // What the holder does when asked (the program brings its working window to the front).
  std::function<void()> onToFront;

  const QString& lockFile() const { return lockFileName_; }
  // The local channel's name for a data folder: the same folder gives the same name.
  static QString ChannelName(const QString& dataFolder);

 private:
  void listen();
  bool holderRuns(const QString& self) const;

  QString folder_;
  QString lockFileName_;
  QLockFile lock_;
  QLocalServer server_;
};

// The window the user works in (an open question or dialog, else the main window) to the
// front, shown normal when it was minimised.
void BringProgramToFront();
// The German message of a refused second start; broughtToFront: the running copy answered.
QString SecondCopyMessage(const QString& dataFolder, bool broughtToFront = true);
// The German message of a lock that no copy holds and that cannot be removed.
QString StuckLockMessage(const QString& lockFile);
