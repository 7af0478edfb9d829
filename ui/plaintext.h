#pragma once
// Users' texts (driver and car names, club names, file names) are shown as they were typed:
// a name such as "<b>Max</b>" or "<img src=x>" must neither format a label nor load a picture.
// Qt's labels, tool tips and chart legends would take such a text for HTML.
#include <QString>

class QWidget;

// Every label in `root` (itself included) shows its text as plain text, now and later.
void ShowLabelsPlain(QWidget* root);
// A tool tip that shows `text` exactly as it stands.
QString PlainToolTip(const QString& text);
// For texts that Qt renders as HTML (chart legends): the text with <, > and & escaped.
QString PlainForHtml(const QString& text);
