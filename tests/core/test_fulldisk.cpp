// Writes into a full filesystem: the old file stays whole and the caller hears of the failure.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// A tmpfs of a few pages, mounted for the test and filled up to the last byte.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ASSERT_TRUE(dir_.isValid());
    const QByteArray where = QFile::encodeName(dir_.path());
    if (mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }

  QString root() const { return dir_.path(); }
  QString at(const QString& name) const { return dir_.filePath(name); }

  void put(const QString& name, const QByteArray& bytes) {
    QFile f(at(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }

  // Takes every free block; what is left in the last page of an existing file stays usable.
  void fill() {
    QFile f(at("fuellung"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray page(4096, 'x');
    while (f.write(page) == page.size()) {}
    while (f.write("x", 1) == 1) {}
  }

  // Everything but the filler and the given files: no temporary file may be left behind.
  QStringList others(const QStringList& keep) const {
    QStringList names =
        QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("fuellung"));
    for (const QString& k : keep) names.removeAll(k);
    return names;
  }

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
};

const QByteArray kOldIni = "[SET]\r\nMa\xDFStab=32\r\nEndPrellZeit=1\r\n";

TEST_F(FullDiskTest, ReplacingWritesKeepTheOldFileAndReportTheFailure) {
  put("talmeko.ini", kOldIni);
  put("urkunde.htm", "alte Urkunde");
  fill();
  // Each new text fits the write buffer, so only the last flush meets the full disk.
  EXPECT_FALSE(cp1252::WriteFileAtomic(at("talmeko.ini"), "[SET]\r\nMaßStab=24\r\n"));
  EXPECT_FALSE(IniWriteValue("SET", "EndPrellZeit", "2", at("talmeko.ini")));
  EXPECT_FALSE(WriteTextFile(at("talmeko.ini"), "x"));
  EXPECT_FALSE(WriteBytesAtomic(at("talmeko.ini"), "x"));
  EXPECT_EQ(Bytes(at("talmeko.ini")), kOldIni);
  EXPECT_FALSE(WriteTextFile(at("neu.txt"), "x"));
  EXPECT_EQ(others({"talmeko.ini", "urkunde.htm"}), QStringList());
}

TEST_F(FullDiskTest, ACopyIntoAFullFolderKeepsTheOldTargets) {
  QTemporaryDir source;
  ASSERT_TRUE(source.isValid());
  for (const char* name : {"a.htm", "urkunde.htm"}) {
    QFile f(source.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'n'));
  }
  put("urkunde.htm", "alte Urkunde");
  fill();
  EXPECT_FALSE(CopyFolderFiles(source.path() + '/', root() + '/', ""));
  EXPECT_EQ(Bytes(at("urkunde.htm")), "alte Urkunde");
  EXPECT_EQ(others({"urkunde.htm"}), QStringList());
}

TEST_F(FullDiskTest, AnAppendThatDoesNotFitAddsNothing) {
  put("rennen.lst", "1;Anna\r\n");
  fill();
  EXPECT_FALSE(cp1252::AppendFile(at("rennen.lst"), QString(5000, 'z') + "\r\n"));
  EXPECT_EQ(Bytes(at("rennen.lst")), "1;Anna\r\n");
  EXPECT_FALSE(cp1252::AppendFile(at("neu.lst"), "2;Ben\r\n"));
}

// The error log on a full disk: a log that was there stays whole, a missing one is not left
// behind as an empty file, and a counted line that cannot grow keeps its old count.
TEST_F(FullDiskTest, TheErrorLogIsNeverCutShortNorLeftEmpty) {
  const QString name = ProgramFileName(), folder = Live().sDataFolder;
  struct Back {
    std::function<void()> f;
    ~Back() { f(); }
  } back{[&] {
    SetProgramFileName(name);
    Live().sDataFolder = folder;
  }};
  SetProgramFileName("talmeko");
  Live().sDataFolder = root();
  fill();
  WriteLogFile("AppendRaceLog", err::kPathFileAccess, false);
  EXPECT_FALSE(QFile::exists(at("talmeko-error.txt")));
  EXPECT_EQ(others({}), QStringList());

  // A line that ends exactly at the end of its page: the count it gets next does not fit.
  QFile::remove(at("fuellung"));
  WriteLogFile("AppendRaceLog", err::kPathFileAccess, false);
  const qint64 one = QFileInfo(at("talmeko-error.txt")).size();
  ASSERT_TRUE(QFile::remove(at("talmeko-error.txt")));
  const QString where = "AppendRaceLog" + QString(4096 - one, 'A');
  WriteLogFile(where, err::kPathFileAccess, false);
  const QByteArray before = Bytes(at("talmeko-error.txt"));
  ASSERT_EQ(before.size(), 4096);
  fill();
  WriteLogFile(where, err::kPathFileAccess, false);  // would become "Anzahl: 2"
  WriteLogFile("DB_SaveRace", err::kDeviceIO, false);
  EXPECT_EQ(Bytes(at("talmeko-error.txt")), before);
}

TEST(FullDevice, AppendingToDevFullFails) {
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(cp1252::AppendFile("/dev/full", "2;Ben\r\n"));
}

}  // namespace
