/*
 * Reads, fills and writes HTML templates, and works out the folder and file name parts for the
 * output. The reader reports the encoding it found, and the caller hands it to the writer so that
 * output and template match. Filling is plain text replacement that knows nothing of HTML, so
 * callers escape their values first.
 */
#include "records/templates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/paths.h"
#include "core/settings.h"

namespace {
std::function<QDateTime()> gClock;

// Invalid sequences decode to the replacement character and so do not survive the round trip.
bool IsValidUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }
}  // namespace

QString HTMLVorlageLesen(const QString& sHtmlFile, TemplateEncoding* encoding, bool* ok) {
  // Both results get their failure values first, so they are defined on the early return too.
  if (encoding) *encoding = TemplateEncoding::Cp1252;
  if (ok) *ok = false;
  QFile f(sHtmlFile);
  if (sHtmlFile.isEmpty() || QFileInfo(sHtmlFile).isDir() || !f.open(QIODevice::ReadOnly)) {
    WriteLogFile(QStringLiteral("HTML_UrKunde_Erstellen "), err::kFileNotFound, true);
    return QString();
  }
  if (ok) *ok = true;
  QByteArray bytes = f.readAll();
  // Plain ASCII passes this test as well and is reported as UTF-8; a lone byte 0xFC fails it and
  // selects the code page.
  const bool utf8 = IsValidUtf8(bytes);
  if (utf8 && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  if (encoding) *encoding = utf8 ? TemplateEncoding::Utf8 : TemplateEncoding::Cp1252;
  const QString text = utf8 ? QString::fromUtf8(bytes) : cp1252::Decode(bytes);
  QString out;
  for (const QString& line : cp1252::SplitLines(text)) out += line + QStringLiteral("\r\n");
  return out;
}

bool WriteTemplateOutput(const QString& sFileName, const QString& sText,
                         TemplateEncoding encoding) {
  const QString text = sText + QStringLiteral("\r\n");
  if (encoding == TemplateEncoding::Cp1252) return cp1252::WriteFileAtomic(sFileName, text);
  return WriteBytesAtomic(sFileName, text.toUtf8());
}

QString FillPlaceholders(QString text, const PlaceholderRows& rows) {
  for (const auto& [name, value] : rows) {
    // An empty search word would match at every position and scatter the value through the whole
    // text.
    if (!name.isEmpty()) text.replace(name, value, Qt::CaseSensitive);
  }
  return text;
}

QString HtmlEscape(const QString& text) {
  QString out = text.toHtmlEscaped();
  // toHtmlEscaped leaves the apostrophe alone, which would end an attribute value written in
  // single quotes.
  out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
  return out;
}

QString SafeFileNamePart(const QString& name) {
  static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
  QString out = name;
  for (QChar& c : out) {
    // One character replaces one, so the length stays: "A/B:C" becomes "A_B_C".
    if (c.unicode() < 32 || c.unicode() == 127 || kRefused.contains(c)) c = QLatin1Char('_');
  }
  if (out.startsWith(QLatin1Char('.'))) out[0] = QLatin1Char('_');
  return out;
}

QString TemplateFolderOf(const QString& sTemplatePath) {
  // The later of the two kinds of slash ends the folder: "pages/a.htm" gives "pages/". With
  // neither present both searches return -1.
  const qsizetype slash = std::max(sTemplatePath.lastIndexOf(QLatin1Char('/')),
                                   sTemplatePath.lastIndexOf(QLatin1Char('\\')));
  if (slash < 0) return QString();
  return QDir::fromNativeSeparators(sTemplatePath.left(slash + 1));
}

QString TemplateOutputFolder(const QString& sTemplateFolder) {
  const QFileInfo fi(sTemplateFolder);
  if (fi.isDir() && fi.isWritable()) return sTemplateFolder;
  const QString fallback =
      JoinPath(Live().sDataFolder, QStringLiteral("urkunden")) + QLatin1Char('/');
  QDir().mkpath(fallback);
  return fallback;
}

void SetDocumentClock(std::function<QDateTime()> clock) { gClock = std::move(clock); }

QDateTime DocumentNow() { return gClock ? gClock() : QDateTime::currentDateTime(); }
