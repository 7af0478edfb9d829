#pragma once
// Export of the competition's result grids: an HTML page with the program's logo, an Excel
// workbook, an XML file and ";"-separated text. Every file is written through a temporary
// file and a rename, so a failed export leaves no half-written file behind.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class ResultGrid;

struct ExportCell {
  QString text;
  QColor background;  // invalid: none
  bool bold = false;  // the fastest lap's mark
};

// What a grid shows: the captions, the data rows and, when shown, the footer row.
struct ExportTable {
  QStringList captions;
  QList<QList<ExportCell>> rows;
  QStringList footer;  // empty: no footer row
};

// The grid's columns in the order the user sees them; hidden columns are left out.
ExportTable TableOfGrid(const ResultGrid& grid);

enum ExportMode : int { kExportHtml = 0, kExportExcel = 1, kExportXml = 2, kExportAscii = 3 };

// The format combo's items, in mode order.
QStringList ExportModeNames();
// The mode of a combo text; a text that is no item is HTML.
int ExportModeOf(const QString& comboText);
// ".htm", ".xlsx", ".xml" or ".txt"; a mode outside is HTML's.
QString ExportExtension(int mode);
// The file the chosen name stands for: the name itself, with the mode's extension added when
// it does not end in it.
QString ExportFileName(const QString& chosen, int mode);
// The save dialog's file type for the mode ("HTML (*.htm)").
QString ExportFileFilter(int mode);

// The block the HTML page carries above its table: the logo, a spacer and an empty cell.
QString HtmlHeaderBlock();
// The HTML page's title.
QString HtmlPageTitle();

QString ExportHtml(const ExportTable& table, const QString& subTitle, const QString& header);
QByteArray ExportXml(const ExportTable& table, const QString& title);
// One line per row, fields separated by ";", each line ending with CR LF.
QString ExportText(const ExportTable& table);
// A field enclosed in double quotes (inner ones doubled) when it holds ";", '"' or a line break.
QString TextField(const QString& field);

// Each writes the whole file or leaves the old one as it was; false when it failed.
bool WriteHtmlExport(const QString& path, const ExportTable& table, const QString& subTitle,
                     const QString& header);
bool WriteXlsxExport(const QString& path, const ExportTable& table, const QString& title);
bool WriteXmlExport(const QString& path, const ExportTable& table, const QString& title);
bool WriteTextExport(const QString& path, const ExportTable& table);

// One export: the file sDateiName is written. HTML gets the logo from the
// program folder beside it; every format then says where the file went and offers to open
// it. A failure is reported with its file name. Returns the file written, empty when it failed.
QString sevExport(const ExportTable& table, int iMode, const QString& sDateiName,
                  const QString& title);
