// A driver with a picture keeps his name readable on the grid: the picture at the cell's left,
// the name beside it, at the design size and maximised.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTableWidget>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "screen/griddelegate.h"
#include "screen/picturelookup.h"
#include "tests/screen/screentest.h"

namespace {

class Lookup : public PictureLookup {
 public:
  QString driver;
  QString SetFahrerBild(const QString&, int32_t) override { return driver; }
};

class NamePictureTest : public ScreenTest {
 protected:
  void TearDown() override {
    SetPictureLookup(nullptr);
    ScreenTest::TearDown();
  }
  QImage cellImage(int row, int col) {
    QTableWidget* g = main->GridMore();
    const QRect r = g->visualRect(g->model()->index(row, col));
    return g->viewport()->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
  }
};

// The box around the pixels of one colour.
QRect OfColour(const QImage& a, QRgb colour) {
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(NamePictureTest, TheNameStaysReadableBesideThePicture) {
  setUpRace(4);
  gLanes[1].sDriverName = QStringLiteral("Zoe Neu");
  Lookup lookup;
  QImage portrait(300, 400, QImage::Format_RGB32);
  portrait.fill(QColor(255, 128, 0));
  lookup.driver = tempPath("zoe.png");
  ASSERT_TRUE(portrait.save(lookup.driver));
  SetPictureLookup(&lookup);
  window();
  main->Form_Load();
  const int col = gGridColumns.iColName;
  const QSize sizes[] = {main->size(), QSize(1600, 1000)};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(size.width());
    main->resize(size);
    QApplication::processEvents();
    QTableWidget* g = main->GridMore();
    ASSERT_EQ(g->item(1, col)->text(), "Zoe Neu");
    // The name in a colour of its own, to find its letters.
    const QBrush fore = g->item(1, col)->foreground();
    g->item(1, col)->setForeground(QColor(255, 0, 255));
    const QImage shown = cellImage(1, col);
    g->item(1, col)->setForeground(fore);

    const QRect picture = OfColour(shown, qRgb(255, 128, 0));
    ASSERT_FALSE(picture.isEmpty()) << "the picture shows";
    EXPECT_LE(picture.width(), shown.width() / 2) << "the picture leaves room";
    const QRect name = OfColour(shown, qRgb(255, 0, 255));
    ASSERT_FALSE(name.isEmpty()) << "the name shows";
    EXPECT_FALSE(name.intersects(picture)) << "the name beside the picture, not over it";
    // Readable: letters at least as high as those of an 8-point font, and the whole name (not
    // "...") in the cell.
    const QFontMetrics small(QFont(QStringLiteral("Arial"), 8));
    EXPECT_GE(name.height(), small.capHeight());
    EXPECT_GE(name.width(), small.horizontalAdvance(QStringLiteral("Neu")));
  }

  // "Bild maximieren": the picture over the whole cell, the name readable on it.
  main->mnuFahrerBildAnzeigenGridMaximieren()->trigger();
  ASSERT_TRUE(main->mnuFahrerBildAnzeigenGridMaximieren()->isChecked());
  QTableWidget* g = main->GridMore();
  g->item(1, col)->setForeground(QColor(255, 0, 255));
  const QImage shown = cellImage(1, col);
  const QRect picture = OfColour(shown, qRgb(255, 128, 0));
  EXPECT_GT(picture.width(), shown.width() * 3 / 4) << "stretched over the cell";
  const QRect name = OfColour(shown, qRgb(255, 0, 255));
  ASSERT_FALSE(name.isEmpty()) << "the name shows over the picture";
  const QFontMetrics small(QFont(QStringLiteral("Arial"), 8));
  EXPECT_GE(name.height(), small.capHeight());
  EXPECT_GE(name.width(), small.horizontalAdvance(QStringLiteral("Neu")));
}

// The gap panel shows the driver's picture with his gap under it.
TEST_F(NamePictureTest, TheGapStandsUnderThePicture) {
  setUpRace(2, 20);
  gLanes[1].sDriverName = QStringLiteral("Zoe Neu");
  Lookup lookup;
  QImage portrait(300, 400, QImage::Format_RGB32);
  portrait.fill(QColor(255, 128, 0));
  lookup.driver = tempPath("zoe.png");
  ASSERT_TRUE(portrait.save(lookup.driver));
  SetPictureLookup(&lookup);
  window();
  main->Form_Load();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(4.0, 2);
  crossAfter(1.5, 1);
  refresh();
  for (int place : {1, 2}) {
    SCOPED_TRACE(place);
    const int lane = gLanes[1].iPlace == place ? 1 : 2;
    if (lane != 1) continue;
    QTableWidget* g = main->GridGAPMore();
    QTableWidgetItem* it = g->item(place, 1);
    ASSERT_TRUE(it);
    ASSERT_TRUE(it->text().contains(place == 1 ? "Runde" : "sec.")) << it->text().toStdString();
    it->setForeground(QColor(255, 0, 255));
    const QRect r = g->visualRect(g->model()->index(place, 1));
    const QImage shown = g->viewport()->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect picture = OfColour(shown, qRgb(255, 128, 0));
    const QRect gap = OfColour(shown, qRgb(255, 0, 255));
    ASSERT_FALSE(picture.isEmpty()) << "the picture shows";
    ASSERT_FALSE(gap.isEmpty()) << "the gap shows";
    EXPECT_GT(gap.top(), picture.bottom()) << "the gap under the picture";
    const QFontMetrics small(QFont(QStringLiteral("Arial"), 7));
    EXPECT_GE(gap.height(), small.capHeight());
  }
}

TEST(NamePicture, PictureBesideTheTextKeepsItsAspectWithinTheCell) {
  struct Case {
    QRect cell;
    QSize picture;
    int alignment;
    QRect at;
  } cases[] = {
      {QRect(0, 0, 200, 60), QSize(150, 200), 0, QRect(0, 0, 45, 60)},    // as high as the cell
      {QRect(10, 5, 100, 80), QSize(200, 100), 0, QRect(10, 5, 40, 20)},  // two fifths wide
      {QRect(0, 0, 200, 60), QSize(20, 30), 0, QRect(0, 0, 20, 30)},      // never enlarged
      {QRect(0, 0, 200, 60), QSize(20, 30), 1, QRect(0, 15, 20, 30)},     // left centre
      {QRect(0, 0, 200, 60), QSize(20, 30), 2, QRect(0, 30, 20, 30)},     // left bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.width());
    EXPECT_EQ(GridCellDelegate::PictureBeside(c.cell, c.picture, c.alignment), c.at);
  }
  // Above a text: centred, in the upper half.
  EXPECT_EQ(GridCellDelegate::PictureAbove(QRect(0, 0, 100, 80), QSize(300, 400)),
            QRect(35, 0, 30, 40));
  EXPECT_EQ(GridCellDelegate::PictureAbove(QRect(0, 0, 100, 80), QSize(400, 100)),
            QRect(0, 0, 100, 25));
}

}  // namespace
