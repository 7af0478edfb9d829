/*
 * Gives register tests known settings and small file helpers. Setup runs the base fixture first
 * because the picture folders are built from dataFolder(); teardown goes the other way and leaves
 * the base fixture to the end.
 */
#pragma once
// A temporary data folder with the picture folders set as start-up sets them, and both
// registers dropped before and after each test.
#include <QDir>
#include <QFile>

#include "core/cp1252.h"
#include "core/paths.h"
#include "core/settings.h"
#include "registers/lookups.h"
#include "registers/registerwindow.h"
#include "registers/studiohook.h"
#include "testsupport.h"

class RegisterTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    ResetRegisterTables();
    SettingsRecord& s = Live();
    s.sDriverImageFolder = JoinPath(dataFolder(), QStringLiteral("DriverImages/"));
    s.sCarImageFolder = JoinPath(dataFolder(), QStringLiteral("CarImages/"));
    s.sDriverImageMark = QStringLiteral("/");
    s.sCarImageMark = QStringLiteral("/");
  }
  void TearDown() override {
    // Unloading can still write a changed table to driver.dat, so it has to come before the tables
    // are reset.
    UnloadRegisterWindows();
    SetPhotoStudio(nullptr);
    ResetRegisterTables();
    TalmekoTest::TearDown();
  }

  QString data(const QString& name) const { return JoinPath(dataFolder(), name); }
  // A file that cannot be opened yields "<missing>", so a comparison with "" tells an empty file
  // from an absent one.
  static QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  static void put(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT_TRUE leaves put() only; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Lines of the error log.
  QString errorLog() const {
    return QString::fromLatin1(bytes(data(QStringLiteral("talmeko-error.txt"))));
  }
};
