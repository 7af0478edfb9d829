/*
 * Moves window bounds and grid columns between live widgets and settings keys built from object
 * names, so a renamed widget no longer finds its entry. Stored window bounds are read through
 * ReadTwips, applied, then corrected by MoveOntoScreen, which leaves the geometry to
 * PlaceOnScreens. Column widths pass through ColumnWidthTwips and SetColumnWidthTwips, which share
 * a list of sized columns held as a property on the grid. Table view layouts are kept as one
 * header state, cut down on loading when the model has fewer columns.
 */
#include "ui/userstore.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/basic.h"
#include "core/paths.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "core/version.h"

namespace {
const QString kGridLayoutSection = QStringLiteral("GridWidth");

// A window size or place as a single-precision number in the system's format.
QString SingleText(double v) {
  const float f = static_cast<float>(v);
  // Seven digits drop the tail that widening a float exposes: 0.1 would otherwise become
  // 0.10000000149.
  return basic::NumToText(static_cast<double>(QString::number(f, 'g', 7).toDouble()));
}

// Reads a single-precision number; keeps current when the key is missing or no number.
int ReadTwips(QSettings& s, const QString& section, const QString& key, int current) {
  const QVariant v = s.value(UserStoreKey(section, key));
  if (!v.isValid()) return current;
  const auto d = basic::CDbl(v.toString());
  // The 2e9 limit keeps the rounded result inside an int; NaN needs its own test because it
  // compares false with any limit.
  if (!d || !std::isfinite(*d) || std::fabs(*d) > 2e9) return current;
  return static_cast<int>(std::lround(static_cast<float>(*d)));
}
}  // namespace

void LoadFormPosition(QWidget* frm) {
  if (!frm) return;
  auto s = OpenUserStore(version::kProductName);
  const QString section = frm->objectName();
  const int height = ReadTwips(*s, section, QStringLiteral("Height"), PixelsToTwips(frm->height()));
  const int width = ReadTwips(*s, section, QStringLiteral("Width"), PixelsToTwips(frm->width()));
  // The size is set before the move because MoveOntoScreen judges the final frame; a negative
  // stored size becomes 0.
  frm->resize(std::max(0, TwipsToPixels(width)), std::max(0, TwipsToPixels(height)));
  const int top = ReadTwips(*s, section, QStringLiteral("Top"), PixelsToTwips(frm->y()));
  const int left = ReadTwips(*s, section, QStringLiteral("Left"), PixelsToTwips(frm->x()));
  frm->move(TwipsToPixels(left), TwipsToPixels(top));
  MoveOntoScreen(frm);
}

void PlaceWindowBeforeShow(QWidget* frm, const QWidget* owner) {
  if (!frm) return;
  auto s = OpenUserStore(version::kProductName);
  const QString section = frm->objectName();
  // One coordinate is enough, as LoadFormPosition fills the other from the window; a stored size
  // alone does not count.
  const bool stored = s->contains(UserStoreKey(section, QStringLiteral("Top"))) ||
                      s->contains(UserStoreKey(section, QStringLiteral("Left")));
  s.reset();
  if (stored) {
    LoadFormPosition(frm);
    return;
  }
  if (!owner || !owner->isVisible()) return;
  // The size it will show with: no smaller than its layout allows.
  const QSize size = frm->size().expandedTo(frm->minimumSizeHint());
  // With the owner's centre at (500, 400) and a size of 300 × 200, the window goes to (350, 300).
  frm->move(owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
  MoveOntoScreen(frm);
}

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& areas) {
  if (areas.isEmpty() || !frame.isValid()) return frame;
  // A window the user can reach by its title bar stays where it is, also where it reaches
  // past an edge; the strip stands for the title bar and its left end.
  const QRect strip(frame.topLeft(),
                    QSize(std::min(frame.width(), 120), std::min(frame.height(), 24)));
  // The strip must fit in a single area. On screens 0–1919 and 1920–3839, a frame 800 wide at x =
  // 1850 has its strip across the border, so it moves to 1920, where it overlaps more.
  for (const QRect& a : areas)
    if (a.contains(strip)) return frame;
  // Points into the caller's list, so the loops must take each area by reference, not by copy.
  const QRect* nearest = nullptr;
  qint64 bestOverlap = 0;
  for (const QRect& a : areas) {
    const QRect i = a.intersected(frame);
    const qint64 overlap = i.isEmpty() ? 0 : qint64(i.width()) * i.height();
    // Strictly greater, so a tie keeps the earlier area and a frame that overlaps nothing leaves
    // nearest null for the distance search.
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      nearest = &a;
    }
  }
  if (!nearest) {
    // -1 means no area measured yet; the first one is then taken, so nearest is set after this
    // loop. Squared distances order the same as real ones.
    qint64 bestDistance = -1;
    for (const QRect& a : areas) {
      const QPoint d = a.center() - frame.center();
      const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        nearest = &a;
      }
    }
  }
  const QRect& a = *nearest;
  // QRect's right edge is inclusive, hence the + 1: in an area 0–1919, a frame 800 wide starts at
  // 1120 at most. The inner max keeps the upper bound from falling below the lower, which
  // std::clamp requires, and pins a wider frame to the left edge.
  const int x =
      std::clamp(frame.left(), a.left(), std::max(a.left(), a.right() + 1 - frame.width()));
  const int y =
      std::clamp(frame.top(), a.top(), std::max(a.top(), a.bottom() + 1 - frame.height()));
  return QRect(QPoint(x, y), frame.size());
}

