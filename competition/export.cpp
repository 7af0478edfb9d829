/*
 * Turns what a result grid shows into a file in one of four formats and offers to open it.
 * TableOfGrid first takes a snapshot of texts, marks and colours, so the format code works on
 * plain data and does not touch the widget. HTML, XML and text are built whole in memory and then
 * handed to an atomic write; the workbook is written by libxlsxwriter itself, so WriteXlsxExport
 * does its own temporary file and rename. sevExport ties the steps together: it picks the writer
 * by mode, reports a failure, and only after a success copies the logo and asks about opening.
 */
#include "competition/export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStorageInfo>
#include <QTableView>
#include <QUuid>
#include <QXmlStreamWriter>
#include <cstdio>
#include <map>
#include <xlsxwriter.h>

#include "competition/resultgrid.h"
#include "core/basic.h"
#include "core/cp1252.h"
#include "core/fileutil.h"
#include "core/msgbox2.h"
#include "core/paths.h"

namespace {

// Used both in the page's image reference and in the copy made by sevExport, so the two cannot
// drift apart.
const QString kLogo = QStringLiteral("tklogo.gif");
const QString kCrLf = QStringLiteral("\r\n");

// Table texts and titles pass through here on their way into the page, so a name such as "A<B" is
// shown as typed instead of being read as a tag.
QString Esc(const QString& s) { return s.toHtmlEscaped(); }

// Characters XML 1.0 cannot carry at all.
QString XmlSafe(QString s) {
  for (QChar& ch : s) {
    const char16_t u = ch.unicode();
    // Tab, line feed and carriage return are the control characters XML 1.0 allows. The others
    // below 0x20 become "?" one for one, since even an escaped form would make the document
    // malformed.
    if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') ch = QLatin1Char('?');
  }
  return s;
}

// A cell the workbook takes as a number: one the system reads as a number that does not
// lose anything by it (no leading zero, no group separator), e.g. "12,500" but not "007".
std::optional<double> CellNumber(const QString& text, int* decimals) {
  const QString t = text.trimmed();
  // A text with a group separator stays text; an empty one has no number to give.
  if (t.isEmpty() || t.contains(basic::GroupSeparator())) return std::nullopt;
  // Skips one sign, so that "-007" is checked for its leading zero just like "007".
  const int digitsFrom = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
  // A zero counts as leading only when another digit follows: "0" and "0,5" go on to be numbers,
  // "05" stays text.
  if (t.size() > digitsFrom + 1 && t[digitsFrom] == QLatin1Char('0') && t[digitsFrom + 1].isDigit())
    return std::nullopt;
  const auto v = basic::CDbl(t);
  if (!v) return std::nullopt;
  *decimals = 0;
  const qsizetype sep = t.indexOf(basic::DecimalSeparator());
  // Counts the digits after the separator so that the workbook can show as many: "12,500" gives 3,
  // and the trailing zeros survive in the display. A text with an exponent keeps 0 and so gets no
  // decimal format.
  if (sep >= 0 && !t.contains(QLatin1Char('E'), Qt::CaseInsensitive))
    for (qsizetype i = sep + 1; i < t.size() && t[i].isDigit(); ++i) ++*decimals;
  return v;
}


}  // namespace

ExportTable TableOfGrid(const ResultGrid& grid) {
  ExportTable t;
  const QHeaderView* header = grid.view()->horizontalHeader();
  QList<int> cols;  // from 1, in the order shown
  for (int v = 0; v < grid.Cols(); ++v) {
    // The header translates the position on screen into the column's own index. If the user
    // dragged the third column to the front, position 0 gives index 2 and cols starts with 3,
    // because the grid's own calls count columns from 1.
    const int logical = header->logicalIndex(v);
    if (logical >= 0 && !header->isSectionHidden(logical)) cols << logical + 1;
  }
  for (int c : cols) t.captions << grid.Caption(c);
  for (int r = 1; r <= grid.Rows(); ++r) {
    QList<ExportCell> row;
    for (int c : cols) {
      ExportCell cell;
      cell.text = grid.Text(r, c);
      cell.bold = grid.Marked(r, c);
      // The fastest lap keeps its lane's colour beside its bold; the screen's highlight stays
      // on the screen.
      cell.background = grid.OwnBackground(r, c);
      row << cell;
    }
    t.rows << row;
  }
  // The footer runs over the same cols as captions and rows, so position i means the same column
  // in all three. The writers rely on that.
  if (grid.FooterVisible())
    for (int c : cols) t.footer << grid.FooterText(c);
  return t;
}

