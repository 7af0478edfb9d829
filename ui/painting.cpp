/*
 * Paints two-colour gradients as a row of solid bands, cuts window corners with a mask and draws
 * button captions over several lines. The painter, image and pixmap forms of the gradient meet in
 * one call that takes the depth from the paint device; the widget form draws into an image and
 * makes it the background brush. The first gradient fixes the band count for the later ones,
 * whatever their depth, until it is reset.
 */
#include "ui/painting.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidget>
#include <algorithm>

#include "core/basic.h"
#include "core/helpers.h"

namespace {
// Colour depth and band count of the gradient, fixed by its first call.
int16_t gColorDepth = 0;
int16_t gGradientBands = 0;

QColor ToQColor(double r, double g, double b) {
  // Rounded steps can run past 255: from 255 to 255 in 64 bands the step is 1 hundredth, and 255 +
  // 63 * 0.01 = 255.63 rounds to 256.
  auto part = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
  return QColor(part(r), part(g), part(b));
}

void PaintGradient(QPainter& p, int w, int h, int depth, uint32_t colorA, uint32_t colorB,
                   int direction) {
  if (gGradientBands == 0) {
    gColorDepth = static_cast<int16_t>(depth);
    switch (depth) {
      case 15: gGradientBands = 32; break;
      case 16:
      case 24:
      case 32: gGradientBands = 256; break;
      default: gGradientBands = 64; break;
    }
  }
  const int bands = gGradientBands;
  const int a[3] = {GetRed(colorA), GetGreen(colorA), GetBlue(colorA)};
  const int b[3] = {GetRed(colorB), GetGreen(colorB), GetBlue(colorB)};
  int step[3];
  int value[3];
  for (int k = 0; k < 3; ++k) {
    // Colours are counted in hundredths, so that whole-number steps keep a fraction. From 0 to 255
    // in 256 bands the + 1 gives 256 / 256 * 100 = 100, and 255 steps end exactly at 255.
    step[k] = static_cast<int>(basic::Int((a[k] - b[k] + 1) / static_cast<double>(bands) * 100.0));
    value[k] = b[k] * 100;
  }
  // Band sizes are hundredths of a pixel: a height of 100 in 64 bands gives 156, so the edges lie
  // 1.56 pixels apart before rounding.
  const double bandH = basic::Int(h / static_cast<double>(bands) * 100.0);
  const double bandW = basic::Int(w / static_cast<double>(bands) * 100.0);
  int left = 0, top = 0, right = w, bottom = h;
  for (int i = 0; i < bands; ++i) {
    const QColor col =
        ToQColor(basic::RoundHalfEven(value[0] / 100.0), basic::RoundHalfEven(value[1] / 100.0),
                 basic::RoundHalfEven(value[2] / 100.0));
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
  const QColor last = ToQColor(basic::Int(value[0] / 100.0), basic::Int(value[1] / 100.0),
                               basic::Int(value[2] / 100.0));
  // Covers what the bands leave over: at height 100 in 64 bands the last edge is 100 - 98 = 2, so
  // rows 0 and 1 are still bare.
  if (direction == 1)
    p.fillRect(QRect(0, 0, w, bottom), last);
  else
    p.fillRect(QRect(0, 0, right, h), last);
}
}  // namespace

void ResetGradientBands() {
  gColorDepth = 0;
  gGradientBands = 0;
}

void FillGradient(QPainter& painter, int iWidth, int iHeight, uint32_t lColorA, uint32_t lColorB,
                  int iDirection) {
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
    // The painter must end before the image is converted, hence the inner block.
    QPainter p(&picture);
    PaintGradient(p, picture.width(), picture.height(), frmTarget->depth(), lColorA, lColorB,
                  iDirection);
  }
  QPalette pal = frmTarget->palette();
  // The picture has the widget's present size; after a resize the brush repeats or is cut off
  // until this is called again.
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
  // The mask keeps this size too, so it must be set again after a resize.
  frm->setMask(QRegion(path.toFillPolygon().toPolygon()));
  frm->update();
}

void PaintWrappedButton(QPushButton* button, QStyleOptionButton opt) {
  QStylePainter p(button);
  const QString caption = opt.text;
  // The style first draws the button without a caption; opt is a copy, so the button keeps its
  // text.
  opt.text.clear();
  p.drawControl(QStyle::CE_PushButton, opt);
  const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
  button->style()->drawItemText(&p, room, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                button->palette(), button->isEnabled(), caption,
                                QPalette::ButtonText);
}
