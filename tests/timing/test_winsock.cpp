// The TCP lap input over real loopback sockets: the texts, several messages in one segment,
// slots and their reuse, the connection limit (the idle longest gives way), overlong lines,
// a port already taken.
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <memory>

#include "race/model.h"
#include "tests/timing/timingtest.h"
#include "timing/hooks.h"
#include "timing/winsock.h"

namespace {

class WinsockTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    ASSERT_TRUE(frmWinsock().OpenWinSock(0));
    port = frmWinsock().port();
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    clients.clear();
    UnloadWinsock();
    TimingTest::TearDown();
  }
  QTcpSocket* connectClient() {
    auto c = std::make_unique<QTcpSocket>();
    c->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(c->waitForConnected(10000));
    clients.push_back(std::move(c));
    return clients.back().get();
  }
  int slotsUsed() {
    int n = 0;
    for (bool b : frmWinsock().slotsInUse()) n += b;
    return n;
  }
  // Sends and waits until the caption or the calls changed.
  void sendAndSettle(QTcpSocket* c, const QByteArray& text) {
    MainModel().fra[0] = QStringLiteral("-");
    c->write(text);
    c->flush();
    waitFor([&] { return MainModel().fra[0] != QStringLiteral("-"); });
    pumpEvents(20);
  }
  uint16_t port = 0;
  std::vector<std::unique_ptr<QTcpSocket>> clients;
};

TEST_F(WinsockTest, TextsBecomeCaptionsAndLanes) {
  struct Row {
    QByteArray text;
    QString caption;
    QStringList calls;
  };
  const std::vector<Row> rows = {
      {"3", "3", {"CarEvent(3,0)"}},
      {"3\r\n", "3", {"CarEvent(3,0)"}},
      {"2.5", "2.5", {"CarEvent(2,0)"}},
      {"3.5", "3.5", {"CarEvent(4,0)"}},
      {"1 2", "1 2", {}},  // blanks are skipped: 12, no lane
      {"abc", "abc", {}},  // no number: only the caption
      {"70000", "70000", {}},
      {"&H3", "&H3", {"CarEvent(3,0)"}},
      {"&O7", "&O7", {"CarEvent(7,0)"}},
      {"&O11", "&O11", {}},  // nine
      {"\t5\x07", "5", {"CarEvent(5,0)"}},
      {QByteArray(50, '7'), QString(40, QLatin1Char('7')), {}},
      {"1\r2", "2", {"CarEvent(1,0)", "CarEvent(2,0)"}},
      {"3\r\n4\r\n", "4", {"CarEvent(3,0)", "CarEvent(4,0)"}},
  };
  QTcpSocket* c = connectClient();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text.toStdString());
    calls.clear();
    sendAndSettle(c, r.text);
    EXPECT_EQ(MainModel().fra[0], r.caption);
    EXPECT_EQ(calls, r.calls);
  }
}

TEST_F(WinsockTest, AnOverlongLineIsDropped) {
  QTcpSocket* c = connectClient();
  MainModel().fra[0] = QStringLiteral("-");
  c->write(QByteArray(300, '3') + "\r\n");
  c->flush();
  pumpEvents(100);
  EXPECT_EQ(MainModel().fra[0], QStringLiteral("-"));
  EXPECT_TRUE(calls.isEmpty());
  sendAndSettle(c, "6\n");
  EXPECT_EQ(calls, QStringList{"CarEvent(6,0)"});
}