QStringList ExportModeNames() {
  // The order must match ExportMode: ExportModeOf returns a position in this list as the mode, and
  // ExportFileFilter uses the mode as an index into it.
  return {QStringLiteral("HTML"), QStringLiteral("Excel"), QStringLiteral("XML"),
          QStringLiteral("ASCII")};
}

int ExportModeOf(const QString& comboText) {
  // indexOf gives -1 for an unknown text, which max lifts to 0, the HTML mode.
  return std::max<int>(0, static_cast<int>(ExportModeNames().indexOf(comboText)));
}

QString ExportExtension(int mode) {
  switch (mode) {
    case kExportExcel: return QStringLiteral(".xlsx");
    case kExportXml: return QStringLiteral(".xml");
    case kExportAscii: return QStringLiteral(".txt");
    default: return QStringLiteral(".htm");
  }
}

QString ExportFileName(const QString& chosen, int mode) {
  const QString ext = ExportExtension(mode);
  // Only the mode's own extension counts, in either case: for Excel "liste.XLSX" stays as it is,
  // while "liste.htm" becomes "liste.htm.xlsx".
  return chosen.endsWith(ext, Qt::CaseInsensitive) ? chosen : chosen + ext;
}

QString ExportFileFilter(int mode) {
  const QStringList names = ExportModeNames();
  // The mode is brought into range before it indexes names; the extension then comes from the same
  // m, so name and pattern agree.
  const int m = mode >= 0 && mode < names.size() ? mode : kExportHtml;
  return names[m] + QStringLiteral(" (*") + ExportExtension(m) + QLatin1Char(')');
}

QString HtmlHeaderBlock() {
  return QStringLiteral("<p><TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0><TR>") +
         QStringLiteral("<TD><IMG SRC=\"") + kLogo + QStringLiteral("\"></TD>") +
         QStringLiteral("<TD WIDTH=15 NOWRAP>&nbsp;</TD>") +
         QStringLiteral("<TD><FONT SIZE=+1><B><BR>") + QStringLiteral("<FONT COLOR=RED></B>") +
         QStringLiteral("</FONT><BR><B></TD>") + QStringLiteral("</TR></TABLE></P>");
}

QString HtmlPageTitle() { return QStringLiteral("Talmeko Race Liste"); }

