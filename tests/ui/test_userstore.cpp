/*
 * Checks the store of user settings and what is built on it: batches, window placement, column
 * widths and grid layouts. The fixture points QSettings at a temporary folder, and most round
 * trips save from one widget and load into a second with the same object name, because that name
 * is part of the key. Window and column sizes are stored as text in twips, 15 to the pixel.
 * PlaceOnScreens is tested without the fixture, since it only calculates with rectangles.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>

#include "core/userstore.h"
#include "testsupport.h"
#include "ui/userstore.h"

// Every test keeps its store in its own temporary folder, never in the user's real settings.
class UserStoreTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    storeFolder = tempPath("store");
    // The path applies to the whole process and only to QSettings objects made after the call, so
    // it has to be set before a test opens the store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, storeFolder);
  }
  void TearDown() override {
    // QSettings cannot tell which path was set before, so the usual location is named outright.
    // Without this, later tests would go on using this test's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    TalmekoTest::TearDown();
  }
  QString get(const QString& app, const QString& section, const QString& key) {
    // The default is a text that no test stores, so a missing key can be told from one that holds
    // an empty value.
    return GetUserSetting(app, section, key, "<fehlt>");
  }
  QString storeFolder;
};

TEST_F(UserStoreTest, TheStoreLivesInTheTestFolder) {
  SaveUserSetting("Talmeko", "frmMain", "Height", "1");
  EXPECT_TRUE(OpenUserStore("Talmeko")->fileName().startsWith(storeFolder));
  EXPECT_TRUE(OpenUserStore("talmeko")->fileName().startsWith(storeFolder));
  EXPECT_EQ(get("Talmeko", "frmMain", "Height"), "1");
  EXPECT_EQ(get("talmeko", "frmMain", "Height"), "<fehlt>");  // the two names keep apart
}

// A batch shares one open store: what it writes is seen at once by every other way into the
// store, what others write is seen by it, and it is on disk when the batch ends.
TEST_F(UserStoreTest, ABatchSharesTheStoreAndLeavesItOnDisk) {
  // Written before the batch begins and read inside it below: the shared store must also know what
  // was there already.
  SaveUserSetting("talmeko", "frmMainGridMore", "0", "1500");
  {
    const UserStoreBatch batch;
    SaveUserSetting("talmeko", "frmMainGridMore", "1", "2500");
    EXPECT_EQ(OpenUserStore("talmeko")->value("frmMainGridMore/1").toString(), "2500");
    // Goes round SaveUserSetting on purpose; the batch must see a value written straight into the
    // store.
    OpenUserStore("talmeko")->setValue("frmMainGridMore/2", "3500");
    EXPECT_EQ(get("talmeko", "frmMainGridMore", "2"), "3500");
    EXPECT_EQ(get("talmeko", "frmMainGridMore", "0"), "1500");
    {
      const UserStoreBatch inner;  // nested: the same store
      SaveUserSetting("talmeko", "frmMainGridMore", "3", "4500");
    }
    // The end of the inner batch must not close the store that the outer one still uses.
    EXPECT_EQ(get("talmeko", "frmMainGridMore", "3"), "4500");
  }
  // Reads the file itself, since asking QSettings could be answered from memory without anything
  // being on disk.
  QFile file(OpenUserStore("talmeko")->fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  for (const char* value : {"1500", "2500", "3500", "4500"}) EXPECT_TRUE(text.contains(value));
  // The next batch opens the store where it is now.
  const QString other = tempPath("other");
  // A store kept open beyond its batch would still point to the old folder and find 2500 under key
  // 1.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, other);
  {
    const UserStoreBatch batch;
    EXPECT_EQ(get("talmeko", "frmMainGridMore", "1"), "<fehlt>");
    SaveUserSetting("talmeko", "frmMainGridMore", "1", "9");
  }
  EXPECT_TRUE(OpenUserStore("talmeko")->fileName().startsWith(other));
  EXPECT_EQ(get("talmeko", "frmMainGridMore", "1"), "9");
}

TEST_F(UserStoreTest, AWindowNeverSavedKeepsItsDesignedPlace) {
  QWidget w;
  w.setObjectName("frmTimeChart");
  w.resize(300, 200);
  w.move(40, 50);
  LoadFormPosition(&w);
  EXPECT_EQ(w.size(), QSize(300, 200));
  EXPECT_EQ(w.pos(), QPoint(40, 50));
}

TEST_F(UserStoreTest, PlacementIsStoredInTwipsAndComesBack) {
  QWidget w;
  w.setObjectName("frmMain");
  w.resize(800, 573);
  w.move(30, 20);
  SaveFormPosition(&w);
  EXPECT_EQ(get("Talmeko", "frmMain", "WindowState"), "0");
  // At 15 twips to the pixel: 573 * 15 = 8595, 800 * 15 = 12000, 20 * 15 = 300 and 30 * 15 = 450.
  EXPECT_EQ(get("Talmeko", "frmMain", "Height"), "8595");
  EXPECT_EQ(get("Talmeko", "frmMain", "Width"), "12000");
  EXPECT_EQ(get("Talmeko", "frmMain", "Top"), "300");
  EXPECT_EQ(get("Talmeko", "frmMain", "Left"), "450");

  QWidget again;
  again.setObjectName("frmMain");
  // Starts from another size, so the match below can only come from the store.
  again.resize(100, 100);
  LoadFormPosition(&again);
  EXPECT_EQ(again.size(), QSize(800, 573));
  EXPECT_EQ(again.pos(), QPoint(30, 20));
}

TEST_F(UserStoreTest, MaximisedIsStoredButOnlyTheBoundsAreRestored) {
  QWidget w;
  w.setObjectName("frmMain");
  w.resize(400, 300);
  w.setWindowState(Qt::WindowMaximized);
  SaveFormPosition(&w);
  EXPECT_EQ(get("Talmeko", "frmMain", "WindowState"), "2");
  QWidget again;
  again.setObjectName("frmMain");
  LoadFormPosition(&again);
  // The stored state of 2 is not applied on loading; the window comes back normal with the saved
  // size.
  EXPECT_EQ(again.windowState(), Qt::WindowNoState);
  EXPECT_EQ(again.size(), w.size());
}

TEST_F(UserStoreTest, StoredValuesThatAreNoNumberLeaveTheWindowAsItIs) {
  SaveUserSetting("Talmeko", "frmMain", "Width", "breit");
  SaveUserSetting("Talmeko", "frmMain", "Height", "4500,4");  // the system's decimal comma
  SaveUserSetting("Talmeko", "frmMain", "Left", "");
  QWidget w;
  w.setObjectName("frmMain");
  w.resize(320, 240);
  w.move(7, 9);
  LoadFormPosition(&w);
  // Each value is judged on its own. The width is no number and stays 320, while "4500,4" is read
  // as about 4500 twips, 4500 / 15 = 300 pixels.
  EXPECT_EQ(w.size(), QSize(320, 300));
  EXPECT_EQ(w.pos(), QPoint(7, 9));
}

TEST_F(UserStoreTest, ColumnWidthsSkipDefaultColumnsAndKeepHiddenOnesHidden) {
  QTableWidget grid(2, 4);
  grid.setObjectName("GridMore");
  SetColumnWidthTwips(&grid, 0, 1500);
  // column 1 never sized
  SetColumnWidthTwips(&grid, 2, 0);
  SetColumnWidthTwips(&grid, 3, 3000);
  EXPECT_EQ(ColumnWidthTwips(&grid, 1), -1);
  SaveColumnWidths(&grid, "frmMain");
  EXPECT_EQ(get("talmeko", "frmMainGridMore", "0"), "1500");
  EXPECT_EQ(get("talmeko", "frmMainGridMore", "1"), "<fehlt>");
  EXPECT_EQ(get("talmeko", "frmMainGridMore", "2"), "0");
  EXPECT_EQ(get("talmeko", "frmMainGridMore", "3"), "3000");

  // A grid with more columns than keys: the rest come back 1000 twips wide.
  QTableWidget more(2, 5);
  more.setObjectName("GridMore");
  LoadColumnWidths(&more, "frmMain");
  EXPECT_EQ(ColumnWidthTwips(&more, 0), 1500);
  // 1000 / 15 is 66.7, rounded to 67 whole pixels, and 67 * 15 = 1005.
  EXPECT_EQ(ColumnWidthTwips(&more, 1), 1005);  // 1000 twips on the pixel grid
  EXPECT_TRUE(more.isColumnHidden(2));
  EXPECT_EQ(ColumnWidthTwips(&more, 2), 0);
  EXPECT_EQ(ColumnWidthTwips(&more, 3), 3000);
  EXPECT_EQ(ColumnWidthTwips(&more, 4), 1005);

  // Other window, other section; text that is no number counts as missing.
  SaveUserSetting("talmeko", "frmTOPGrid1", "0", "x");
  SaveUserSetting("talmeko", "frmTOPGrid1", "1", "2250,5");
  QTableWidget top(1, 2);
  top.setObjectName("Grid1");
  LoadColumnWidths(&top, "frmTOP");
  EXPECT_EQ(top.columnWidth(0), 67);
  // "2250,5" is a number with a decimal comma: 2250.5 / 15 is 150 whole pixels. The "x" above
  // falls back to 1000 twips, 67 pixels.
  EXPECT_EQ(top.columnWidth(1), 150);
}

TEST_F(UserStoreTest, AGridLayoutComesBackAsSaved) {
  QStandardItemModel model(3, 4);
  QTableView view;
  view.setObjectName("grdFahrer");
  view.setModel(&model);
  view.horizontalHeader()->resizeSection(1, 222);
  view.horizontalHeader()->hideSection(3);
  SaveGridLayout(&view);

  QTableView fresh;
  fresh.setObjectName("grdFahrer");
  // Both views share the model, but each has a header of its own, so nothing is carried over
  // except through the store.
  fresh.setModel(&model);
  LoadGridLayout(&fresh);
  EXPECT_EQ(fresh.horizontalHeader()->sectionSize(1), 222);
  EXPECT_TRUE(fresh.horizontalHeader()->isSectionHidden(3));

  QTableView other;
  other.setObjectName("grdAutos");
  other.setModel(&model);
  const int before = other.horizontalHeader()->sectionSize(1);
  LoadGridLayout(&other);
  // Nothing was saved under this grid's name, so loading must leave its columns alone.
  EXPECT_EQ(other.horizontalHeader()->sectionSize(1), before);
}

// A grid kept from more participants or lanes than it has now: the columns that still exist
// keep their widths, hiding and order; no column is added; a shorter layout gives what it has.
TEST_F(UserStoreTest, AGridLayoutRestoresOnlyTheColumnsTheGridHasNow) {
  struct Case {
    const char* what;
    int saved;
    int now;
  };
  const Case cases[] = {
      {"the same columns", 6, 6},
      {"fewer columns now", 6, 3},
      {"more columns now", 3, 6},
      {"no columns now", 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStandardItemModel before(2, c.saved);
    QTableView old;
    old.setObjectName("grdRennen");
    old.setModel(&before);
    QHeaderView* oh = old.horizontalHeader();
    // Every column gets a width of its own, 40, 50, 60 and so on, so that mixed-up columns show.
    for (int i = 0; i < c.saved; ++i) oh->resizeSection(i, 40 + 10 * i);
    // moveSection takes positions on the screen, not column numbers, hence the visualIndex calls.
    // Six columns are then shown as 5, 1, 2, 3, 4, 0.
    oh->moveSection(oh->visualIndex(c.saved - 1), 0);  // the last column shown first
    oh->moveSection(oh->visualIndex(0), c.saved - 1);  // the first one shown last
    oh->hideSection(1);
    QList<int> savedVisual;
    for (int i = 0; i < c.saved; ++i) savedVisual << oh->visualIndex(i);
    SaveGridLayout(&old);

    QStandardItemModel after(2, c.now);
    QTableView grid;
    grid.setObjectName("grdRennen");
    grid.setModel(&after);
    QHeaderView* h = grid.horizontalHeader();
    int moved = 0;  // a window saves the user's column order on this signal
    QObject::connect(h, &QHeaderView::sectionMoved, [&] { ++moved; });
    LoadGridLayout(&grid);
    // Loading must not look like the user moving columns, or the window would save the order while
    // it is being restored.
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(h->count(), c.now);
    // With a wrong number of columns the loops below would ask for sections that do not exist.
    if (h->count() != c.now) continue;
    const int kept = std::min(c.saved, c.now);
    for (int i = 0; i < kept; ++i) {
      EXPECT_EQ(h->isSectionHidden(i), i == 1) << "column " << i;
      // The size of a hidden section reads as 0, so column 1 has no width to compare.
      if (i != 1) {
        EXPECT_EQ(h->sectionSize(i), 40 + 10 * i) << "column " << i;
      }
      // Compares pairs, not positions, because positions shift when columns are gone: column 0 was
      // at 5 of six and is at 2 of three, yet still behind columns 1 and 2.
      for (int j = 0; j < kept; ++j)
        EXPECT_EQ(h->visualIndex(i) < h->visualIndex(j), savedVisual[i] < savedVisual[j])
            << "columns " << i << " and " << j;
    }
    // Columns the saved layout did not know must show up and not inherit any hiding.
    for (int i = kept; i < c.now; ++i) EXPECT_FALSE(h->isSectionHidden(i)) << "column " << i;
  }
}

TEST(PlaceOnScreens, AWindowOutOfReachComesOntoTheNearestScreen) {
  const QList<QRect> two = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
  struct Case {
    const char* what;
    QRect frame;
    QPoint at;
  };
  // A frame is moved only as far as needed. The unplugged case goes to the right edge of the
  // second screen, 1600 + 1280 - 800 = 2080; the one far below goes to 1000 - 600 = 400. The third
  // case stays put, as its right part lies on the neighbouring screen.
  const Case cases[] = {
      {"wholly on a screen", {100, 50, 800, 600}, {100, 50}},
      {"on the second screen", {2000, 100, 600, 400}, {2000, 100}},
      {"only its right part past the edge", {1200, 100, 800, 600}, {1200, 100}},
      {"title bar above the screen (centred over a smaller owner)", {300, -13, 820, 637}, {300, 0}},
      {"left of every screen", {-900, 200, 800, 600}, {0, 200}},
      {"on a screen unplugged since", {3500, 300, 800, 600}, {2080, 300}},
      {"far below", {100, 5000, 800, 600}, {100, 400}},
      {"larger than the screen: its top left first", {-50, -50, 2000, 1200}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceOnScreens(c.frame, two).topLeft(), c.at) << c.what;
  // With no screens there is nothing to move the frame onto, so it comes back unchanged.
  EXPECT_EQ(PlaceOnScreens(QRect(-500, -500, 100, 100), {}), QRect(-500, -500, 100, 100));
}
