#include "screen/griddelegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
// A last column that reaches past the edge of a grid that cannot scroll shows only part of its
// cell: the text is laid out in that part. Where the grid scrolls, a cell is laid out whole:
// scrolling moves what was drawn and paints only what comes into view, so a text fitted to the
// part once shown would stay, smaller, beside the rest drawn in full.
QRect ShownPart(const QStyleOptionViewItem& option) {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  if (!view) return option.rect;
  const QRect port = view->viewport()->rect();
  QRect shown = option.rect;
  const QScrollBar* across = view->horizontalScrollBar();
  if (!across || across->maximum() <= across->minimum()) {
    shown.setLeft(std::max(shown.left(), port.left()));
    shown.setRight(std::min(shown.right(), port.right()));
  }
  const QScrollBar* down = view->verticalScrollBar();
  if (!down || down->maximum() <= down->minimum()) {
    shown.setTop(std::max(shown.top(), port.top()));
    shown.setBottom(std::min(shown.bottom(), port.bottom()));
  }
  return shown.isEmpty() ? option.rect : shown;
}
}  // namespace

QString GridCellDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  QString text = CellPictureDelegate::displayText(value, locale);
  text.remove(QLatin1Char('\r'));
  return text;
}

const celltext::Layout& GridCellDelegate::layoutFor(const QStyleOptionViewItem& option,
                                                    const QModelIndex& index, const QRect& r,
                                                    QString text) const {
  text.remove(QLatin1Char('\r'));
  const QVariant fontData = index.data(Qt::FontRole);
  const QFont font =
      fontData.isValid() ? fontData.value<QFont>().resolve(option.font) : option.font;
  const QVariant alignData = index.data(Qt::TextAlignmentRole);
  const Qt::Alignment align =
      alignData.isValid() ? Qt::Alignment(alignData.toInt()) : Qt::Alignment(Qt::AlignHCenter);
  const QSizeF room(std::max(1, r.width() - 4), std::max(1, r.height()));
  const QString key = text + QLatin1Char('\x1f') + font.key() + QLatin1Char('\x1f') +
                      QString::number(room.width()) + QLatin1Char('x') +
                      QString::number(room.height()) + QLatin1Char('\x1f') +
                      QString::number(int(align & Qt::AlignHorizontal_Mask));
  auto it = layouts_.find(key);
  if (it == layouts_.end()) {
    if (layouts_.size() > 4000) layouts_.clear();
    it = layouts_.insert(key, celltext::Fit(text, font, room, align & Qt::AlignHorizontal_Mask));
  }
  return *it;
}

QRect GridCellDelegate::PictureBeside(const QRect& cell, const QSize& picture, int alignment) {
  if (picture.isEmpty() || cell.isEmpty()) return QRect(cell.topLeft(), QSize(0, 0));
  // The picture at the cell's left, no higher than the cell and no wider than two fifths of
  // it, so the text beside it keeps the rest.
  const double scale = std::min({1.0, static_cast<double>(cell.height()) / picture.height(),
                                 cell.width() * 0.4 / picture.width()});
  const QSize size(std::max(1, static_cast<int>(std::lround(picture.width() * scale))),
                   std::max(1, static_cast<int>(std::lround(picture.height() * scale))));
  const int free = cell.height() - size.height();
  const int y = alignment == 1 ? free / 2 : alignment == 2 ? free : 0;
  return QRect(QPoint(cell.left(), cell.top() + y), size);
}

