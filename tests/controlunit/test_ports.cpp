// The link's own small port map and its device check.
#include <gtest/gtest.h>

#include <QFile>

#include "controlunit/cuports.h"
#include "controlunit/cuserial.h"
#include "core/errorlog.h"
#include "core/settings.h"
#include "tests/controlunit/cusim.h"
#include "tests/controlunit/cutest.h"

namespace {

class CuPortsTest : public CuTest {
 protected:
  void TearDown() override {
    qunsetenv("TALMEKO_PORTS");
    CuTest::TearDown();
  }
};

TEST_F(CuPortsTest, EnvironmentThenSettingsFileAndOnlyTerminalsAreUsed) {
  CuSimulator unit;
  const QString file = tempPath("nodevice");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  const QString ini = tempPath("talmeko.ini");
  QFile i(ini);
  ASSERT_TRUE(i.open(QIODevice::WriteOnly));
  i.write("[PORTS]\r\nCOM4=/dev/null\r\nCOM3=/nothing\r\n");
  i.close();
  Live().sIniFile = ini;
  qputenv("TALMEKO_PORTS", QStringLiteral("3=%1; 5=%2").arg(unit.slavePath(), file).toLocal8Bit());

  EXPECT_EQ(DefaultPortDevice(3), unit.slavePath());  // the environment first
  EXPECT_EQ(DefaultPortDevice(4), QStringLiteral("/dev/null"));
  EXPECT_EQ(DefaultPortDevice(0), QString());
  EXPECT_TRUE(IsSerialDevice(unit.slavePath()));
  EXPECT_FALSE(IsSerialDevice(file));
  EXPECT_FALSE(IsSerialDevice(temp->path()));
  EXPECT_FALSE(IsSerialDevice("/dev/null"));  // a character device, but no terminal
  EXPECT_FALSE(IsSerialDevice(QString()));

  QtCuPort port;
  for (int16_t n : {4, 5, 6}) {
    port.setPortNumber(n);
    EXPECT_EQ(port.open(), err::kInvalidPortNumber) << n;
  }
  port.setPortNumber(3);
  EXPECT_EQ(port.open(), 0);
  EXPECT_EQ(port.open(), err::kPortAlreadyOpen);
  port.close();
}

}  // namespace
