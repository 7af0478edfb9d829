/*
 * Turns the rows of a register table into the thumbnail entries of one group. BuildThumbList walks
 * the table and asks Thumb to read each matching row's picture file, and rows without a usable
 * file get the drawn default picture. Both ways go through MakeThumbImage, which shrinks and
 * centres the picture on a square canvas. No state is kept between calls.
 */
#include "registers/thumbs.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "core/basic.h"
#include "core/fileutil.h"
#include "registers/registertable.h"

namespace {
long Round(double v) { return static_cast<long>(basic::RoundHalfEven(v)); }

QString Resolution(const QImage& img) {
  return QStringLiteral("%1x%2").arg(img.width()).arg(img.height());
}

ThumbEntry DefaultEntry(const QString& text, const QString& idnum) {
  ThumbEntry e;
  const QImage pic = DefaultPicture();
  e.text = text;
  e.thumb = MakeThumbImage(pic);
  e.resolution = Resolution(pic);
  e.idnum = idnum;
  return e;
}
}  // namespace

// Shrinks in place to fit the box, keeping the proportions and never enlarging. With a 100 x 100
// box, 200 x 400 first becomes 100 x 200, then 50 x 100. A very flat picture can round to 0: 1000
// x 2 gives 100 x 0.
void thumbsize(long& picwidth, long& picheight, long thumbwidth, long thumbheight) {
  if (picwidth > thumbwidth && thumbwidth > 0) {
    picheight = Round(picheight / (static_cast<double>(picwidth) / thumbwidth));
    picwidth = thumbwidth;
  }
  if (picheight > thumbheight && thumbheight > 0) {
    const double f = static_cast<double>(picheight) / thumbheight;
    picwidth = Round(picwidth / f);
    picheight = Round(picheight / f);
  }
}

ThumbPlacement PlaceThumb(int w, int h) {
  long pw = w, ph = h;
  thumbsize(pw, ph, kThumbSize, kThumbSize);
  ThumbPlacement p;
  p.w = static_cast<int>(pw);
  p.h = static_cast<int>(ph);
  p.x = static_cast<int>(Round(kThumbSize / 2.0 - pw / 2.0));
  p.y = static_cast<int>(Round(kThumbSize / 2.0 - ph / 2.0));
  return p;
}

QImage MakeThumbImage(const QImage& picture) {
  QImage canvas(kThumbSize, kThumbSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so the margins need this fill.
  canvas.fill(Qt::transparent);
  if (picture.isNull()) return canvas;
  const ThumbPlacement p = PlaceThumb(picture.width(), picture.height());
  // Catches a side that thumbsize rounded to 0; the canvas then stays empty.
  if (p.w <= 0 || p.h <= 0) return canvas;
  QPainter painter(&canvas);
  painter.drawImage(QPoint(p.x, p.y),
                    picture.scaled(p.w, p.h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return canvas;
}

QImage DefaultPicture() {
  // A head and shoulders in grey on a light ground.
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(236, 236, 236));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(128, 128, 128));
  p.drawEllipse(QRectF(10, 4, 12, 12));
  QPainterPath body;
  // Reaches down to y = 34 on a 32-pixel image, so the lower edge is cut off.
  body.addRoundedRect(QRectF(5, 18, 22, 16), 8, 8);
  p.drawPath(body);
  p.setPen(QColor(96, 96, 96));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 31, 31));
  return img;
}

// Returns false, with entry untouched, only when the file does not exist. An unreadable file still
// yields true and keeps its fullPath, but shows the default picture's resolution.
bool Thumb(const QString& filename, const QString& sCaption, const QString& iKey,
           ThumbEntry* entry) {
  if (!FileExists(filename)) return false;
  QImageReader reader(filename);
  reader.setDecideFormatFromContent(true);
  QImage pic = reader.read();
  // A file that exists but is no readable picture gets the default picture.
  if (pic.isNull()) pic = DefaultPicture();
  ThumbEntry e;
  // Without a slash lastIndexOf gives -1, so mid(0) takes the whole name.
  e.text = sCaption.isEmpty() ? filename.mid(filename.lastIndexOf(QLatin1Char('/')) + 1) : sCaption;
  e.thumb = MakeThumbImage(pic);
  e.resolution = Resolution(pic);
  e.fullPath = filename;
  e.idnum = iKey;
  *entry = e;
  return true;
}

QVector<ThumbEntry> BuildThumbList(const RegisterTable& table, const QString& sGroup) {
  QVector<ThumbEntry> out;
  for (long r = 1; r <= table.GetRowCount(); ++r) {
    if (table.GetCellText(r, table.gGroupColumn) != sGroup) continue;
    const QString cell = table.GetCellText(r, table.gImageColumn);
    const QString name = table.GetCellText(r, table.gNameColumn);
    const QString id = table.GetCellText(r, 0);
    const QString file = table.PicFilenameCheck(cell);
    ThumbEntry e;
    if (cell.trimmed().isEmpty() || !FileExists(file) || !Thumb(file, name, id, &e))
      // The default picture's file name stands in for a missing name, as it always did.
      e = DefaultEntry(name.isEmpty() ? QStringLiteral("tk.jpg") : name, id);
    // Set last, because Thumb and DefaultEntry both replace the whole entry.
    e.named = !name.isEmpty();
    out << e;
  }
  return out;
}