QString ExportHtml(const ExportTable& table, const QString& subTitle, const QString& header) {
  QString h;
  h += QStringLiteral("<!DOCTYPE html>") + kCrLf + QStringLiteral("<html>") + kCrLf;
  // The declared charset has to match the toUtf8 in WriteHtmlExport; change them together or
  // umlauts come out garbled.
  h += QStringLiteral("<head>") + kCrLf + QStringLiteral("<meta charset=\"utf-8\">") + kCrLf;
  h += QStringLiteral("<title>") + Esc(HtmlPageTitle()) + QStringLiteral("</title>") + kCrLf;
  h += QStringLiteral(
           "<style>table.grid{border-collapse:collapse}"
           "table.grid th,table.grid td{border:1px solid #808080;padding:2px 6px}"
           "table.grid th,table.grid tfoot td{background:#f0f0f0}</style>") +
       kCrLf;
  h += QStringLiteral("</head>") + kCrLf + QStringLiteral("<body>") + kCrLf;
  h += QStringLiteral("<h1>") + Esc(HtmlPageTitle()) + QStringLiteral("</h1>") + kCrLf;
  h += QStringLiteral("<h2>") + Esc(subTitle) + QStringLiteral("</h2>") + kCrLf;
  // The header goes in unescaped because it is markup already, as HtmlHeaderBlock supplies it.
  // Plain text passed here must be escaped by the caller.
  h += header + kCrLf;
  h += QStringLiteral("<table class=\"grid\">") + kCrLf + QStringLiteral("<thead><tr>");
  for (const QString& c : table.captions)
    h += QStringLiteral("<th>") + Esc(c) + QStringLiteral("</th>");
  h += QStringLiteral("</tr></thead>") + kCrLf + QStringLiteral("<tbody>") + kCrLf;
  for (const QList<ExportCell>& row : table.rows) {
    h += QStringLiteral("<tr>");
    for (const ExportCell& cell : row) {
      // The colour is written as name() gives it, "#rrggbb"; without a valid colour the cell
      // carries no style at all.
      h += cell.background.isValid()
               ? QStringLiteral("<td style=\"background-color:%1\">").arg(cell.background.name())
               : QStringLiteral("<td>");
      h += cell.bold ? QStringLiteral("<b>") + Esc(cell.text) + QStringLiteral("</b>")
                     : Esc(cell.text);
      h += QStringLiteral("</td>");
    }
    h += QStringLiteral("</tr>") + kCrLf;
  }
  h += QStringLiteral("</tbody>") + kCrLf;
  if (!table.footer.isEmpty()) {
    h += QStringLiteral("<tfoot><tr>");
    for (const QString& f : table.footer)
      h += QStringLiteral("<td><b>") + Esc(f) + QStringLiteral("</b></td>");
    h += QStringLiteral("</tr></tfoot>") + kCrLf;
  }
  h += QStringLiteral("</table>") + kCrLf + QStringLiteral("</body>") + kCrLf +
       QStringLiteral("</html>") + kCrLf;
  return h;
}

