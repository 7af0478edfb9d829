#pragma once
// Finds texts that do not fit their widget: labels, buttons, check and radio boxes, group box
// titles, tab bars, combo boxes, table headers and the cells a view shows. Each text is measured
// with the font it is drawn in and held against the rectangle it is drawn into.
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

struct CutText {
  QString where;  // object path, e.g. "frmMain/lblRekord" or "grid/header 3"
  QString text;
  QSize need;
  QSize have;
};

// Texts under `root` (itself included) that are wider or taller than the room they have. Only
// widgets visible under root count; a view's cells only where they are in its viewport.
// `allowed` names texts that may be cut on purpose: an object name, or a text itself.
// A button whose caption wraps onto further lines carries the property "wordWrap" = true.
std::vector<CutText> FindCutTexts(QWidget* root, const QStringList& allowed = {});

// One line per cut text, for a test's failure message.
QString DescribeCutTexts(const std::vector<CutText>& cuts);

// Shows `window` at its own (design) size, checks it, then at `large` (a maximised window on a
// 1920x1080 screen) and checks again; restores the size it had. Returns all cuts, each prefixed
// with the size it was found at.
std::vector<CutText> FindCutTextsAtSizes(QWidget* window, const QStringList& allowed = {},
                                         QSize large = QSize(1920, 1080));
