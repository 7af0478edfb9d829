#pragma once
// Fixture for control-unit tests: the race engine with recording fakes, eight cars with
// drivers and sounds, the link reset, and the laps the link hands to the engine.
#include <QString>
#include <vector>

#include "tests/race/racetest.h"

class CuTest : public RaceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every character to the receiver, in order.
  void feed(const QString& chars);
  // A frame with its closing "$".
  void frame(const QString& text) { feed(text + QLatin1Char('$')); }
  // The frames as the unit writes them (also for the simulated units of the tests).
 public:
  // The text with its check character added, as the unit sends it.
  static QString checked(const QString& text);
  // A 16-character status frame: fuel characters of cars 1..6, start-light state, fuel mode
  // ("5": fuel on with the pit-lane adapter), and `serial` in the characters nobody reads.
  static QString status(const QString& fuel, QChar light, QChar mode = QLatin1Char('5'),
                        int serial = 0);
  // A lap frame of car `car` (a character) with the timer text and the crossing character.
  static QString lap(QChar car, const QString& timer = QStringLiteral("00000000"),
                     QChar crossed = QLatin1Char('1'));
  // The eight timer characters of the unit's clock at `ms`.
  static QString stamp(int64_t ms);
  static QString lapAt(QChar car, int64_t ms, QChar crossed = QLatin1Char('1')) {
    return lap(car, stamp(ms), crossed);
  }

 protected:
  QStringList played() const { return sound->played; }

  std::vector<int> laps;  // cars handed to CarEvent, in order
};

namespace cusound {
inline const QString kStartLamp = QStringLiteral("lampe.wav");
inline const QString kFalseStart = QStringLiteral("fruehstart.wav");
inline const QString kRefuel = QStringLiteral("tanken.wav");
inline const QString kStart = QStringLiteral("start.wav");
}  // namespace cusound