QByteArray ExportXml(const ExportTable& table, const QString& title) {
  QByteArray out;
  // Writing into a byte array makes the stream writer produce UTF-8, so the bytes can go to the
  // file without another conversion.
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("table"));
  w.writeAttribute(QStringLiteral("title"), XmlSafe(title));
  w.writeStartElement(QStringLiteral("columns"));
  for (const QString& c : table.captions) w.writeTextElement(QStringLiteral("column"), XmlSafe(c));
  w.writeEndElement();
  // Shared by data rows and footer. Each cell names its column by caption; value(i) gives an empty
  // name instead of failing when a row is longer than the captions.
  auto cells = [&](const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i) {
      w.writeStartElement(QStringLiteral("cell"));
      w.writeAttribute(QStringLiteral("column"), XmlSafe(table.captions.value(i)));
      w.writeCharacters(XmlSafe(texts[i]));
      w.writeEndElement();
    }
  };
  for (const QList<ExportCell>& row : table.rows) {
    w.writeStartElement(QStringLiteral("row"));
    QStringList texts;
    for (const ExportCell& c : row) texts << c.text;
    cells(texts);
    w.writeEndElement();
  }
  if (!table.footer.isEmpty()) {
    w.writeStartElement(QStringLiteral("footer"));
    cells(table.footer);
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

QString TextField(const QString& field) {
  if (!field.contains(QLatin1Char(';')) && !field.contains(QLatin1Char('"')) &&
      !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n')))
    return field;
  QString inner = field;
  // The inner quotes are doubled before the outer ones are added, otherwise the enclosing pair
  // would be doubled too. The field a;"b" becomes "a;""b""".
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString ExportText(const ExportTable& table) {
  QString out;
  // Captions, rows and footer all go through this one step, so quoting, separator and line end are
  // the same throughout.
  auto line = [&](const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << TextField(f);
    out += quoted.join(QLatin1Char(';')) + kCrLf;
  };
  line(table.captions);
  for (const QList<ExportCell>& row : table.rows) {
    QStringList texts;
    for (const ExportCell& c : row) texts << c.text;
    line(texts);
  }
  if (!table.footer.isEmpty()) line(table.footer);
  return out;
}

bool WriteHtmlExport(const QString& path, const ExportTable& table, const QString& subTitle,
                     const QString& header) {
  return WriteBytesAtomic(path, ExportHtml(table, subTitle, header).toUtf8());
}

bool WriteXmlExport(const QString& path, const ExportTable& table, const QString& title) {
  return WriteBytesAtomic(path, ExportXml(table, title));
}

bool WriteTextExport(const QString& path, const ExportTable& table) {
  // The text file is written in code page 1252, unlike the HTML and XML files, which are UTF-8.
  return cp1252::WriteFileAtomic(path, ExportText(table));
}

bool WriteXlsxExport(const QString& path, const ExportTable& table, const QString& title) {
  const QFileInfo target(path);
  // A path without a file name or with a missing folder is refused before anything is created.
  if (target.fileName().isEmpty() || !target.absoluteDir().exists()) return false;
  // The workbook goes to a fresh name in the target's folder and replaces the file only when
  // it is complete.
  const QString temp = target.absoluteDir().filePath(
      QStringLiteral(".") + target.fileName() + QStringLiteral(".") +
      QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp"));
  // Held in a variable because the pointer from constData() lives only as long as the array, and
  // the same name is needed again for the rename.
  const QByteArray tempName = QFile::encodeName(temp);
  lxw_workbook* wb = workbook_new(tempName.constData());
  if (!wb) return false;
  bool ok = true;
  const QByteArray sheetName = QByteArrayLiteral("Tabelle1");
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  // One format per look (decimals, background, bold), so cells that look alike share it instead of
  // each adding another to the workbook. The workbook owns the formats and frees them on closing.
  std::map<std::tuple<int, QRgb, bool>, lxw_format*> formats;
  auto formatOf = [&](int decimals, const QColor& bg, bool isBold) -> lxw_format* {
    if (decimals <= 0 && !bg.isValid() && !isBold) return nullptr;
    // rgb() always has its alpha bits set, so a valid black is 0xFF000000 in the key and does not
    // collide with the 0 for no background.
    const auto key = std::make_tuple(decimals, bg.isValid() ? bg.rgb() : 0u, isBold);
    auto it = formats.find(key);
    if (it != formats.end()) return it->second;
    lxw_format* f = workbook_add_format(wb);
    if (decimals > 0)
      format_set_num_format(
          f, (QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))).toUtf8().constData());
    if (bg.isValid()) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      // Drops the alpha bits, as the library takes colours as plain 0xRRGGBB.
      format_set_bg_color(f, bg.rgb() & 0xFFFFFF);
    }
    if (isBold) format_set_bold(f);
    formats.emplace(key, f);
    return f;
  };
  // Writes one cell, as a number where CellNumber accepts the text and as a string otherwise.
  // Captions bring their shared bold format as base; other cells pass none and get one from
  // formatOf.
  auto put = [&](int r, int c, const QString& text, lxw_format* base, const QColor& bg,
                 bool isBold) {
    // An empty cell is skipped unless it has a background, which still has to be drawn.
    if (text.isEmpty() && !bg.isValid()) return;
    int decimals = 0;
    const auto number = CellNumber(text, &decimals);
    lxw_format* f = base ? base : formatOf(number ? decimals : 0, bg, isBold);
    const lxw_error e =
        number ? worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                        *number, f)
               : worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                        text.toUtf8().constData(), f);
    // One refused cell fails the whole export: the rest is still written, but the temporary file
    // is thrown away at the end.
    if (e != LXW_NO_ERROR) ok = false;
  };
  if (!ws || !bold) ok = false;
  if (ok) {
    lxw_doc_properties props = {};
    const QByteArray t = title.toUtf8();
    props.title = const_cast<char*>(t.constData());
    workbook_set_properties(wb, &props);
    // The captions take row 0 and r is raised before each further row, so three data rows fill 1
    // to 3 and the footer lands on 4.
    int r = 0;
    for (int c = 0; c < table.captions.size(); ++c)
      put(r, c, table.captions[c], bold, QColor(), true);
    for (const QList<ExportCell>& row : table.rows) {
      ++r;
      for (int c = 0; c < row.size(); ++c)
        put(r, c, row[c].text, nullptr, row[c].background, row[c].bold);
    }
    if (!table.footer.isEmpty()) {
      ++r;
      for (int c = 0; c < table.footer.size(); ++c)
        put(r, c, table.footer[c], nullptr, QColor(), true);
    }
    // Five captions give the columns 0 to 4. Without the max, an empty caption list would give -1,
    // which wraps to a huge number in the unsigned column type.
    worksheet_set_column(ws, 0,
                         static_cast<lxw_col_t>(std::max<qsizetype>(table.captions.size(), 1) - 1),
                         14, nullptr);
  }
  // Closing writes the file; it also frees the workbook when something failed before.
  if (workbook_close(wb) != LXW_NO_ERROR) ok = false;
  // The rename must come after the close, which is what writes the file. Both names lie in one
  // folder, so it never has to cross file systems.
  if (ok && QFileInfo(temp).size() > 0 &&
      std::rename(tempName.constData(), QFile::encodeName(path).constData()) == 0)
    return true;
  // Reached by each failure after the workbook was made; the target has not been replaced by then.
  QFile::remove(temp);
  return false;
}

