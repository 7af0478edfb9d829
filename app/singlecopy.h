#pragma once
// One copy of the program per data folder: two copies saving the same registers and records
// would overwrite each other's work. The copy that holds the folder keeps a lock file in it and
// listens on a local channel named after it; a later start is refused and asks the holder,
// through that channel, to bring its window to the front. A lock left by a copy that crashed
// is taken over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>

class SingleCopy final : public QObject {
 public:
  explicit SingleCopy(const QString& dataFolder);
  ~SingleCopy() override;

  // True when this copy may use the folder: it holds the lock now, or the folder cannot hold a
  // lock file at all (nothing to guard against then). False while another copy holds it.
  bool acquire();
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

  QString folder_;
  QString lockFileName_;
  QLockFile lock_;
  QLocalServer server_;
};

// The window the user works in (an open question or dialog, else the main window) to the
// front, shown normal when it was minimised.
void BringProgramToFront();
// The German message of a refused second start.
QString SecondCopyMessage(const QString& dataFolder);
