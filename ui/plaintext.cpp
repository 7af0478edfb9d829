/*
 * Keeps Qt from reading texts as HTML, by label format or by escaping.
 */
#include "ui/plaintext.h"

#include <QLabel>
#include <QTextDocument>

void ShowLabelsPlain(QWidget* root) {
  if (!root) return;
  // findChildren leaves out root itself.
  if (auto* l = qobject_cast<QLabel*>(root)) l->setTextFormat(Qt::PlainText);
  for (QLabel* l : root->findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
}

QString PlainToolTip(const QString& text) {
  // Empty stays empty, so no tool tip appears.
  if (text.isEmpty()) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString PlainForHtml(const QString& text) { return text.toHtmlEscaped(); }
