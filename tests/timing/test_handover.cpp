// What a reader thread took reaches the GUI thread once each and in order: in batches, across
// a handler that waits for events while more comes, and up to a close that drops the rest.
// Pieces are pushed from the test's own thread (the queue does not care whose thread pushes),
// so every step is the event loop's and nothing waits on the clock.
#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include "timing/bytereader.h"

namespace {

struct Received {
  QStringList got;
  std::function<void(const QString&)> onPiece;
};

// Runs the event loop until the condition holds; a bounded number of rounds, no clock.
bool Spin(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) QCoreApplication::processEvents();
  return done();
}

Ticks Stamp(int n) { return 1000 * kTicksPerSecond + n; }

TEST(HandOverTest, PiecesComeOnceEachInOrderAcrossAWaitingHandlerWithTheEndAfterThem) {
  Received r;
  HandOver q(
      [&r](const QByteArray& bytes, Ticks stamp) {
        const QString piece =
            QString::fromLatin1(bytes) + QLatin1Char('@') + QString::number(stamp % 100);
        r.got << piece;
        if (r.onPiece) r.onPiece(piece);
      },
      [&r] { r.got << QStringLiteral("gone"); });
  // The first piece's handler waits for events while the device sends on: what it sent
  // before and during the wait comes inside it, in order; the handler's own piece is not
  // handed on twice.
  r.onPiece = [&](const QString& piece) {
    if (piece != QStringLiteral("1A\r@1")) return;
    q.push("3A\r", Stamp(3));
    EXPECT_TRUE(Spin([&] { return r.got.size() == 3; })) << r.got.join('|').toStdString();
  };
  q.push("1A\r", Stamp(1));
  q.push("2A\r", Stamp(2));
  EXPECT_FALSE(q.empty());
  ASSERT_TRUE(Spin([&] { return r.got.size() >= 3 && q.empty(); }));
  // The device's end comes after everything read before it.
  q.push("4A", Stamp(4));
  q.push("\r", Stamp(5));
  q.pushGone();
  ASSERT_TRUE(Spin([&] { return q.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(r.got.join('|').toStdString(), "1A\r@1|2A\r@2|3A\r@3|4A@4|\r@5|gone");
}

TEST(HandOverTest, AClosingHandlerDropsTheRestAndTheNextOpeningsPiecesStillCome) {
  QStringList got;
  HandOver* queue = nullptr;
  HandOver q(
      [&](const QByteArray& bytes, Ticks) {
        got << QString::fromLatin1(bytes);
        if (bytes == "close") queue->clear();  // the port closed by what it read
      },
      [&] { got << QStringLiteral("gone"); });
  queue = &q;
  q.push("close", Stamp(1));
  q.push("dropped", Stamp(2));
  q.pushGone();
  ASSERT_TRUE(Spin([&] { return q.empty(); }));
  q.push("next", Stamp(3));
  ASSERT_TRUE(Spin([&] { return q.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(got.join('|').toStdString(), "close|next");
}

}  // namespace
