#pragma once
// The texts a widget really draws: the widget and its children are rendered onto a device that
// keeps every text run handed to the painter, so a test sees "6,…" where a style cut a cell
// and "Anna _Q" where a button took an "&" for a shortcut key.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

QStringList DrawnTexts(QWidget* widget);

// The same runs with the font each was drawn in.
struct DrawnRun {
  QString text;
  QFont font;
};
QList<DrawnRun> DrawnRuns(QWidget* widget);
