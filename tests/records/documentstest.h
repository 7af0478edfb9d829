#pragma once
// Fixture for certificates and printouts: a driver register with pictures, lap times per lane
// and a fixed clock, on top of the records fixture.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <vector>

#include "race/laplog.h"
#include "race/model.h"
#include "records/registercells.h"
#include "records/templates.h"
#include "tests/records/recordstest.h"

class FakeRegister : public DriverRegisterCells {
 public:
  QStringList captions;              // columns 1..c
  std::map<long, QStringList> rows;  // row -> cells 0..c
  QString pictureFolder;             // ends with '/'
  long GetColumnCount() override { return captions.size(); }
  QString GetColumnCaption(long k) override {
    return k >= 1 && k <= captions.size() ? captions[k - 1] : QString();
  }
  QString GetCellText(long r, long k) override {
    auto it = rows.find(r);
    if (it == rows.end() || k < 0 || k >= it->second.size()) return QString();
    return it->second[k];
  }
  // The register's rule: the mark "/" first names a file below the picture folder, failing that
  // an existing absolute file.
  QString DriverPicFilenameCheck(const QString& p) override {
    if (p.startsWith(QLatin1Char('/'))) {
      QString name = p;
      name.remove(QLatin1Char('/'));
      if (QFileInfo::exists(pictureFolder + name)) return pictureFolder + name;
    }
    return QFileInfo(p).isAbsolute() && QFileInfo::exists(p) ? p : QString();
  }
};

class LapScreen : public RaceScreen {
 public:
  // Puts the lane's laps (seconds by lap number, 0 unused: no lap) into the engine's lap log.
  void log(int lane, const std::vector<double>& times) {
    for (size_t m = 1; m < times.size(); ++m) {
      if (times[m] > 0)
        AddToLapLog(
            {static_cast<int16_t>(lane), static_cast<int16_t>(m), SecondsToTicks(times[m]), 0});
    }
  }
};

class DocumentsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    s().sTimeFormat = QStringLiteral("###0.000");
    s().sDecimalSeparator = QStringLiteral(",");
    s().sDataFolder = dataFolder();
    s().sCertificateFolder = dataFolder() + QStringLiteral("/urkunden/");
    QDir().mkpath(s().sCertificateFolder);
    reg.pictureFolder = dataFolder() + QStringLiteral("/DriverImages/");
    QDir().mkpath(reg.pictureFolder);
    SetDriverRegisterCells(&reg);
    SetRaceScreen(&laps);
    SetDocumentClock([this] { return now; });
  }

  // Writes bytes to a file below the data folder; returns its path.
  QString put(const QString& name, const QByteArray& bytes) {
    const QString path = dataFolder() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  QByteArray read(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  FakeRegister reg;
  LapScreen laps;
  QDateTime now{QDate(2026, 3, 3), QTime(13, 5, 7)};
};
