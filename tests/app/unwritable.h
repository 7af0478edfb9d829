#pragma once
// A file or folder nobody may change while the object lives: the immutable attribute for an
// administrator (who passes every permission bit), no write permission for anyone else.
// made() is false where the machine allows neither; the test skips then.
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>

class Unwritable {
 public:
  explicit Unwritable(const QString& path) : path_(path) {
    if (geteuid() == 0) {
      byAttribute_ = true;
      made_ = Chattr(QStringLiteral("+i"));
    } else {
      mode_ = QFileInfo(path).isDir() ? 0755 : 0644;
      made_ = ::chmod(path.toLocal8Bit().constData(), QFileInfo(path).isDir() ? 0555 : 0444) == 0;
    }
  }
  ~Unwritable() {
    if (!made_) return;
    if (byAttribute_)
      Chattr(QStringLiteral("-i"));
    else
      ::chmod(path_.toLocal8Bit().constData(), mode_);
  }
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;
  bool made() const { return made_; }
  // The attribute stops a file's removal; without it only an unwritable folder does.
  bool byAttribute() const { return byAttribute_; }

 private:
  bool Chattr(const QString& flag) const {
    QProcess p;
    p.start(QStringLiteral("chattr"), {flag, path_});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QString path_;
  bool made_ = false;
  bool byAttribute_ = false;
  mode_t mode_ = 0755;
};