bool MoveOntoScreen(QWidget* frm) {
  if (!frm || !frm->isWindow()) return false;
  if (frm->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
    return false;
  QList<QRect> areas;
  for (const QScreen* s : QGuiApplication::screens()) areas << s->availableGeometry();
  // The frame rectangle and move() both include the title bar, so the placed corner can be passed
  // on unchanged.
  const QRect frame = frm->frameGeometry();
  const QRect placed = PlaceOnScreens(frame, areas);
  if (placed == frame) return false;
  frm->move(placed.topLeft());
  return true;
}

void SaveFormPosition(QWidget* frm) {
  if (!frm) return;
  auto s = OpenUserStore(version::kProductName);
  const QString section = frm->objectName();
  const Qt::WindowStates st = frm->windowState();
  // A window can carry both flags when it was minimised from maximised; minimised wins.
  const int state = st.testFlag(Qt::WindowMinimized) ? 1 : st.testFlag(Qt::WindowMaximized) ? 2 : 0;
  s->setValue(UserStoreKey(section, QStringLiteral("WindowState")), QString::number(state));
  s->setValue(UserStoreKey(section, QStringLiteral("Height")),
              SingleText(PixelsToTwips(frm->height())));
  s->setValue(UserStoreKey(section, QStringLiteral("Width")),
              SingleText(PixelsToTwips(frm->width())));
  s->setValue(UserStoreKey(section, QStringLiteral("Top")), SingleText(PixelsToTwips(frm->y())));
  s->setValue(UserStoreKey(section, QStringLiteral("Left")), SingleText(PixelsToTwips(frm->x())));
}

namespace {
const char* const kSizedColumns = "talmekoSizedColumns";
const char* const kTracking = "talmekoWidthTracking";

// Remembers which columns have been given a width (by code or by the user), so that a column
// still at its default size can be told from one that was set to that size.
void MarkSized(QTableWidget* grd, int col, bool sized) {
  // Removing first keeps a column in the list at most once.
  QVariantList cols = grd->property(kSizedColumns).toList();
  cols.removeAll(col);
  if (sized) cols.append(col);
  grd->setProperty(kSizedColumns, cols);
}

// Connects once per grid, guarded by the property. Resizes made before the first call go
// unrecorded and show only as a width that differs from the default.
void TrackWidths(QTableWidget* grd) {
  if (grd->property(kTracking).toBool()) return;
  grd->setProperty(kTracking, true);
  QObject::connect(grd->horizontalHeader(), &QHeaderView::sectionResized, grd,
                   [grd](int col, int, int) { MarkSized(grd, col, true); });
}
}  // namespace

int ColumnWidthTwips(const QTableWidget* grd, int col) {
  // The cast is needed because tracking sets a property and a connection, even for a caller that
  // only reads.
  TrackWidths(const_cast<QTableWidget*>(grd));
  if (grd->isColumnHidden(col)) return 0;
  const int px = grd->columnWidth(col);
  const bool sized = grd->property(kSizedColumns).toList().contains(col);
  if (!sized && px == grd->horizontalHeader()->defaultSectionSize()) return -1;
  return PixelsToTwips(px);
}

void SetColumnWidthTwips(QTableWidget* grd, int col, int twips) {
  TrackWidths(grd);
  if (twips < 0) {
    grd->setColumnHidden(col, false);
    grd->setColumnWidth(col, grd->horizontalHeader()->defaultSectionSize());
    // Must come last: the width change above can fire sectionResized, which would mark the column
    // as sized again.
    MarkSized(grd, col, false);
    return;
  }
  const int px = TwipsToPixels(twips);
  grd->setColumnHidden(col, px == 0);
  if (px > 0) grd->setColumnWidth(col, px);
  // Marked explicitly because the header sends no signal when the new width equals the current
  // one, such as the default size.
  MarkSized(grd, col, true);
}

void SaveColumnWidths(QTableWidget* grd, const QString& sFormName) {
  if (!grd) return;
  auto s = OpenUserStore(ProgramFileName());
  const QString section = sFormName + grd->objectName();
  for (int i = 0; i < grd->columnCount(); ++i) {
    const int w = ColumnWidthTwips(grd, i);
    if (w != -1) s->setValue(UserStoreKey(section, QString::number(i)), QString::number(w));
  }
}

void LoadColumnWidths(QTableWidget* grd, const QString& sFormName) {
  if (!grd) return;
  auto s = OpenUserStore(ProgramFileName());
  const QString section = sFormName + grd->objectName();
  for (int i = 0; i < grd->columnCount(); ++i) {
    // Stays in force for a missing key, text that is no number and a value out of range alike; a
    // stored negative gives the default size.
    int twips = 1000;
    const QVariant v = s->value(UserStoreKey(section, QString::number(i)));
    if (v.isValid()) {
      const auto d = basic::CDbl(v.toString());
      if (d && std::isfinite(*d) && std::fabs(*d) < 2e9)
        twips = static_cast<int>(basic::RoundHalfEven(*d));
    }
    SetColumnWidthTwips(grd, i, twips);
  }
}

void LoadGridLayout(QTableView* grd) {
  if (!grd) return;
  auto s = OpenUserStore(ProgramFileName());
  const QByteArray state =
      s->value(UserStoreKey(kGridLayoutSection, grd->objectName())).toByteArray();
  grd->setUpdatesEnabled(false);
  QHeaderView* h = grd->horizontalHeader();
  if (!state.isEmpty() && h->restoreState(state) && grd->model()) {
    // A layout kept from more columns (more participants or lanes then) would leave empty
    // columns behind the grid's own: only the columns that exist now keep width, hiding and order.
    const int columns = grd->model()->columnCount(grd->rootIndex());
    if (h->count() > columns) {
      struct Kept {
        int visual, size;
        bool hidden;
      };
      // Copied out first, because the reset below rebuilds the sections from the model and forgets
      // sizes, hiding and order.
      std::vector<Kept> kept;
      {
        // Quiet like the plain restore: no window takes this for the user moving columns.
        const QSignalBlocker quiet(h);
        for (int c = 0; c < columns; ++c)
          kept.push_back({h->visualIndex(c), h->sectionSize(c), h->isSectionHidden(c)});
        h->reset();
        std::vector<int> order(kept.size());
        for (size_t c = 0; c < kept.size(); ++c) {
          order[c] = static_cast<int>(c);
          // A hidden section reports size 0, so its width is not applied; it would have the
          // default size if shown later.
          if (!kept[c].hidden) h->resizeSection(static_cast<int>(c), kept[c].size);
          h->setSectionHidden(static_cast<int>(c), kept[c].hidden);
        }
        // Sorting by old position closes the gaps left by dropped columns: columns 0, 1, 2 at
        // positions 3, 0, 1 give the order 1, 2, 0.
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return kept[a].visual < kept[b].visual; });
        // Filling from the left means each move shifts only places not yet settled; the current
        // position is looked up every time because earlier moves change it.
        for (size_t v = 0; v < order.size(); ++v)
          h->moveSection(h->visualIndex(order[v]), static_cast<int>(v));
      }
      emit h->geometriesChanged();  // the view's scroll range follows the columns left
    }
  }
  // Reached on every path past the null check, so a failed restore cannot leave the grid frozen.
  grd->setUpdatesEnabled(true);
  grd->viewport()->update();
}

void SaveGridLayout(QTableView* grd) {
  if (!grd) return;
  auto s = OpenUserStore(ProgramFileName());
  s->setValue(UserStoreKey(kGridLayoutSection, grd->objectName()),
              grd->horizontalHeader()->saveState());
}
