#pragma once
// Pictures of the windows the fitting tests open, to look at: with TALMEKO_FIT_SHOTS set to a
// folder, SaveFitShot writes the window as drawn to <folder>/<name>.png. Nothing otherwise.
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline void SaveFitShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("TALMEKO_FIT_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