TEST_F(WinsockTest, ClientsTakeTheFirstFreeSlot) {
  QTcpSocket* a = connectClient();
  ASSERT_TRUE(waitFor([&] { return slotsUsed() == 1; }));
  QTcpSocket* b = connectClient();
  ASSERT_TRUE(waitFor([&] { return slotsUsed() == 2; }));
  EXPECT_EQ(frmWinsock().slotOfPeerPort(a->localPort()), 1);
  EXPECT_EQ(frmWinsock().slotOfPeerPort(b->localPort()), 2);
  a->disconnectFromHost();
  ASSERT_TRUE(waitFor([&] { return slotsUsed() == 1; }));
  QTcpSocket* c = connectClient();
  ASSERT_TRUE(waitFor([&] { return slotsUsed() == 2; }));
  EXPECT_EQ(frmWinsock().slotOfPeerPort(c->localPort()), 1);
  EXPECT_EQ(frmWinsock().slotsInUse().size(), 2u);
  sendAndSettle(b, "2");
  sendAndSettle(c, "1");
  EXPECT_EQ(calls, (QStringList{"CarEvent(2,0)", "CarEvent(1,0)"}));
}

// 32 connections hold every slot: a 33rd client still gets in. Who gives way: first the oldest
// connection that sent text but never a lap, then the newest one that has sent nothing yet (a
// timing device waits silently for the race); a client that sent a lap keeps its place.
// Logged once.
TEST_F(WinsockTest, WithEverySlotTakenTheTextSenderThenTheNewestSilentOneGivesWay) {
  for (int i = 0; i < WinsockInput::kMaxConnections; ++i) {
    connectClient();
    ASSERT_TRUE(waitFor([&] { return slotsUsed() == i + 1; }));
  }
  QTcpSocket* first = clients[0].get();
  QTcpSocket* third = clients[2].get();
  QTcpSocket* last = clients[31].get();
  QTcpSocket* lastButOne = clients[30].get();
  sendAndSettle(first, "1");    // a lap: it stays
  sendAndSettle(third, "abc");  // text, no lap: it goes first
  calls.clear();

  QTcpSocket* extra = connectClient();
  ASSERT_TRUE(waitFor([&] { return third->state() == QAbstractSocket::UnconnectedState; }));
  ASSERT_TRUE(waitFor([&] { return frmWinsock().slotOfPeerPort(extra->localPort()) == 3; }));
  EXPECT_EQ(slotsUsed(), 32);
  sendAndSettle(extra, "3");
  sendAndSettle(extra, "4\r\n");
  EXPECT_EQ(calls, (QStringList{"CarEvent(3,0)", "CarEvent(4,0)"}));

  QTcpSocket* another = connectClient();  // no text sender left: the newest silent one goes
  ASSERT_TRUE(waitFor([&] { return last->state() == QAbstractSocket::UnconnectedState; }));
  ASSERT_TRUE(waitFor([&] { return frmWinsock().slotOfPeerPort(another->localPort()) == 32; }));
  EXPECT_EQ(lastButOne->state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);
  sendAndSettle(another, "5");
  sendAndSettle(first, "7");
  EXPECT_EQ(calls,
            (QStringList{"CarEvent(3,0)", "CarEvent(4,0)", "CarEvent(5,0)", "CarEvent(7,0)"}));
  EXPECT_EQ(slotsUsed(), 32);
  QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(log.readAll());
  EXPECT_EQ(text.count(QStringLiteral("Sck_ConnectionRequest")), 1);
  EXPECT_FALSE(text.contains(QStringLiteral("Anzahl")));
  // The program's own limit, not the system's files.
  EXPECT_TRUE(text.contains(QStringLiteral("Fehlerbeschreibung: Zu viele Verbindungen")))
      << text.toStdString();
}

