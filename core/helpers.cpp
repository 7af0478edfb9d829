#include "core/helpers.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <algorithm>

#include "core/basic.h"
#include "core/random.h"

namespace {
// Colour depth and band count of the gradient, fixed by its first call.
int16_t gColorDepth = 0;
int16_t gGradientBands = 0;

uint32_t Rgb(double r, double g, double b) {
  auto part = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
  return part(r) + 256u * part(g) + 65536u * part(b);
}

QColor ToQColor(uint32_t c) { return QColor(GetRed(c), GetGreen(c), GetBlue(c)); }

// Capitals letter by letter, so that a sharp s stays one character as it does in the
// 8-bit code page.
QString Caps(const QString& s) {
  QString r = s;
  for (QChar& c : r) c = c.toUpper();
  return r;
}

void PaintGradient(QPainter& p, int w, int h, int depth, uint32_t colorA, uint32_t colorB, int direction) {
  if (gGradientBands == 0) {
    gColorDepth = static_cast<int16_t>(depth);
    switch (depth) {
      case 15: gGradientBands = 32; break;
      case 16: case 24: case 32: gGradientBands = 256; break;
      default: gGradientBands = 64; break;
    }
  }
  const int bands = gGradientBands;
  const int a[3] = {GetRed(colorA), GetGreen(colorA), GetBlue(colorA)};
  const int b[3] = {GetRed(colorB), GetGreen(colorB), GetBlue(colorB)};
  int step[3];
  int value[3];
  for (int k = 0; k < 3; ++k) {
    step[k] = static_cast<int>(basic::Int((a[k] - b[k] + 1) / static_cast<double>(bands) * 100.0));
    value[k] = b[k] * 100;
  }
  const double bandH = basic::Int(h / static_cast<double>(bands) * 100.0);
  const double bandW = basic::Int(w / static_cast<double>(bands) * 100.0);
  int left = 0, top = 0, right = w, bottom = h;
  for (int i = 0; i < bands; ++i) {
    const QColor col = ToQColor(Rgb(basic::RoundHalfEven(value[0] / 100.0), basic::RoundHalfEven(value[1] / 100.0),
                                    basic::RoundHalfEven(value[2] / 100.0)));
    if (direction == 1) {
      top = h - static_cast<int>(basic::RoundHalfEven(i * bandH / 100.0));
      p.fillRect(QRect(left, top, right - left, bottom - top), col);
      bottom = top;
    } else {
      left = w - static_cast<int>(basic::RoundHalfEven(i * bandW / 100.0));
      p.fillRect(QRect(left, top, right - left, bottom - top), col);
      right = left;
    }
    if (i < bands - 1)
      for (int k = 0; k < 3; ++k) value[k] += step[k];
  }
  const QColor last = ToQColor(Rgb(basic::Int(value[0] / 100.0), basic::Int(value[1] / 100.0),
                                   basic::Int(value[2] / 100.0)));
  if (direction == 1) p.fillRect(QRect(0, 0, w, bottom), last);
  else p.fillRect(QRect(0, 0, right, h), last);
}
}  // namespace

double Min(const std::vector<double>& aValues, long lCount) {
  if (aValues.size() < 2) return 0;
  double v = aValues[1];
  const long end = std::min<long>(lCount, static_cast<long>(aValues.size()) - 1);
  for (long i = 2; i <= end; ++i)
    if (aValues[i] < v) v = aValues[i];
  return v;
}

double Max(const std::vector<double>& aValues, long lCount) {
  if (aValues.size() < 2) return 0;
  double v = aValues[1];
  const long end = std::min<long>(lCount, static_cast<long>(aValues.size()) - 1);
  for (long i = 2; i <= end; ++i)
    if (aValues[i] > v) v = aValues[i];
  return v;
}

void ShellSort(std::vector<double>& aValues, long lCount) {
  const long n = std::min<long>(lCount, static_cast<long>(aValues.size()) - 1);
  for (long gap = n / 2; gap > 0; gap /= 2) {
    bool exchanged;
    do {
      exchanged = false;
      for (long i = 1; i <= n - gap; ++i) {
        if (aValues[i] > aValues[i + gap]) {
          std::swap(aValues[i], aValues[i + gap]);
          exchanged = true;
        }
      }
    } while (exchanged);
  }
}

void QuickSortStrings(QStringList& aValues) { QuickSortStrings(aValues, 0, aValues.size() - 1); }

