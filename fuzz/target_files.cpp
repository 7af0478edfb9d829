// The register, records and points files, and the HTML templates.
#include <QFile>
#include <set>

#include "core/cp1252.h"
#include "core/settings.h"
#include "fuzz/fuzztarget.h"
#include "records/overall.h"
#include "records/points.h"
#include "records/ranking.h"
#include "records/templates.h"
#include "registers/registertable.h"

namespace {

bool Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Cells of a loaded register, row by row.
QList<QStringList> Cells(const RegisterTable& t) {
  QList<QStringList> rows;
  for (long r = 1; r <= t.GetRowCount(); ++r) {
    QStringList row;
    for (long c = 0; c <= t.GetColumnCount(); ++c) row << t.GetCellText(r, c);
    // A one-column row with an empty cell is saved as an empty line, which reading skips.
    if (row.join(QString()).isEmpty() && t.GetColumnCount() == 0) continue;
    rows << row;
  }
  return rows;
}

}  // namespace

// Input: the first byte picks the register, then the .def file, a line "@@@", the .dat file.
void FuzzRegister(const QByteArray& data) {
  if (data.isEmpty()) return;
  const RegisterKind kind = (data[0] & 1) ? RegisterKind::Car : RegisterKind::Driver;
  const QByteArray body = data.mid(1);
  const qsizetype cut = body.indexOf("@@@\n");
  const QByteArray def = cut < 0 ? QByteArray() : body.left(cut);
  const QByteArray dat = cut < 0 ? body : body.mid(cut + 4);
  const QString datPath = FuzzTempFile(QStringLiteral("fuzz.dat"));
  const QString defPath = FuzzTempFile(QStringLiteral("fuzz.def"));
  if (!Put(datPath, dat) || !Put(defPath, def)) return;

  RegisterTable first(kind);
  first.sTableFile = datPath;
  first.sDefinitionFile = defPath;
  first.SevGrid_Save_Load();
  if (!first.LoadComplete()) return;
  const QList<QStringList> cells = Cells(first);
  for (long c = 1; c <= first.GetColumnCount(); ++c) (void)first.ColumnType(c);

  // What was written reads back as the same table.
  const QString savedPath = FuzzTempFile(QStringLiteral("fuzz-saved.dat"));
  if (!first.SpeichernGrid(savedPath, QStringLiteral("\t"))) return;
  RegisterTable second(kind);
  second.sTableFile = savedPath;
  second.sDefinitionFile = defPath;
  second.SevGrid_Save_Load();
  FuzzCheck(second.LoadComplete(), "register: saved file does not load");
  FuzzCheck(Cells(second) == cells, "register: saved table reads back differently");
}

// Input: the records file (.lst).
void FuzzRecordsFile(const QByteArray& data) {
  const QString path = FuzzTempFile(QStringLiteral("fuzz.lst"));
  if (!Put(path, data)) return;
  std::vector<RaceLogRow> rows;
  if (!ReadRaceLog(path, &rows)) return;
  std::vector<RaceLogRow> again;
  ReadRaceLog(path, &again);
  FuzzCheck(again.size() == rows.size(), "records: second reading differs");
  for (size_t i = 0; i < rows.size() && i < again.size(); ++i)
    FuzzCheck(rows[i].col == again[i].col, "records: second reading differs");
  for (const RaceLogRow& r : rows) (void)ParseRaceDate(r.col[RaceLogRow::kDate]);
  const auto ranking = OverallRanking(rows);
  std::set<QString> names;
  for (size_t i = 0; i < ranking.size(); ++i) {
    FuzzCheck(ranking[i].iPosition == static_cast<int>(i + 1), "records: positions not 1, 2, 3");
    FuzzCheck(names.insert(ranking[i].sDriverName).second, "records: a driver twice");
    if (i > 0)
      FuzzCheck(ranking[i - 1].iPoints >= ranking[i].iPoints, "records: ranking not by points");
  }
}

// Input: the first byte picks the lane count, the rest is the points file (.pkt).
void FuzzPointsFile(const QByteArray& data) {
  if (data.isEmpty()) return;
  SettingsRecord& s = Live();
  s.iLaneCount = static_cast<int16_t>(1 + static_cast<unsigned char>(data[0]) % 8);
  s.sRaceLogFolder = FuzzTempFile(QString());
  const QString path = FuzzTempFile(PointsFileName(s.iLaneCount));
  if (!Put(path, data.mid(1))) return;
  LoadPointsTable();
  const auto first = gPointsTable.at(0).aPlacePoints;
  FuzzCheck(first[0] == 0, "points: place 0 earns points");
  const QByteArray written = Bytes(path);
  LoadPointsTable();
  FuzzCheck(Bytes(path) == written, "points: second reading wrote to the file again");
  // With one lane a missing key is written as 1 while place 1 keeps its default of 8 (as the
  // records tests expect), so only more lanes read the same twice.
  if (s.iLaneCount >= 2)
    FuzzCheck(gPointsTable.at(0).aPlacePoints == first, "points: second reading differs");
  QFile::remove(path);
}

// Input: a placeholder and its value on the first two lines, the template after them.
void FuzzTemplate(const QByteArray& data) {
  QByteArray file;
  const QStringList f = FuzzFields(data, 2, &file);
  const QString path = FuzzTempFile(QStringLiteral("fuzz.htm"));
  if (!Put(path, file)) return;
  TemplateEncoding enc = TemplateEncoding::Cp1252;
  const QString text = HTMLVorlageLesen(path, &enc);
  FuzzCheck(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")), "template: no line end");
  FuzzCheck(HTMLVorlageLesen(path) == text, "template: second reading differs");

  const QString escaped = HtmlEscape(f[1]);
  for (QChar c : {QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('"'), QLatin1Char('\'')})
    FuzzCheck(!escaped.contains(c), "template: escaped text keeps markup", escaped);
  const QString part = SafeFileNamePart(f[1]);
  FuzzCheck(part.size() == f[1].size() && !part.startsWith(QLatin1Char('.')),
            "template: file name part", part);
  for (QChar c : part)
    FuzzCheck(c.unicode() >= 32 && c.unicode() != 127 && !QStringLiteral("/\\:*?\"<>|").contains(c),
              "template: file name part keeps a refused character", part);

  // The filled text written in the template's encoding reads back line by line.
  const QString filled = FillPlaceholders(text, {{f[0], escaped}});
  const QString out = FuzzTempFile(QStringLiteral("fuzz-out.htm"));
  FuzzCheck(WriteTemplateOutput(out, filled, enc), "template: output not written");
  TemplateEncoding again = enc;
  const QString back = HTMLVorlageLesen(out, &again);
  if (again != enc) return;  // the filled bytes may be valid UTF-8 where the template was not
  QString expected;
  for (const QString& line : cp1252::SplitLines(filled + QStringLiteral("\r\n")))
    expected += line + QStringLiteral("\r\n");
  FuzzCheck(back == expected, "template: output reads back differently");
}
