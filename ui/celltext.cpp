#include "ui/celltext.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>

#include "ui/lcdfont.h"

namespace celltext {

namespace {
constexpr double kSmallestPoints = 4;
constexpr double kUnitScale = 0.6;  // units beside the digits, smaller than them

struct Piece {
  QString text;
  bool unit = false;
};

bool HasLetter(const QString& word) {
  return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}

// A line's pieces: in the digit font, runs of words without letters and runs of words with
// them (a blank between two runs goes with the second).
std::vector<Piece> Pieces(const QString& line, bool digitFont) {
  if (!digitFont) return {{line, false}};
  std::vector<Piece> out;
  const QStringList words = line.split(QLatin1Char(' '));
  for (int i = 0; i < words.size(); ++i) {
    const QString& w = words[i];
    const bool unit = HasLetter(w);
    if (!out.empty() && (out.back().unit == unit || w.isEmpty())) {
      out.back().text += QLatin1Char(' ') + w;
    } else {
      out.push_back({i > 0 ? QLatin1Char(' ') + w : w, unit});
    }
  }
  return out;
}

struct Line {
  std::vector<Run> runs;
  double width = 0, ascent = 0, descent = 0;
};

void AddRun(Line& l, const QString& text, const QFont& f) {
  const QFontMetricsF fm(f);
  l.runs.push_back({text, f, l.width, 0});
  l.width += fm.horizontalAdvance(text);
  l.ascent = std::max(l.ascent, fm.ascent());
  l.descent = std::max(l.descent, fm.descent());
  // The digit font's comma reaches below its descent of 0 (and a digit a pixel above its
  // ascent): its lines take the ink's height, or two lines of lap times overlap.
  if (IsDigitFont(f) && !text.isEmpty()) {
    const QRectF ink = fm.tightBoundingRect(text);
    l.ascent = std::max(l.ascent, -ink.top());
    l.descent = std::max(l.descent, ink.bottom() + 1);
  }
}

std::vector<Line> LayLines(const QString& text, const QFont& font, const QFont& unitFont,
                           double width, bool digitFont) {
  std::vector<Line> lines;
  const QFontMetricsF fm(font);
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    if (digitFont) {
      const std::vector<Piece> pieces = Pieces(raw, true);
      Line whole;
      for (const Piece& p : pieces) AddRun(whole, p.text, p.unit ? unitFont : font);
      if (pieces.empty()) AddRun(whole, QString(), font);
      if (whole.width <= width || pieces.size() < 2) {
        lines.push_back(whole);
      } else {
        // Too wide as one line: the digits and the unit each on a line of their own.
        for (const Piece& p : pieces) {
          Line l;
          AddRun(l, p.text.trimmed(), p.unit ? unitFont : font);
          lines.push_back(l);
        }
      }
      continue;
    }
    // Plain text: words wrapped at the width (a word wider than it stays whole).
    QString current;
    auto flush = [&](const QString& t) {
      Line l;
      AddRun(l, t, font);
      lines.push_back(l);
    };
    const QStringList words = raw.split(QLatin1Char(' '));
    for (const QString& w : words) {
      const QString candidate = current.isEmpty() ? w : current + QLatin1Char(' ') + w;
      if (!current.isEmpty() && fm.horizontalAdvance(candidate) > width) {
        flush(current);
        current = w;
      } else {
        current = candidate;
      }
    }
    flush(current);
  }
  return lines;
}

Layout Place(std::vector<Line> lines, double width, Qt::Alignment hAlign, double scale) {
  Layout out;
  out.scale = scale;
  double y = 0, w = 0;
  for (Line& l : lines) {
    double x = 0;
    if (hAlign & Qt::AlignRight) {
      x = width - l.width;
    } else if (!(hAlign & Qt::AlignLeft)) {
      x = (width - l.width) / 2;
    }
    for (Run& r : l.runs) {
      r.x += x;
      r.baseline = y + l.ascent;
      if (!r.text.isEmpty()) out.runs.push_back(r);
    }
    y += l.ascent + l.descent;
    w = std::max(w, l.width);
  }
  out.size = QSizeF(w, y);
  return out;
}
}  // namespace

bool IsDigitFont(const QFont& font) {
  return font.family() == LcdFontFamily() ||
         font.family().compare(QStringLiteral("LCDfont"), Qt::CaseInsensitive) == 0;
}

Layout Fit(const QString& text, const QFont& font, QSizeF room, Qt::Alignment hAlign) {
  const bool digits = IsDigitFont(font);
  const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
  double scale = 1.0;
  Layout best;
  for (int attempt = 0; attempt < 16; ++attempt) {
    QFont f = font;
    f.setPointSizeF(std::max(kSmallestPoints, base * scale));
    QFont unit(QStringLiteral("Arial"));
    unit.setPointSizeF(std::max(kSmallestPoints, base * scale * kUnitScale));
    unit.setBold(font.bold());
    unit.setStrikeOut(font.strikeOut());
    best = Place(LayLines(text, f, unit, room.width(), digits), room.width(), hAlign, scale);
    const QSizeF need = best.size;
    if ((need.width() <= room.width() && need.height() <= room.height()) ||
        base * scale <= kSmallestPoints) {
      break;
    }
    // Shrink by what is missing, a little more each time so that rounding cannot stall it.
    const double k = std::min(room.width() / std::max(1.0, need.width()),
                              room.height() / std::max(1.0, need.height()));
    scale *= std::clamp(k, 0.5, 0.97) * 0.99;
  }
  return best;
}

}  // namespace celltext
