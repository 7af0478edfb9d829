#pragma once
// HTML templates for certificates and race printouts: reading, filling and writing. A
// placeholder is a literal word, replaced case-sensitively at every occurrence; the rows of a
// table are replaced one after the other over the whole text.
#include <QDateTime>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// The encoding a template was read in; its output is written in the same one.
enum class TemplateEncoding { Cp1252, Utf8 };

// Every line of the file followed by CR LF. Bytes that are valid UTF-8 are read as UTF-8,
// anything else as the 8-bit code page. A file that cannot be read is logged with its box and
// gives "" with *ok false (an empty file gives "" with *ok true).
QString HTMLVorlageLesen(const QString& sHtmlFile, TemplateEncoding* encoding = nullptr,
                         bool* ok = nullptr);

// Replaces the file (through a temporary file) with sText and CR LF. False when it failed.
bool WriteTemplateOutput(const QString& sFileName, const QString& sText, TemplateEncoding encoding);

using PlaceholderRows = std::vector<std::pair<QString, QString>>;
// Each row over the whole text, in order; an empty placeholder is skipped.
QString FillPlaceholders(QString text, const PlaceholderRows& rows);

// Text for HTML content and attribute values.
QString HtmlEscape(const QString& text);

// A participant's name as part of a file name: path separators, characters Windows refuses,
// control characters and a leading dot become "_".
QString SafeFileNamePart(const QString& name);

// The folder (ending in '/') that the output of a template in sTemplateFolder goes to: the
// template's own folder, or the data folder's "urkunden" folder when that cannot be written.
QString TemplateOutputFolder(const QString& sTemplateFolder);
// The folder part of a template path, ending in '/' ("" when the path has none).
QString TemplateFolderOf(const QString& sTemplatePath);

// The clock for stamps and dates in documents; tests set a fixed one (empty: the real clock).
void SetDocumentClock(std::function<QDateTime()> clock);
QDateTime DocumentNow();
