#pragma once
// Thumbnails of register pictures: 100 x 100 pixels, the picture shrunk to fit (never
// enlarged) and centred on a transparent canvas. The register windows and the competition's
// participants page build their lists of a group with the same code.
#include <QImage>
#include <QString>
#include <QVector>

class RegisterTable;

constexpr int kThumbSize = 100;

// Fits picwidth x picheight into thumbwidth x thumbheight, shrinking only; each division in
// floating point, rounded half to even.
void thumbsize(long& picwidth, long& picheight, long thumbwidth, long thumbheight);

// Where a picture of w x h pixels lands on the canvas.
struct ThumbPlacement {
  int x = 0, y = 0, w = 0, h = 0;
};
ThumbPlacement PlaceThumb(int w, int h);

// The canvas with the picture drawn (smoothly scaled) at its place.
QImage MakeThumbImage(const QImage& picture);

// The default picture of a driver or car without one, made in memory (32 x 32).
QImage DefaultPicture();

// One entry of a group's list.
struct ThumbEntry {
  QString text;        // the name; without one, the picture file's name
  bool named = false;  // the row has a name: only such an entry is a driver or car to pick
  QImage thumb;        // 100 x 100
  QString resolution;  // "640x480", of the picture the thumbnail was made from
  QString fullPath;    // that picture file ("" for the default picture)
  QString idnum;       // the row's ID cell as stored
};

// The entry of one picture file; false when no such file exists (hidden files included).
// A file that cannot be read as a picture gets the default picture.
bool Thumb(const QString& filename, const QString& sCaption, const QString& iKey,
           ThumbEntry* entry);

// The entries of the rows whose group cell equals sGroup exactly, in row order; rows without
// a usable picture get the default picture. Nothing is written to disk.
QVector<ThumbEntry> BuildThumbList(const RegisterTable& table, const QString& sGroup);
