// The link's own small port map and its device check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

// Events run until done() holds or ms have passed.
template <typename Done>
bool RunUntil(Done done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A read notification that finds nothing (its bytes taken by another reader of the line, the
// error number left at "resource temporarily unavailable" by the event loop's own calls) is
// no pull: the port reads on and the link is not told. A line whose far side has gone still is.
TEST_F(CuPortsTest, AReadThatFindsNothingOnALiveLineIsNoPull) {
  CuSimulator unit;
  qputenv("TALMEKO_PORTS", QStringLiteral("3=%1").arg(unit.slavePath()).toLocal8Bit());
  // Watched before the port is opened, so it is told first of the same bytes.
  const int other = ::open(unit.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  QSocketNotifier taker(other, QSocketNotifier::Read);
  qint64 taken = 0;
  QObject::connect(&taker, &QSocketNotifier::activated, [&] {
    char b[64];
    const ssize_t n = ::read(other, b, sizeof b);
    if (n > 0) taken += n;
    taker.setEnabled(false);
    errno = EAGAIN;
  });
  QtCuPort port;
  port.setPortNumber(3);
  QByteArray got;
  int failures = 0;
  port.onReceived = [&got](const QByteArray& d, Ticks) { got += d; };
  port.onError = [&failures] { ++failures; };
  ASSERT_EQ(port.open(), 0);
  unit.send("abc");
  // The port reads on a thread of its own: on a busy machine it may get to the bytes first.
  ASSERT_TRUE(RunUntil([&] { return taken + got.size() == 3; }));
  RunUntil([] { return false; }, 300);  // the port's own notification and what follows it
  taker.setEnabled(false);
  unit.send("def");
  EXPECT_TRUE(RunUntil([&] { return got.endsWith("def"); })) << got.constData();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(port.isOpen());

  unit.pullOut();
  EXPECT_TRUE(RunUntil([&] { return failures > 0; }));
  port.close();
  ::close(other);
}

}  // namespace