QRect GridCellDelegate::PictureAbove(const QRect& cell, const QSize& picture) {
  if (picture.isEmpty() || cell.isEmpty()) return QRect(cell.topLeft(), QSize(0, 0));
  // Centred at the top, in the cell's upper half, so the text under it keeps the lower half.
  const double scale = std::min({1.0, cell.height() * 0.5 / picture.height(),
                                 static_cast<double>(cell.width()) / picture.width()});
  const QSize size(std::max(1, static_cast<int>(std::lround(picture.width() * scale))),
                   std::max(1, static_cast<int>(std::lround(picture.height() * scale))));
  return QRect(QPoint(cell.left() + (cell.width() - size.width()) / 2, cell.top()), size);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QVariant picture = index.data(kCellPictureRole);
  const int pictureAlign = index.data(kCellPictureAlignmentRole).toInt();
  const QString text = index.data(Qt::DisplayRole).toString();
  // A picture at the cell's left with a text (a driver's or car's name): both side by side. A
  // picture at the top's centre with a text (the gap panel's): the text under it, without the
  // empty lines that once pushed it there.
  const bool withPicture = picture.isValid() && !picture.value<QPixmap>().isNull();
  const bool beside = withPicture && pictureAlign >= 0 && pictureAlign <= 2 && !text.isEmpty();
  QString below = text;
  while (below.startsWith(QLatin1Char('\r')) || below.startsWith(QLatin1Char('\n')))
    below.remove(0, 1);
  const bool above = withPicture && pictureAlign == 3 && !below.isEmpty();
  // A picture stretched over the cell ("Bild maximieren"): the text over it on a band of the
  // cell's colour.
  const bool over = withPicture && pictureAlign == 9 && !text.isEmpty();
  if (!beside && !above && !over && picture.isValid()) {
    CellPictureDelegate::paint(painter, option, index);
    return;
  }
  const QRect r = option.rect;
  QRect shown = ShownPart(option);
  // A selected cell (the lap-time window's newest lap is its current row) keeps its fitted
  // text, in the selection's colours: the style's own drawing would cut it to "6,…".
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
  const QVariant back =
      selected ? QVariant(option.palette.brush(group, QPalette::Highlight)) : index.data(Qt::BackgroundRole);
  if (back.isValid()) painter->fillRect(r, back.value<QBrush>());
  if (beside) {
    const QPixmap pm = picture.value<QPixmap>();
    const QRect at = PictureBeside(r, pm.size(), pictureAlign);
    painter->save();
    painter->setClipRect(r);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(at, pm);
    painter->restore();
    shown.setLeft(std::max(shown.left(), at.right() + 1));
  }
  if (above) {
    const QPixmap pm = picture.value<QPixmap>();
    const QRect at = PictureAbove(r, pm.size());
    painter->save();
    painter->setClipRect(r);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(at, pm);
    painter->restore();
    shown.setTop(std::max(shown.top(), at.bottom() + 1));
  }
  if (over) {
    painter->save();
    painter->setClipRect(r);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(r, picture.value<QPixmap>());
    painter->restore();
  }
  if (text.isEmpty() || shown.width() <= 2 || shown.height() <= 0) return;
  const celltext::Layout& l = layoutFor(option, index, shown, above ? below : text);
  const QVariant fore = selected ? QVariant(option.palette.brush(group, QPalette::HighlightedText))
                                 : index.data(Qt::ForegroundRole);
  painter->save();
  painter->setClipRect(r);
  if (over) {
    QColor band =
        back.isValid() ? back.value<QBrush>().color() : option.palette.color(QPalette::Base);
    band.setAlpha(190);
    const double top = shown.top() + (shown.height() - l.size.height()) / 2;
    painter->fillRect(QRectF(shown.left(), top, shown.width(), l.size.height()), band);
  }
  painter->setPen(fore.isValid() ? fore.value<QBrush>().color()
                                 : option.palette.color(QPalette::Text));
  const QPointF origin(shown.left() + 2, shown.top() + (shown.height() - l.size.height()) / 2);
  for (const celltext::Run& run : l.runs) {
    painter->setFont(run.font);
    painter->drawText(origin + QPointF(run.x, run.baseline), run.text);
  }
  painter->restore();
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  if (!option.rect.isValid() || index.data(kCellPictureRole).isValid())
    return CellPictureDelegate::sizeHint(option, index);
  const celltext::Layout& l =
      layoutFor(option, index, ShownPart(option), index.data(Qt::DisplayRole).toString());
  return QSize(static_cast<int>(std::ceil(l.size.width())) + 4,
               static_cast<int>(std::ceil(l.size.height())));
}