// A peer keeps every slot busy: 32 connections that send a blank every 0.5 s, and a new
// connection each second. The timing client, connected before them (waiting silently for the
// race) or among them, sends a lap every 2.5 s: it keeps its connection and every lap arrives.
TEST_F(WinsockTest, BlanksNeverPushOutTheClientThatSendsLaps) {
  for (const bool timingFirst : {true, false}) {
    SCOPED_TRACE(timingFirst);
    clients.clear();
    UnloadWinsock();
    ASSERT_TRUE(frmWinsock().OpenWinSock(0));
    port = frmWinsock().port();
    calls.clear();
    QTcpSocket* timing = timingFirst ? connectClient() : nullptr;
    std::vector<QTcpSocket*> idle;
    for (int i = 0; i < WinsockInput::kMaxConnections; ++i) {
      idle.push_back(connectClient());
      ASSERT_TRUE(waitFor([&] { return slotsUsed() == std::min(i + 1 + timingFirst, 32); }));
    }
    // The blanks written last: the program has them before the next connection comes (on a
    // loaded machine their way through the loopback may take a while).
    std::vector<QTcpSocket*> wrote;
    ProgramTimer blanks;
    blanks.setOnTimer([&] {
      wrote.clear();
      for (QTcpSocket* c : idle) {
        if (c->state() == QAbstractSocket::ConnectedState && c->write(" ") == 1) wrote.push_back(c);
      }
    });
    auto blanksArrived = [&] {
      for (QTcpSocket* c : wrote) {
        if (c->state() != QAbstractSocket::ConnectedState) continue;
        const int slot = frmWinsock().slotOfPeerPort(c->localPort());
        if (slot != 0 && !frmWinsock().slotHasSent(slot)) return false;
      }
      return true;
    };
    blanks.setInterval(500);
    ProgramTimer another;
    another.setOnTimer([&] { idle.push_back(connectClient()); });
    another.setInterval(1000);

    if (!timing) timing = connectClient();
    int errors = 0;
    QObject::connect(timing, &QAbstractSocket::errorOccurred, [&errors] { ++errors; });
    QStringList expected;
    for (int lap = 1; lap <= 8; ++lap) {
      SCOPED_TRACE(lap);
      for (int step = 0; step < 5; ++step) {
        time->advanceMs(250);
        ASSERT_TRUE(waitFor(blanksArrived));
        time->advanceMs(250);
        pumpEvents(10);
      }
      const int lane = 1 + lap % 4;
      ASSERT_EQ(timing->write(QByteArray::number(lane) + "\r\n"), 3);
      timing->flush();
      expected << QStringLiteral("CarEvent(%1,0)").arg(lane);
      ASSERT_TRUE(waitFor([&] { return calls.size() == expected.size(); }));
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(timing->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(slotsUsed(), WinsockInput::kMaxConnections);
    // The attack ran: each new connection pushed out an idle one.
    int dropped = 0;
    for (QTcpSocket* c : idle) dropped += c->state() == QAbstractSocket::UnconnectedState;
    EXPECT_GE(dropped, 19);
  }
}

// The message and the log line both name the real reason.
TEST_F(WinsockTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  const QString advice = QStringLiteral(
      "\r\n\r\nÜber das Netzwerk kommen keine Runden an. Bitte in den Einstellungen einen "
      "freien Port wählen (COMPORT=-Port) und Talmeko neu starten.");
  struct Row {
    int32_t port;
    QString why;
    QString logged;  // number and description in the error log
  };
  const std::vector<Row> rows = {
      {other.serverPort(), QStringLiteral("Ein anderes Programm verwendet ihn schon."),
       QStringLiteral("Fehlernummer: 10048\tFehlerbeschreibung: Adresse wird bereits verwendet")},
      {70000, QStringLiteral("Das ist kein TCP-Port (erlaubt sind 2 bis 65535)."),
       QStringLiteral("Fehlernummer: 380\tFehlerbeschreibung: Unzulässiger Eigenschaftswert")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.port);
    prompts->clear();
    UnloadWinsock();
    QFile::remove(dataFolder() + QStringLiteral("/talmeko-error.txt"));
    EXPECT_FALSE(frmWinsock().OpenWinSock(r.port));
    EXPECT_EQ(
        prompts->texts(),
        QStringList{QStringLiteral("TCP-Port %1 kann nicht geöffnet werden.\r\n").arg(r.port) +
                    r.why + advice});
    EXPECT_EQ(frmWinsock().port(), 0);
    QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(line.contains(QStringLiteral("Fehler im Unterprogramm: OpenWinSock\t") + r.logged))
        << line.toStdString();
  }
}

}  // namespace
