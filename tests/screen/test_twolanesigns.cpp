// The two-lane screen draws no sign as a box: every text it shows is in its font, and the pit
// frame's petrol pump is a picture of our own.
#include <QFontMetrics>
#include <QLabel>

#include "core/settings.h"
#include "screen/pictures.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class TwoLaneSignsTest : public ScreenTest {};

TEST_F(TwoLaneSignsTest, EveryTextIsInItsFontAndThePumpIsDrawn) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  TwoLaneScreen* t = main->twoLane();
  for (QLabel* l : t->findChildren<QLabel*>()) {
    const QFontMetrics fm(l->font());
    for (const char32_t c : l->text().toUcs4()) {
      if (c == U'\r' || c == U'\n' || c == U' ') continue;
      EXPECT_TRUE(fm.inFontUcs4(c))
          << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\" in "
          << l->font().family().toStdString();
    }
  }
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(t->picTank[i]);
    EXPECT_FALSE(t->picTank[i]->pixmap().isNull()) << "lane " << i << ": the pump is drawn";
  }
  const QPixmap pump = pictures::FuelPumpPicture(24);
  ASSERT_EQ(pump.height(), 24);
  const QImage img = pump.toImage();
  int drawn = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) drawn += qAlpha(img.pixel(x, y)) > 128;
  EXPECT_GT(drawn, img.width() * img.height() / 5) << "a pump, not an empty picture";
}

}  // namespace
