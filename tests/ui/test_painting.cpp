/*
 * Paints gradients into images and a window and rounds a window's corners, then reads back single
 * pixels or the mask. Pixel converts what it reads into the plain colour numbers that FillGradient
 * takes, so both can be compared directly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "core/helpers.h"
#include "testsupport.h"
#include "ui/painting.h"

namespace {
constexpr uint32_t kRed = 255;
constexpr uint32_t kGreen = 65280;

// Red is in the lowest byte, then green, then blue: Rgb(0, 255, 0) = 255 * 256 = 65280, which is
// kGreen.
uint32_t Rgb(int r, int g, int b) { return r + 256u * g + 65536u * b; }
uint32_t Pixel(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return Rgb(c.red(), c.green(), c.blue());
}
}  // namespace

class PaintingTest : public TalmekoTest {};

TEST_F(PaintingTest, FillGradientPutsColourBAtTheBottomOrRightAndColourAAtTheTopOrLeft) {
  // 256 bands on a 32-bit target: with 512 pixels every band is 2 pixels, and band 0 has none,
  // so the first painted band already carries one step.
  QImage vertical(8, 512, QImage::Format_RGB32);
  FillGradient(vertical, kGreen, kRed, 1);
  EXPECT_EQ(Pixel(vertical, 4, 0), kGreen);
  EXPECT_EQ(Pixel(vertical, 4, 511), Rgb(254, 1, 0));
  // Neighbouring rows may be equal because a band covers two of them; green just must not rise
  // again on the way down.
  for (int y = 1; y < 512; ++y)
    ASSERT_LE(GetGreen(Pixel(vertical, 0, y)), GetGreen(Pixel(vertical, 0, y - 1))) << y;

  QImage horizontal(512, 8, QImage::Format_RGB32);
  FillGradient(horizontal, kGreen, kRed, 0);
  EXPECT_EQ(Pixel(horizontal, 0, 4), kGreen);
  EXPECT_EQ(Pixel(horizontal, 511, 4), Rgb(254, 1, 0));
  // In the sideways direction a column has one colour from top to bottom.
  EXPECT_EQ(Pixel(horizontal, 511, 0), Pixel(horizontal, 511, 7));

  QWidget window;
  window.resize(60, 100);
  FillGradient(&window, kGreen, kRed, 1);
  const QImage shown = window.grab().toImage();
  EXPECT_EQ(Pixel(shown, 30, 0), kGreen);
  // With 100 rows for 256 bands the last row's exact shade depends on rounding, so only a near-red
  // is asked for.
  EXPECT_GT(GetRed(Pixel(shown, 30, 99)), 240);
  EXPECT_LT(GetGreen(Pixel(shown, 30, 99)), 15);
}

TEST_F(PaintingTest, RoundFormCornersCutsTheCornersOnly) {
  QWidget window;
  window.resize(200, 100);
  RoundFormCorners(&window, 40);
  const QRegion mask = window.mask();
  // (3, 3) is a little way in, so cutting off just the outermost pixel would not be enough.
  for (QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99), QPoint(3, 3)})
    EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
  // The points one pixel from the middle of each side show that the straight edges are left whole.
  for (QPoint inside :
       {QPoint(100, 50), QPoint(100, 1), QPoint(1, 50), QPoint(198, 50), QPoint(100, 98)})
    EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
}
