/*
 * Loads a font file and remembers its family name, which later font requests prefer over the
 * configured name.
 */
#include "ui/lcdfont.h"

#include <QFileInfo>
#include <QFontDatabase>

#include "core/paths.h"
#include "core/settings.h"

namespace {
QString gLcdFamily;  // what the registered file reports; empty while none is registered
}  // namespace

// Each early return leaves a previously remembered family in place.
QStringList RegisterLcdFont() {
  const QString path = JoinPath(ProgramFolder(), QStringLiteral("LCDfont.ttf"));
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) return {};
  const int id = QFontDatabase::addApplicationFont(path);
  // Qt reports a font it could not load as -1.
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (!families.isEmpty()) gLcdFamily = families.first();
  return families;
}

QString LcdFontFamily() {
  if (!gLcdFamily.isEmpty()) return gLcdFamily;
  const QString face = Live().sLcdFontName;
  return face.isEmpty() ? QStringLiteral("LCDfont") : face;
}

QFont LcdFont(double pointSize) {
  QFont f(LcdFontFamily());
  // Qt needs a point size above zero; for 0 or less the default size stays.
  if (pointSize > 0) f.setPointSizeF(pointSize);
  return f;
}

void ResetLcdFont() { gLcdFamily.clear(); }
