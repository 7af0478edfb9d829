/*
 * Works out the race screen's geometry and key actions and paints its small pictures, keeping
 * nothing between calls. Unusable input gives an empty rectangle, optional or pixmap, which the
 * caller has to expect. The lamp, place and pump pictures are painted into a new pixmap at each
 * call, so a window that redraws often does better to remember which number it shows.
 */
#include "screen/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "race/buttons.h"

namespace pictures {

// With A > B the target is relatively wider than the picture, so the height fills and the width
// follows from it; otherwise the width fills. A 200 x 100 picture in a 400 x 100 target has A = 4
// and B = 2 and lands at (100, 0) as 200 x 100.
QRectF FitPicture(float Wt, float Ht, float Ws, float Hs) {
  // Covers the divisions by Ht, Hs and B; the negated tests turn NaN away too.
  if (!(Ht > 0) || !(Hs > 0) || !(Ws > 0)) return {};
  const float A = Wt / Ht;
  const float B = Ws / Hs;
  float w, h;
  if (A > B) {
    h = Ht;
    w = Ht * B;
  } else {
    w = Wt;
    h = Wt / B;
  }
  return QRectF((Wt - w) / 2, (Ht - h) / 2, w, h);
}

std::optional<QRect> PlaceBox(const QRect& cell, bool minimised, bool laneInactive) {
  if (minimised || laneInactive) return std::nullopt;
  return QRect(cell.left(), cell.top(), cell.width() - 10, cell.height() - 100);
}

// Shift must be 0, so F3 with a modifier is not STOPP and, with iSimulation 1, is passed on like
// other keys.
StartLightKey StartLightKeyAction(int16_t KeyCode, int16_t Shift, int16_t iSimulation) {
  StartLightKey k;
  k.stop = KeyCode == vk::kF1 + 2 && Shift == 0;
  k.passOn = iSimulation == 1 && !k.stop;
  return k;
}

// Three results: an empty optional is a key to ignore, while false is a real request to switch
// off.
std::optional<bool> BlackScreenKeyAction(int16_t KeyCode, int16_t Shift) {
  if (KeyCode != vk::kLetterA + ('N' - 'A')) return std::nullopt;
  if (Shift == vk::kCtrl) return true;
  if (Shift == vk::kShift) return false;
  return std::nullopt;
}

// The result is true for each input. 0x800000 splits into 0, 0, 128, and -1 into -1, 0, 0, since
// -1 / 256 is already 0.
bool SplitRGB(int32_t lColor, int16_t& iRed, int16_t& iGreen, int16_t& iBlue) {
  // C++ division truncates toward zero and % keeps the dividend's sign, as the original's did.
  iRed = static_cast<int16_t>(lColor % 256);
  iGreen = static_cast<int16_t>((lColor / 256) % 256);
  iBlue = static_cast<int16_t>((lColor / 65536) % 256);
  return true;
}

QString GetRGBText(int32_t lColor) {
  int16_t r = 0, g = 0, b = 0;
  SplitRGB(lColor, r, g, b);
  return QStringLiteral("%1, %2, %3").arg(r).arg(g).arg(b);
}

namespace {
void Lamp(QPainter& p, const QRectF& r, const QColor& colour, bool lit) {
  QRadialGradient g(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() * 0.7);
  const QColor c = lit ? colour : colour.darker(420);
  g.setColorAt(0, lit ? c.lighter(170) : c.lighter(130));
  g.setColorAt(1, c);
  p.setBrush(g);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawEllipse(r);
}

// The painter ends on return, so the caller can open its own; a pixmap takes one at a time.
QPixmap Housing(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(35, 35, 35));
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 6, 6);
  return pm;
}
}  // namespace

QPixmap LampPicture(int16_t n) {
  if (n == 1 || n == 2) {
    QPixmap pm = Housing(46, 186);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[4] = {QColor(0, 200, 0), QColor(240, 200, 0), QColor(230, 0, 0),
                               QColor(230, 0, 0)};
    // The tops lie at 6, 50.5, 95 and 139.5. Picture 2 lights the lower two lamps, the red ones.
    for (int i = 0; i < 4; ++i)
      Lamp(p, QRectF(5, 6 + i * 44.5, 36, 36), colours[i], n == 2 && i >= 2);
    return pm;
  }
  if (n == 3 || n == 4) {
    QPixmap pm = Housing(47, n == 3 ? 95 : 94);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Lamp(p, QRectF(6, 6, 35, 35), QColor(230, 0, 0), n == 3);
    Lamp(p, QRectF(6, 51, 35, 35), QColor(0, 200, 0), n == 4);
    return pm;
  }
  return {};
}

QPixmap PlacePicture(int16_t n) {
  // Stays 0 for the dash pictures 4 and 7 and for unknown numbers, which are turned away below.
  // Picture 10 gives 10 - 7 = 3, the bronze place.
  int place = 0;
  if (n == 5) place = 1;
  if (n == 6) place = 2;
  if (n >= 8 && n <= 15) place = n - 7;
  if (n != 4 && n != 7 && place == 0) return {};
  QPixmap pm(41, 98);
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (place == 0) {
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("-"));
    return pm;
  }
  // Gold, silver and bronze for the podium, blue for the others.
  const QColor fill = place == 1   ? QColor(230, 180, 20)
                      : place == 2 ? QColor(190, 190, 200)
                      : place == 3 ? QColor(190, 120, 60)
                                   : QColor(40, 90, 200);
  QLinearGradient g(0, 0, 0, pm.height());
  g.setColorAt(0, fill.lighter(140));
  g.setColorAt(1, fill.darker(130));
  p.setBrush(g);
  p.setPen(QPen(fill.darker(180), 2));
  p.drawRoundedRect(QRectF(2, 2, pm.width() - 4, pm.height() - 4), 6, 6);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setPixelSize(30);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(pm.rect(), Qt::AlignCenter, QString::number(place));
  return pm;
}

QPixmap FuelPumpPicture(int height) {
  const int h = std::max(12, height);
  const double u = h / 24.0;  // drawn on a grid of 24 units
  // Rounded up so that a part pixel at the right is kept: height 25 gives 20.83, so 21 wide.
  QPixmap pm(static_cast<int>(std::ceil(20 * u)), h);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body(40, 40, 40);
  // The pump's body with its window, the foot, the hose and the nozzle.
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(2 * u, 2 * u, 11 * u, 19 * u), 1.5 * u, 1.5 * u);
  p.drawRect(QRectF(1 * u, 20 * u, 13 * u, 3 * u));
  p.setBrush(QColor(230, 230, 230));
  p.drawRect(QRectF(4 * u, 4 * u, 7 * u, 5 * u));
  QPen hose(body, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(hose);
  p.setBrush(Qt::NoBrush);
  QPainterPath path(QPointF(13 * u, 12 * u));
  path.lineTo(16 * u, 12 * u);
  path.lineTo(16 * u, 18 * u);
  path.quadTo(17 * u, 20 * u, 18 * u, 18 * u);
  path.lineTo(18 * u, 8 * u);
  path.lineTo(15.5 * u, 5 * u);
  p.drawPath(path);
  return pm;
}

}  // namespace pictures