void QuickSortStrings(QStringList& aValues, qsizetype lFirst, qsizetype lLast) {
  qsizetype first = std::max<qsizetype>(lFirst, 0);
  qsizetype last = std::min<qsizetype>(lLast, aValues.size() - 1);
  // The smaller side is sorted by recursion, the larger one by the loop, so the stack stays
  // shallow even for a list of equal names.
  while (last > first) {
    if (last - first == 1) {
      if (Caps(aValues[first]) > Caps(aValues[last])) aValues.swapItemsAt(first, last);
      return;
    }
    const qsizetype p = first + static_cast<qsizetype>(basic::RoundHalfEven(Rnd() * (last - first)));
    aValues.swapItemsAt(p, last);
    const QString pivot = Caps(aValues[last]);
    qsizetype i = first;
    qsizetype j = last;
    do {
      while (i < last && Caps(aValues[i]) <= pivot) ++i;
      while (i < j && Caps(aValues[j]) >= pivot) --j;
      if (i < j) aValues.swapItemsAt(i, j);
    } while (i < j);
    aValues.swapItemsAt(i, last);
    if (i - first < last - i) {
      QuickSortStrings(aValues, first, i - 1);
      first = i + 1;
    } else {
      QuickSortStrings(aValues, i + 1, last);
      last = i - 1;
    }
  }
}

long RandomNumber(double vLower, double vUpper) {
  Randomize();
  return static_cast<long>(basic::Int((vUpper - vLower + 1) * Rnd() + vLower));
}

// Whole-number division truncates towards zero, as the colour's signed 32-bit value divides.
int16_t GetRed(uint32_t lColor) { return static_cast<int16_t>(static_cast<int32_t>(lColor) & 255); }
int16_t GetGreen(uint32_t lColor) { return static_cast<int16_t>((static_cast<int32_t>(lColor) / 256) & 255); }
int16_t GetBlue(uint32_t lColor) { return static_cast<int16_t>((static_cast<int32_t>(lColor) / 65536) & 255); }

uint32_t BlendColor(uint8_t bPercent, uint32_t lColorFull, uint32_t lColorEmpty) {
  const long c = static_cast<long>(basic::RoundHalfEven(bPercent / 100.0 * 256.0));
  const int full[3] = {GetRed(lColorFull), GetGreen(lColorFull), GetBlue(lColorFull)};
  const int empty[3] = {GetRed(lColorEmpty), GetGreen(lColorEmpty), GetBlue(lColorEmpty)};
  int16_t step[3];
  int16_t value[3];
  for (int k = 0; k < 3; ++k) {
    step[k] = static_cast<int16_t>(basic::Int((full[k] - empty[k] + 1) / 256.0 * 100.0));
    value[k] = static_cast<int16_t>(empty[k] * 100);
  }
  for (long i = 0; i <= 256; ++i) {
    if (i < 255)
      for (int k = 0; k < 3; ++k) value[k] = static_cast<int16_t>(value[k] + step[k]);
    if (i == c)
      return Rgb(basic::Int(value[0] / 100.0), basic::Int(value[1] / 100.0), basic::Int(value[2] / 100.0));
  }
  return 0;
}

void FillGradient(QPainter& painter, int iWidth, int iHeight, uint32_t lColorA, uint32_t lColorB, int iDirection) {
  if (!painter.isActive() || iWidth <= 0 || iHeight <= 0) return;
  PaintGradient(painter, iWidth, iHeight, painter.device()->depth(), lColorA, lColorB, iDirection);
}

void FillGradient(QImage& frmTarget, uint32_t lColorA, uint32_t lColorB, int iDirection) {
  if (frmTarget.isNull()) return;
  QPainter p(&frmTarget);
  FillGradient(p, frmTarget.width(), frmTarget.height(), lColorA, lColorB, iDirection);
}

void FillGradient(QPixmap& frmTarget, uint32_t lColorA, uint32_t lColorB, int iDirection) {
  if (frmTarget.isNull()) return;
  QPainter p(&frmTarget);
  FillGradient(p, frmTarget.width(), frmTarget.height(), lColorA, lColorB, iDirection);
}

void FillGradient(QWidget* frmTarget, uint32_t lColorA, uint32_t lColorB, int iDirection) {
  if (!frmTarget || frmTarget->width() <= 0 || frmTarget->height() <= 0) return;
  // A widget paints only in its paint event, so the picture becomes its background.
  QImage picture(frmTarget->size(), QImage::Format_RGB32);
  {
    QPainter p(&picture);
    PaintGradient(p, picture.width(), picture.height(), frmTarget->depth(), lColorA, lColorB, iDirection);
  }
  QPalette pal = frmTarget->palette();
  pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(picture)));
  frmTarget->setPalette(pal);
  frmTarget->setAutoFillBackground(true);
  frmTarget->update();
}

void RoundFormCorners(QWidget* frm, int iRadius) {
  if (!frm || frm->width() <= 0 || frm->height() <= 0) return;
  const double r = std::max(iRadius, 0) / 2.0;  // the corner ellipse is iRadius wide and high
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, frm->width(), frm->height()), r, r);
  frm->setMask(QRegion(path.toFillPolygon().toPolygon()));
  frm->update();
}