QString sevExport(const ExportTable& table, int iMode, const QString& sDateiName,
                  const QString& title) {
  // Brings an unknown mode to HTML once, so the writer chosen below and the logo step agree on it.
  if (iMode < 0 || iMode > kExportAscii) iMode = kExportHtml;
  const QString& file = sDateiName;
  bool written = false;
  switch (iMode) {
    case kExportExcel: written = WriteXlsxExport(file, table, title); break;
    case kExportXml: written = WriteXmlExport(file, table, title); break;
    case kExportAscii: written = WriteTextExport(file, table); break;
    // The title serves as the page's subtitle here, below the fixed heading; the text export
    // carries no title.
    default: written = WriteHtmlExport(file, table, title, HtmlHeaderBlock()); break;
  }
  if (!written || !QFileInfo(file).isFile()) {
    MsgBox2(QStringLiteral("Export fehlgeschlagen: ") + QDir::toNativeSeparators(file) + kCrLf +
                WriteFailureReason(file),
            16, QString());
    return QString();
  }
  if (iMode == kExportHtml) {
    // The page refers to the logo without a folder; a logo that cannot be copied leaves the
    // page without its picture but whole.
    CopyFolderFiles(ProgramFolder(), QFileInfo(file).absolutePath(), kLogo);
  }
  // Every format the same: the user learns where the file went and may open it.
  const int answer =
      MsgBox2(QStringLiteral("Datei wurde gespeichert: ") + kCrLf + QDir::toNativeSeparators(file) +
                  kCrLf + QStringLiteral("Soll die Datei öffnen werden?"),
              36, QString());
  if (answer == mb2::kYes && !ShellOpen(file)) {
    // No program for the kind of file: said as for the certificates, "Ja" is not lost unseen.
    static const char* const kKinds[] = {"HTML", "Excel", "XML", "Text"};
    const int kind = iMode >= 0 && iMode < 4 ? iMode : 0;
    MsgBox2(QStringLiteral("Die Datei kann nicht geöffnet werden: es ist kein Programm für ") +
                QString::fromLatin1(kKinds[kind]) + QStringLiteral("-Dateien eingerichtet."),
            48, QString());
  }
  // The path is returned even when the user declines or opening fails, since the export itself
  // succeeded.
  return file;
}
