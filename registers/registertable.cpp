/*
 * Keeps a driver or car register as a Qt table model, loaded from a tab-separated data file and an
 * INI-style definition file that describes its columns. EnsureOpened() leads through DataOpen() to
 * SevGrid_Save_Load(), where FeldLesen() builds the columns, GridFuellen() the rows and
 * ApplyColumnPositions() the display order. Only a load that went through completely lets
 * SpeichernGrid() write the data file. Methods that take a row number count from 1, model indexes
 * from 0; columns count from 0 in both, and column 0 is the fixed first field. The flag for
 * unsaved changes sits in the first entry of gColumnDefs.
 */
#include "registers/registertable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <optional>

#include "core/basic.h"
#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"

namespace {

const QString kTab = QStringLiteral("\t");

// A definition value that is neither a truth word nor a number ends the reading.
struct BadValue {};

// The comparison is exact, including case, and an unknown or empty word gives 0, so a misspelt
// definition value acts like a missing one and raises no error.
int CodeOf(const QString& value, std::initializer_list<std::pair<const char*, int>> table) {
  for (const auto& [name, code] : table)
    if (value == QLatin1String(name)) return code;
  return 0;
}

// SortLess() compares codes 1 and 4 as numbers and 2 and 3 as dates; the other codes, 0 included,
// sort as text.
int SortTypeCode(const QString& v) {
  return CodeOf(v, {{"SORT_NUMERIC", 1},
                    {"SORT_DATE", 2},
                    {"SORT_DATETIME", 3},
                    {"SORT_CURRENCY", 4},
                    {"SORT_IMAGE", 5},
                    {"SORT_TAG", 6}});
}
int SortOrderCode(const QString& v) {
  return CodeOf(v, {{"SORT_NONE", 0}, {"SORT_ASC", 1}, {"SORT_DESC", 2}});
}
int InputTypeCode(const QString& v) {
  return CodeOf(v, {{"INPUT_TEXT", 0},
                    {"INPUT_NUMERIC", 1},
                    {"INPUT_DATE", 2},
                    {"INPUT_TIME", 3},
                    {"INPUT_CURRENCY", 4},
                    {"INPUT_UPPERCASE", 5},
                    {"INPUT_LOWERCASE", 6},
                    {"INPUT_DATETIME", 7},
                    {"INPUT_IPADDRESS", 8},
                    {"INPUT_SUBNETMASK", 9},
                    {"INPUT_USER", 10}});
}

// "True"/"False" in any case, or a number (0 false); empty gives the default.
bool TruthValue(const QString& v, bool def) {
  if (v.isEmpty()) return def;
  if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  const std::optional<double> d = basic::CDbl(v);
  // FeldLesen() catches this and gives up on the whole definition, so one unreadable value there
  // is not silently replaced by the default.
  if (!d) throw BadValue{};
  return *d != 0;
}

int16_t WholeNumber(const QString& v, int16_t def) {
  if (v.isEmpty()) return def;
  const std::optional<double> d = basic::CDbl(v);
  if (!d) throw BadValue{};
  // The value must also fit 16 bits; a number that CInt() cannot convert ends the reading like a
  // text does.
  const std::optional<int16_t> i = basic::CInt(*d);
  if (!i) throw BadValue{};
  return *i;
}

// A TAB, CR or LF would shift the file's columns or rows.
QString CellSafe(QString s) {
  // Each character is replaced one for one, so a CR LF pair leaves two spaces and the length stays
  // the same.
  for (QChar& c : s)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      c = QLatin1Char(' ');
  return s;
}

std::optional<QDateTime> AsDate(const QString& s) {
  // The whole text has to fit a pattern, so the longest comes first and a value with hours and
  // minutes but no seconds is caught by the second.
  for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
    const QDateTime d = QDateTime::fromString(s.trimmed(), QLatin1String(f));
    if (d.isValid()) return d;
  }
  return std::nullopt;
}

// Numbers as numbers and dates as dates where the column sorts so and both cells read so;
// everything else as text without regard to case.
bool SortLess(const QString& a, const QString& b, int sortType) {
  // With a number column "9" comes before "10", where a text comparison would put "10" first.
  if (sortType == 1 || sortType == 4) {
    const auto x = basic::CDbl(a), y = basic::CDbl(b);
    if (x && y) return *x < *y;
    // Reached when at most one side is a number. If neither is, both optionals are empty and
    // equal, and the text comparison at the end decides.
    if (x != y) return x.has_value();  // numbers before text
  } else if (sortType == 2 || sortType == 3) {
    const auto x = AsDate(a), y = AsDate(b);
    if (x && y) return *x < *y;
  }
  return a.compare(b, Qt::CaseInsensitive) < 0;
}

QString Folder(QString folder, const QString& fallbackName) {
  if (folder.isEmpty()) folder = JoinPath(Live().sDataFolder, fallbackName);
  // Callers append file names directly and compare prefixes with the result, so it has to end in a
  // slash.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Whether the definition text has the key in the section (found as the reads find them,
// without regard to case, the first section of the name): an empty Type is a number column,
// a missing one an untyped column.
bool HasIniKey(const QString& text, const QString& section, const QString& key) {
  bool inSection = false;
  bool seen = false;
  for (const QString& raw : cp1252::SplitLines(text)) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // The next section header ends the search, since a later section of the same name is not
      // looked at.
      if (inSection) return false;
      inSection = !seen && line.mid(1, line.size() - 2).trimmed().compare(
                               section, Qt::CaseInsensitive) == 0;
      seen = seen || inSection;
      continue;
    }
    if (!inSection) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line "Type =" counts as present although its value is empty. A line that begins with "="
    // has no key and is passed over.
    if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

namespace {
const std::pair<const char*, int> kTypes[] = {
    {"TYPE_TEXT", 1},       {"TYPE_CHECKBOX", 2},   {"TYPE_URL", 4},
    {"TYPE_EMAIL", 8},      {"TYPE_DOCUMENT", 16},  {"TYPE_COMBOBOX", 32},
    {"TYPE_COMBOLIST", 64}, {"TYPE_PASSWORD", 128}, {"TYPE_IMAGE", 513}};
}  // namespace

QString TypeNameOfCode(int code) {
  // 512 is accepted as a second code for pictures. Code 0 has no entry in the table and gives an
  // empty name.
  if (code == 512) code = coltype::kImage;
  for (const auto& [name, c] : kTypes)
    if (c == code) return QLatin1String(name);
  return QString();
}

// sType goes in as a type name and comes out as the decimal code: "TYPE_CHECKBOX" becomes "2", an
// empty or unknown name "0". A caller that still needs the name has to use it before the call.
int16_t TypeNameToCode(QString& sType, RegisterTable* table) {
  int16_t code = 0;
  for (const auto& [name, c] : kTypes) {
    if (sType == QLatin1String(name)) {
      code = static_cast<int16_t>(c);
      break;
    }
  }
  // A picture type also sets the table's special columns to the layout of the default files: ID in
  // 0, name in 2, picture in 3. These numbers do not depend on which column is being read.
  if (code == coltype::kImage && table) {
    table->gImageColumn = 3;
    table->gIdColumn = 0;
    table->gNameColumn = 2;
  }
  sType = QString::number(code);
  return code;
}

const QVector<ColumnTypeEntry>& NewColumnTypes() {
  // "Zahlen" has an empty type name on purpose of the format: AddUserColumn() gives code 0 and the
  // numbers-only mark for it.
  static const QVector<ColumnTypeEntry> kEntries = {
      {QStringLiteral("Zahlen"), QString()},
      {QStringLiteral("Text"), QStringLiteral("TYPE_TEXT")},
      {QStringLiteral("Kästchen"), QStringLiteral("TYPE_CHECKBOX")},
      {QStringLiteral("Homepage"), QStringLiteral("TYPE_URL")},
      {QStringLiteral("E-Mail"), QStringLiteral("TYPE_EMAIL")},
      {QStringLiteral("Dokument"), QStringLiteral("TYPE_DOCUMENT")},
      {QStringLiteral("Auswahlbox"), QStringLiteral("TYPE_COMBOBOX")},
      {QString(), QStringLiteral("TYPE_COMBOLIST")},
      {QString(), QStringLiteral("TYPE_PASSWORD")},
      {QStringLiteral("Bild"), QStringLiteral("TYPE_IMAGE")},
  };
  return kEntries;
}

QString TypeNameForEntry(const QString& sEntry) {
  QString name;
  for (const ColumnTypeEntry& e : NewColumnTypes())
    if (e.entry == sEntry) name = e.typeName;
  return name;
}

QString DefaultDataText(RegisterKind kind) {
  QStringList lines;
  if (kind == RegisterKind::Driver) {
    lines << QStringLiteral("ID\tGruppe\tName\tBild\tInfo");
    // arg() replaces both %1 in one go, so the first row has ID 1 and the name "Driver 1".
    for (int i = 1; i <= 4; ++i) lines << QStringLiteral("%1\tPrivat\tDriver %1\t\t").arg(i);
  } else {
    lines << QStringLiteral("ID\tGruppe\tAuto\tBild\tInfo\tFuel\tBreak\tSpeed");
    const char* cars[][2] = {{"F1", "Mc Laren"}, {"F1", "Ferrari"},  {"F1", "Mercedes"},
                             {"DTM", "Ford"},    {"DTM", "Audi A4"}, {"DTM", "BMW X4"},
                             {"DTM", "Porsche"}};
    // These rows have six fields under a header of eight. The 100 falls under Fuel, and
    // GridFuellen() fills Break and Speed with empty cells.
    for (const auto& c : cars)
      lines << QStringLiteral("0\t%1\t%2\t\t\t100").arg(QLatin1String(c[0]), QLatin1String(c[1]));
  }
  return cp1252::JoinLines(lines);
}

QString DefaultDefinitionText(const QStringList& header) {
  QStringList lines;
  // Sections are named after the header fields, because FeldLesen() looks each column up by that
  // name. Only columns 1 and 3 get a Type line; the others have no such key and so stay untyped
  // instead of becoming number columns.
  for (int i = 0; i < header.size(); ++i) {
    lines << QLatin1Char('[') + header[i] + QLatin1Char(']');
    if (i == 1) lines << QStringLiteral("Type=TYPE_COMBOBOX");
    if (i == 3) lines << QStringLiteral("Type=TYPE_IMAGE");
    lines << QStringLiteral("InputType=0") << QStringLiteral("SortType = SORT_NUMERIC")
          << QStringLiteral("Visibel = True") << QStringLiteral("LockEdit = False");
    if (i == 0) lines << QStringLiteral("FixCol = True");
    lines << QStringLiteral("Bezeichnung = ") + header[i];
  }
  return cp1252::JoinLines(lines);
}

RegisterTable::RegisterTable(RegisterKind kind, QObject* parent)
    : QAbstractTableModel(parent), gColumnDefs(1), kind_(kind) {}

// A row or column outside the table, or a row shorter than the column number, reads as an empty
// text. Callers can therefore probe freely but cannot tell a missing cell from an empty one.
QString RegisterTable::GetCellText(long iRow, long iCol) const {
  if (iRow < 1 || iRow > rows_.size()) return QString();
  const QStringList& r = rows_[iRow - 1];
  if (iCol < 0 || iCol >= r.size()) return QString();
  return r[iCol];
}

// Column 0 gives no caption here; headerData() does show it.
QString RegisterTable::GetColumnCaption(long iCol) const {
  if (iCol < 1 || iCol > GetColumnCount()) return QString();
  return columns_[iCol].caption;
}

// Returns the new row's number counted from 1, so the first row of an empty table is 1. The
// changed flag is left to the caller.
long RegisterTable::AddRow() {
  const int n = rows_.size();
  beginInsertRows(QModelIndex(), n, n);
  QStringList r;
  for (int c = 0; c < columns_.size(); ++c) r << QString();
  rows_.append(r);
  endInsertRows();
  return n + 1;
}

// Writes the cell and tells the views, but neither sets the changed flag nor emits cellEdited();
// setData() adds both for edits by the user. Other callers have to set the flag themselves.
bool RegisterTable::SetCellText(long iRow, long iCol, const QString& sText) {
  if (iRow < 1 || iRow > rows_.size() || iCol < 0 || iCol >= columns_.size()) return false;
  QStringList& r = rows_[iRow - 1];
  while (r.size() <= iCol) r << QString();
  r[iCol] = CellSafe(sText);
  const QModelIndex i = index(iRow - 1, iCol);
  emit dataChanged(i, i);
  return true;
}

int RegisterTable::ColumnType(long iCol) const {
  const Column* c = column(iCol);
  return c ? c->typeCode : 0;
}

const RegisterTable::Column* RegisterTable::column(long iCol) const {
  return iCol >= 0 && iCol < columns_.size() ? &columns_[iCol] : nullptr;
}
RegisterTable::Column* RegisterTable::column(long iCol) {
  return iCol >= 0 && iCol < columns_.size() ? &columns_[iCol] : nullptr;
}

// Compares the internal key, not the visible caption. The key is the lower-case header name from
// the load, or the column number for one added by AddUserColumn(), and renaming does not change
// it.
long RegisterTable::FindColumnByKey(const QString& key) const {
  for (int c = 0; c < columns_.size(); ++c)
    if (columns_[c].key.compare(key, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void RegisterTable::DeleteRows(QList<long> rows) {
  // Removing from the bottom up keeps the remaining numbers valid: for 2, 5, 2 the list becomes 5,
  // 2. Without dropping the repeat, the second 2 would delete the row that had moved up into its
  // place.
  std::sort(rows.begin(), rows.end(), std::greater<long>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  bool any = false;
  for (long r : rows) {
    if (r < 1 || r > rows_.size()) continue;
    beginRemoveRows(QModelIndex(), r - 1, r - 1);
    rows_.remove(r - 1);
    endRemoveRows();
    any = true;
  }
  if (any) SetDataChanged(true);
}

bool RegisterTable::RemoveColumn(long iCol) {
  // Column 0, the fixed first field, cannot be removed.
  if (iCol < 1 || iCol >= columns_.size()) return false;
  beginRemoveColumns(QModelIndex(), iCol, iCol);
  columns_.remove(iCol);
  for (QStringList& r : rows_)
    if (iCol < r.size()) r.removeAt(iCol);
  // The order holds column numbers, so those above the removed one move down. With 0, 3, 1, 2 and
  // column 1 removed, it becomes 0, 3, 2 and then 0, 2, 1. gColumnDefs keeps its entry, so its
  // positions may differ from columns_ afterwards and lookups between the two have to go by key.
  displayOrder_.removeAll(iCol);
  for (int& c : displayOrder_)
    if (c > iCol) --c;
  endRemoveColumns();
  return true;
}

void RegisterTable::RenameColumn(long iCol, const QString& sCaption, bool bWriteDefinition) {
  Column* c = column(iCol);
  if (!c) return;
  const QString caption = CellSafe(sCaption);
  c->caption = caption;
  emit headerDataChanged(Qt::Horizontal, iCol, iCol);
  // Without the definition only the shown caption changes, and the changed flag is left as it is.
  if (!bWriteDefinition) return;
  // The next load looks the column up under the caption the saved header carries.
  const QString f = sDefinitionFile;
  const auto yesNo = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
  IniWriteValue(caption, QStringLiteral("Type"), TypeNameOfCode(c->typeCode), f);
  IniWriteValue(caption, QStringLiteral("InputType"), QString::number(c->inputType), f);
  for (ColumnDefinitionRecord& d : gColumnDefs) {
    if (FindColumnByKey(d.sColumnName) != iCol) continue;
    // The sort type is carried over as the word from the old section, because the column itself
    // holds only its number.
    const QString sortType = IniReadValue(d.sColumnName, QStringLiteral("SortType"), f);
    if (!sortType.isEmpty()) IniWriteValue(caption, QStringLiteral("SortType"), sortType, f);
    d.sCaption = caption;
    break;
  }
  IniWriteValue(caption, QStringLiteral("Visibel"), yesNo(c->visible), f);
  IniWriteValue(caption, QStringLiteral("LockEdit"), yesNo(c->lockEdit), f);
  if (iCol == 0) IniWriteValue(caption, QStringLiteral("FixCol"), QStringLiteral("True"), f);
  IniWriteValue(caption, QStringLiteral("Bezeichnung"), caption, f);
  // The data file's header still has the old caption; the flag gets it saved, so that header and
  // new section fit together.
  SetDataChanged(true);
}

QString RegisterTable::PictureFolder() const {
  const SettingsRecord& s = Live();
  return kind_ == RegisterKind::Driver
             ? Folder(s.sDriverImageFolder, QStringLiteral("DriverImages"))
             : Folder(s.sCarImageFolder, QStringLiteral("CarImages"));
}

// The mark at the start of a cell says that the rest is relative to the picture folder. An empty
// setting means "/".
QString RegisterTable::PictureMark() const {
  const QString& m = kind_ == RegisterKind::Driver ? Live().sDriverImageMark : Live().sCarImageMark;
  return m.isEmpty() ? QStringLiteral("/") : m;
}

// Returns a reference into the live settings, so an assignment to the result, as in DataOpen(),
// changes the setting itself.
int16_t& RegisterTable::PictureColumnSetting() const {
  return kind_ == RegisterKind::Driver ? Live().iDriverImageColumn : Live().iCarImageColumn;
}

void RegisterTable::SetDataChanged(bool on) {
  // The flag needs an entry to live in, even when no columns have been read.
  if (gColumnDefs.isEmpty()) gColumnDefs.resize(1);
  gColumnDefs[0].bDataChanged = on;
}

void RegisterTable::Clear() {
  // The reset covers rows, columns and order together, so views do not see one without the others.
  // gColumnDefs is not touched.
  beginResetModel();
  rows_.clear();
  columns_.clear();
  displayOrder_.clear();
  endResetModel();
}

void RegisterTable::addColumn(const Column& c) { addColumns({c}); }

void RegisterTable::addColumns(const QVector<Column>& added) {
  if (added.isEmpty()) return;
  // One insertion for all: a view attached to the table reworks its header at each.
  const int n = columns_.size();
  beginInsertColumns(QModelIndex(), n, n + static_cast<int>(added.size()) - 1);
  for (const Column& c : added) {
    columns_.append(c);
    displayOrder_.append(static_cast<int>(columns_.size()) - 1);
  }
  // Existing rows grow along with the columns, so each gets an empty cell for every new one.
  for (QStringList& r : rows_)
    for (qsizetype k = 0; k < added.size(); ++k) r << QString();
  endInsertColumns();
}

void RegisterTable::DataOpen() {
  // The fresh list also drops a changed flag left from before.
  gColumnDefs = QVector<ColumnDefinitionRecord>(1);
  const bool driver = kind_ == RegisterKind::Driver;
  sTableFile = JoinPath(Live().sDataFolder,
                        driver ? QStringLiteral("driver.dat") : QStringLiteral("car.dat"));
  sDefinitionFile = JoinPath(Live().sDataFolder,
                             driver ? QStringLiteral("driver.def") : QStringLiteral("car.def"));
  SevGrid_Save_Load();
  const long pic = FirstPictureColumn(false);
  // If the table has no picture column, the setting keeps its earlier value.
  if (pic > 0) PictureColumnSetting() = static_cast<int16_t>(pic);
  // Set even when the load failed, so EnsureOpened() does not repeat the attempt and its messages
  // at each call.
  opened_ = true;
}

void RegisterTable::EnsureOpened() {
  if (!opened_) DataOpen();
}

void RegisterTable::SevGrid_Save_Load() {
  const QString where = QStringLiteral("SevGrid_Save_Load");
  // Cleared first, so that every early return below leaves a table that SpeichernGrid() refuses to
  // write.
  loadComplete_ = false;
  Clear();
  QString table = sTableFile;
  QString definition = sDefinitionFile;
  // A run that may not save in the data folder shows a missing table or definition as a first
  // run would, from a copy of the defaults outside it; nothing there is written or asked about.
  QTemporaryDir defaults;
  // Both files have to be writable; if either is not, neither default is created in the data
  // folder.
  const bool readOnly = !MaySave(sTableFile) || !MaySave(sDefinitionFile);
  if (readOnly && (!FileExists(table) || !FileExists(definition))) {
    if (!FileExists(table)) {
      // Only the local path moves to the temporary folder; sTableFile keeps naming the real file.
      // The folder disappears when this method returns, by which time its content is in memory.
      table = defaults.filePath(QFileInfo(sTableFile).fileName());
      if (!defaults.isValid() || !cp1252::WriteFileAtomic(table, DefaultDataText(kind_))) return;
    }
    if (!FileExists(definition)) {
      QStringList lines;
      definition = defaults.filePath(QFileInfo(sDefinitionFile).fileName());
      if (!defaults.isValid() || !cp1252::ReadLines(table, &lines) ||
          !cp1252::WriteFileAtomic(definition, DefaultDefinitionText(lines.value(0).split(kTab))))
        return;
    }
  }
  // After the read-only branch both files exist, so these two steps create defaults only in a run
  // that may save.
  if (!FileExists(table) && !cp1252::WriteFileAtomic(table, DefaultDataText(kind_))) {
    WriteLogFile(where, err::kPathFileAccess, true);
    return;
  }
  if (!FileExists(definition)) {
    QStringList lines;
    if (!cp1252::ReadLines(table, &lines)) {
      WriteLogFile(where, err::kPathFileAccess, true);
      return;
    }
    const QString header = lines.value(0);
    // An empty header gives no definition to write. The load goes on to FeldLesen(), which reports
    // the error.
    if (!header.isEmpty() &&
        !cp1252::WriteFileAtomic(definition, DefaultDefinitionText(header.split(kTab)))) {
      WriteLogFile(where, err::kPathFileAccess, true);
      return;
    }
  }
  feldLesenOk_ = true;
  if (!FeldLesen(table, kTab, definition)) return;
  if (!GridFuellen(table, kTab)) {
    WriteLogFile(where, err::kFileNotFound, true);
    return;
  }
  // 0 stands for no group column found, and column 1 then takes that part.
  if (gGroupColumn == 0) gGroupColumn = 1;
  ApplyColumnPositions();
  // After a bad definition value FeldLesen() returns true but clears feldLesenOk_. The load then
  // runs to its end, yet the table does not count as complete and cannot overwrite the data file.
  loadComplete_ = feldLesenOk_;
}

// The parameter names mislead: sFileName_DEF receives the data file, whose first line names the
// columns, and sFileName_TYP the definition file. False stops the load; a bad definition value
// returns true with feldLesenOk_ cleared.
bool RegisterTable::FeldLesen(const QString& sFileName_DEF, const QString& sTrenner,
                              const QString& sFileName_TYP) {
  const QString where = QStringLiteral("FeldLesen");
  IniReadBatch batch;  // every column's keys from one reading of the definition file
  QString text;
  if (!cp1252::ReadFile(sFileName_DEF, &text)) {
    feldLesenOk_ = false;
    WriteLogFile(where, err::kFileNotFound, true);
    return false;
  }
  const QStringList lines = cp1252::SplitLines(text);
  if (lines.isEmpty()) {
    feldLesenOk_ = false;
    MsgBox(QStringLiteral("Keine Daten vorhanden!"), vb::OKOnly);
    return false;
  }
  if (lines[0].isEmpty()) {
    feldLesenOk_ = false;
    WriteLogFile(where, err::kSubscriptOutOfRange, true);
    return false;
  }
  const QStringList names = lines[0].split(sTrenner);
  gColumnDefs = QVector<ColumnDefinitionRecord>(names.size());
  QString definitions;
  // The raw text is needed next to IniReadValue(), whose empty result does not show whether the
  // key is missing or has no value.
  cp1252::ReadFile(sFileName_TYP, &definitions);
  QVector<bool> numberColumns(names.size(), false);
  gImageColumnType = coltype::kImage;
  try {
    for (int i = 0; i < names.size(); ++i) {
      ColumnDefinitionRecord& d = gColumnDefs[i];
      d.sColumnName = names[i];
      auto read = [&](const char* key) {
        return IniReadValue(d.sColumnName, QLatin1String(key), sFileName_TYP);
      };
      d.sSortType = QString::number(SortTypeCode(read("SortType")));
      d.sSortOrder = QString::number(SortOrderCode(read("Sort")));
      d.sInputType = QString::number(InputTypeCode(read("InputType")));
      // A missing position defaults to the column's own number, so the column stays where the file
      // has it.
      d.iPosition = WholeNumber(read("Position"), static_cast<int16_t>(i));
      d.bVisible = TruthValue(read("Visibel"), true);
      d.bLockEdit = TruthValue(read("LockEdit"), false);
      d.bFixCol = TruthValue(read("FixCol"), false);
      const QString caption = read("Bezeichnung");
      d.sCaption = caption.isEmpty() ? d.sColumnName : caption;
      const QString group = read("Group");
      d.bGroup = TruthValue(group, false);
      // The first column from 1 on that has a Group value wins, since 0 still means none found.
      if (!group.isEmpty() && gGroupColumn == 0) gGroupColumn = i;
      QString type = read("Type");
      // This has to come before TypeNameToCode(), which replaces the text by a number, so that it
      // would no longer be empty.
      numberColumns[i] = type.isEmpty() && HasIniKey(definitions, d.sColumnName, QStringLiteral("Type"));
      TypeNameToCode(type, this);
      d.sTypeCode = type;
    }
  } catch (const BadValue&) {
    // The columns are added only after the loop, so at this point the table has none, not even
    // those read before the bad value.
    feldLesenOk_ = false;
    WriteLogFile(where, err::kTypeMismatch, true);
    return true;
  }
  // The file keeps one fixed cell per row, the first field: only column 0 can be fixed.
  QVector<Column> columns;
  for (int k = 0; k < gColumnDefs.size(); ++k) {
    const ColumnDefinitionRecord& d = gColumnDefs[k];
    Column c;
    c.key = d.sColumnName.toLower();
    c.caption = d.sCaption;
    c.sortType = d.sSortType.toInt();
    // Column 0 takes only key, caption and sort type from the definition; visibility, lock, input
    // type and type code keep the defaults of Column.
    if (k > 0) {
      c.visible = d.bVisible;
      c.inputType = d.sInputType.toInt();
      c.lockEdit = d.bLockEdit;
      c.typeCode = d.sTypeCode.toInt();
      c.numbers = numberColumns[k];
    }
    columns << c;
  }
  // Added before GridFuellen() runs, which cuts and pads each row to the number of columns.
  addColumns(columns);
  return true;
}

bool RegisterTable::GridFuellen(const QString& sFileName, const QString& sTrenner) {
  QStringList lines;
  if (!cp1252::ReadLines(sFileName, &lines)) return false;
  QVector<QStringList> rows;
  for (int n = 0; n < lines.size(); ++n) {
    if (lines[n].isEmpty() || n == 0) continue;
    QStringList fields = lines[n].split(sTrenner);
    // Fields beyond the table's columns have no column: they are dropped.
    while (fields.size() > columns_.size()) fields.removeLast();
    while (fields.size() < columns_.size()) fields << QString();
    rows << fields;
  }
  if (!rows.isEmpty()) {
    // One insertion for all rows, so attached views update once and not per line.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size() + rows.size() - 1);
    rows_ += rows;
    endInsertRows();
  }
  return true;
}

bool RegisterTable::SpeichernGrid(const QString& sFileName, const QString& sTrenner) {
  // A table that was not loaded whole would wipe the file.
  if (!loadComplete_) return false;
  QStringList lines;
  QStringList header;
  // The header is written from the captions, and the next load takes them as column names and
  // looks up their sections. That is why RenameColumn() and AddUserColumn() write a section under
  // the caption.
  for (const Column& c : columns_) header << c.caption;
  lines << header.join(sTrenner);
  // Rows go out in their present order, so a sort done on screen is saved too. Columns keep the
  // order of columns_; a changed display order does not reach this file.
  for (const QStringList& r : rows_) {
    QStringList cells = r;
    while (cells.size() < columns_.size()) cells << QString();
    lines << cells.mid(0, columns_.size()).join(sTrenner);
  }
  const QString text = cp1252::JoinLines(lines);
  // One key per file, so a later successful save can take back the entry that a failed one left
  // waiting.
  const QString key = QStringLiteral("Register ") + sFileName;
  if (!cp1252::WriteFileAtomic(sFileName, text)) {
    WriteLogFile(QStringLiteral("SpeichernGrid"), err::kPathFileAccess, false);
    // The table as it stands waits for room; the close writes it (and asks while it cannot).
    const QString what = kind_ == RegisterKind::Driver ? QStringLiteral("Fahrerdaten")
                                                       : QStringLiteral("Autodaten");
    // The closure holds its own copy of the text, so what waits is the table as it was at this
    // save, whatever is edited afterwards. The changed flag stays set on this path.
    KeepUnwritten(key, what, sFileName,
                  [sFileName, text] { return cp1252::WriteFileAtomic(sFileName, text); });
    MsgBox(WriteFailureText(QStringLiteral("Die ") + what, sFileName) +
               QStringLiteral("\r\n\r\nEs geht nichts verloren: die Änderungen bleiben im "
                              "Programm und werden beim nächsten Speichern oder beim Beenden "
                              "noch einmal geschrieben."),
           vb::OKOnly | vb::Exclamation, AppTitle());
    return false;
  }
  UnwrittenDone(key);
  SetDataChanged(false);
  return true;
}

// Takes the largest ID plus one and writes it into the last row, so it belongs directly after
// AddRow(). With the IDs 1, 4, "x" and an empty new cell the result is 5. Deleting the row with
// the largest ID frees that number again. An empty table gives 1 and nothing is written.
long RegisterTable::NeueZeilenNummer() {
  double largest = 0;
  for (long r = 1; r <= GetRowCount(); ++r) {
    const QString cell = GetCellText(r, gIdColumn);
    if (cell.isEmpty()) continue;
    // A cell that is no number (a file edited by hand) numbers nothing: the new row still
    // gets a number of its own.
    const std::optional<double> v = basic::CDbl(cell);
    if (!v) continue;
    if (*v > 0 && *v > largest) largest = basic::RoundHalfEven(*v);
  }
  const long next = static_cast<long>(largest) + 1;
  if (GetRowCount() > 0) SetCellText(GetRowCount(), gIdColumn, QString::number(next));
  return next;
}

// Gives the distinct values of a choice column in order of first appearance, the empty one
// included if a row has it. Other column types give an empty list.
QStringList RegisterTable::FeldGruppe(long iSpalte) const {
  QStringList values;
  const int type = ColumnType(iSpalte);
  if (type != coltype::kComboBox && type != coltype::kComboList) return values;
  for (long r = 1; r <= GetRowCount(); ++r) {
    const QString v = GetCellText(r, iSpalte);
    if (!values.contains(v)) values << v;
  }
  return values;
}

QVector<int> RegisterTable::DisplayOrder() const { return displayOrder_; }

void RegisterTable::SetDisplayOrder(const QVector<int>& order) {
  if (order.size() != columns_.size()) return;
  QVector<int> sorted = order;
  // Only a full permutation is taken over. For three columns 0, 2, 2 has the right length, but
  // sorted it shows 2 at place 1 and is refused, so no column can vanish or appear twice.
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < sorted.size(); ++i)
    if (sorted[i] != i) return;
  displayOrder_ = order;
}

int RegisterTable::DisplayPosition(long iCol) const {
  return displayOrder_.indexOf(static_cast<int>(iCol));
}

// Position 0 means none given, and column 0 is not moved by its own entry. With positions 3, 1, 2
// for columns 1, 2, 3 the placing runs 2, 3, 1, and the order goes from 0, 1, 2, 3 over 0, 2, 1, 3
// to 0, 2, 3, 1.
void RegisterTable::ApplyColumnPositions() {
  QVector<int> defs;
  QVector<int> positions;
  for (int i = 1; i < gColumnDefs.size(); ++i) {
    defs << i;
    if (gColumnDefs[i].iPosition != 0) positions << gColumnDefs[i].iPosition;
  }
  // An order the user left (every position once) is placed from the first position on: each
  // column goes straight to its place and moves none placed before it, so the order comes back
  // whole. Hand-written positions that repeat are applied one after the other.
  std::sort(positions.begin(), positions.end());
  if (std::adjacent_find(positions.begin(), positions.end()) == positions.end()) {
    std::stable_sort(defs.begin(), defs.end(), [this](int a, int b) {
      return gColumnDefs[a].iPosition < gColumnDefs[b].iPosition;
    });
  }
  for (int i : defs) {
    const ColumnDefinitionRecord& d = gColumnDefs[i];
    if (d.iPosition == 0) continue;
    const long col = FindColumnByKey(d.sCaption);
    if (col < 0) continue;
    displayOrder_.removeAll(static_cast<int>(col));
    // The limit is taken after the column has been removed, so the size is the place at the very
    // end and a position that is too large lands there.
    const int pos = std::clamp<int>(d.iPosition, 0, displayOrder_.size());
    displayOrder_.insert(pos, static_cast<int>(col));
  }
}

void RegisterTable::SaveColumnPositions() {
  for (int i = 1; i < gColumnDefs.size(); ++i) {
    const ColumnDefinitionRecord& d = gColumnDefs[i];
    const long col = FindColumnByKey(d.sColumnName);
    // Definitions whose column has been removed find no key and are passed over.
    if (col < 0) continue;
    const QString pos = QString::number(DisplayPosition(col));
    IniWriteValue(d.sColumnName, QStringLiteral("Position"), pos, sDefinitionFile);
  }
}

// Appends a column and returns its number. In a table with columns 0 to 4 the new one is 5, with
// "5" as its key and definition name and sName only as its caption.
long RegisterTable::AddUserColumn(const QString& sName, const QString& sTypeName,
                                  const QString& sInputType) {
  const QString name = CellSafe(sName);
  const long n = GetColumnCount() + 1;
  // Worked out before the column is added, since afterwards its own caption would match.
  const bool captionTaken = FindColumnByKey(name) >= 0 || [&] {
    for (const Column& c : columns_)
      if (c.caption.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  }();
  Column c;
  c.key = QString::number(n);
  c.caption = name;
  addColumn(c);
  gColumnDefs.resize(n + 1);
  ColumnDefinitionRecord& d = gColumnDefs[n];
  d = ColumnDefinitionRecord();
  d.sColumnName = QString::number(n);
  d.sCaption = name;
  d.sTypeCode = sTypeName;
  d.sInputType = QStringLiteral("0");
  d.bVisible = true;
  const int code = TypeNameToCode(d.sTypeCode, this);
  columns_[n].typeCode = code;
  // An empty type name means the "Zahlen" entry. An unknown name also gives code 0, but does not
  // restrict the column to numbers.
  columns_[n].numbers = code == 0 && sTypeName.isEmpty();
  columns_[n].inputType = sInputType.toInt();
  auto write = [&](const QString& section) {
    IniWriteValue(section, QStringLiteral("Bezeichnung"), name, sDefinitionFile);
    IniWriteValue(section, QStringLiteral("Type"), sTypeName, sDefinitionFile);
    IniWriteValue(section, QStringLiteral("InputType"), QStringLiteral("0"), sDefinitionFile);
  };
  write(d.sColumnName);
  // The saved header carries the caption, and the next load looks the column up under it.
  if (!captionTaken) write(name);
  return n;
}

// 0 means none, which is unambiguous because the search begins at column 1. With bNeedsRow1 a
// picture column counts only if the first row has something in it.
long RegisterTable::FirstPictureColumn(bool bNeedsRow1) const {
  for (long c = 1; c <= GetColumnCount(); ++c) {
    if (!coltype::IsPicture(ColumnType(c))) continue;
    if (bNeedsRow1 && GetCellText(1, c).isEmpty()) continue;
    return c;
  }
  return 0;
}

QStringList RegisterTable::DetailLines(long iRow) const {
  QStringList out;
  if (iRow < 1 || iRow > GetRowCount()) return out;
  for (long c = 1; c <= GetColumnCount(); ++c) {
    QString cell = GetCellText(iRow, c);
    // The stars match the length of the text, as in data().
    if (ColumnType(c) == coltype::kPassword) cell = QString(cell.size(), QLatin1Char('*'));
    out << columns_[c].caption + QStringLiteral("\t: ") + cell;
  }
  return out;
}

QString RegisterTable::DetailPicture(long iRow) const {
  if (iRow < 1 || iRow > GetRowCount()) return QString();
  for (long c = 1; c <= GetColumnCount(); ++c) {
    if (!coltype::IsPicture(ColumnType(c))) continue;
    const QString cell = GetCellText(iRow, c);
    if (cell.isEmpty()) continue;
    const QString file = PicFilenameCheck(cell);
    // A picture whose file is missing does not end the search; the next picture column gets its
    // turn.
    if (!file.isEmpty()) return file;
  }
  return QString();
}

// Turns a cell into an existing file, or an empty text. With the mark "/" and the folder
// "/data/DriverImages/", the cell "/Max.jpg" gives "/data/DriverImages/Max.jpg". The picture
// folder goes before an absolute path of the same spelling, and backslashes in the relative part
// are read as slashes.
QString RegisterTable::PicFilenameCheck(const QString& sPath) const {
  const QString mark = PictureMark();
  if (sPath.startsWith(mark)) {
    QString rel = sPath.mid(mark.size());
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString inFolder = PictureFolder() + rel;
    if (FileExists(inFolder)) return inFolder;
    // On Linux an absolute path begins with the mark as well.
    if (QDir::isAbsolutePath(sPath) && FileExists(sPath)) return sPath;
    return QString();
  }
  return FileExists(sPath) ? sPath : QString();
}

// iIDNUM is a row number as IDNumSearch() returns it, not the ID in column 0. At 0 or below the
// first row with the name is taken; above that the given row must carry the name, and no other row
// is tried.
QString RegisterTable::PictureFile(const QString& sName, long iIDNUM) const {
  long row = 0;
  if (iIDNUM <= 0) {
    for (long r = 1; r <= GetRowCount() && row == 0; ++r)
      if (GetCellText(r, 2) == sName) row = r;
  } else if (iIDNUM <= GetRowCount() && GetCellText(iIDNUM, 2) == sName) {
    row = iIDNUM;
  }
  if (row == 0) return QString();
  const QString file = PicFilenameCheck(GetCellText(row, PictureColumnSetting()));
  return FileExists(file) ? file : QString();
}

// Returns the row number, or 0 if nothing fits. Such a number holds only until rows are sorted or
// deleted.
long RegisterTable::IDNumSearch(const QString& sGroupe, const QString& sName,
                                const QString& sPicFilename) const {
  for (long r = 1; r <= GetRowCount(); ++r) {
    // Without a picture name both sides of the comparison below are empty, so the picture plays no
    // part in the match.
    const QString pic = sPicFilename.isEmpty() ? QString() : GetCellText(r, PictureColumnSetting());
    if (GetCellText(r, 1) == sGroupe && GetCellText(r, 2) == sName && pic == sPicFilename) return r;
  }
  return 0;
}

// The counterpart of PicFilenameCheck(): a file inside the picture folder is stored as mark plus
// remainder, so the folder can move without breaking the entry. Files elsewhere, and the folder
// itself, stay as given.
QString RegisterTable::StoredPicturePath(const QString& sChosen) const {
  const QString folder = PictureFolder();
  if (sChosen.startsWith(folder) && sChosen.size() > folder.size())
    return PictureMark() + sChosen.mid(folder.size());
  return sChosen;
}

int RegisterTable::rowCount(const QModelIndex& parent) const {
  // A table has no child items, so a valid parent gives 0, as Qt expects of a flat model.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RegisterTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RegisterTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const QString text = GetCellText(index.row() + 1, index.column());
  if (role == Qt::DisplayRole) {
    // A password column stays text in the file but is not shown in clear.
    if (ColumnType(index.column()) == coltype::kPassword)
      return QString(text.size(), QLatin1Char('*'));
    return text;
  }
  // The editor gets the real text for a password column too; with the stars, finishing an edit
  // unchanged would store them.
  if (role == Qt::EditRole) return text;
  return QVariant();
}

bool RegisterTable::AcceptsEdit(long iCol, const QString& sText) const {
  const Column* c = column(iCol);
  if (!c || !(c->numbers || iCol == gIdColumn)) return true;
  // Empty is allowed, so a number cell can be cleared.
  if (sText.trimmed().isEmpty() || basic::CDbl(sText)) return true;
  // The editor loses its focus to the message and hands the same text in once more.
  if (refusing_) return false;
  // Set before the message opens, because the second call arrives while MsgBox() is still running.
  // It is refused as well, but without another message.
  refusing_ = true;
  MsgBox(QStringLiteral("Die Spalte „") + c->caption +
             QStringLiteral("“ nimmt nur Zahlen auf: „") + sText +
             QStringLiteral("“ ist keine Zahl.\r\n\r\nDer Eintrag bleibt, wie er war."),
         vb::OKOnly | vb::Exclamation, AppTitle());
  refusing_ = false;
  return false;
}

bool RegisterTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const long row = index.row() + 1, col = index.column();
  if (!AcceptsEdit(col, value.toString())) return false;
  if (!SetCellText(row, col, value.toString())) return false;
  SetDataChanged(true);
  // The stored text is sent and not the value passed in, since CellSafe() may have replaced tabs
  // and line breaks.
  emit cellEdited(row, col, GetCellText(row, col));
  return true;
}

QVariant RegisterTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) {
    const Column* c = column(section);
    return c ? QVariant(c->caption) : QVariant();
  }
  // Row headings count from 1, matching the row numbers the other methods take.
  return section + 1;
}

Qt::ItemFlags RegisterTable::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  const Column* c = column(index.column());
  if (c && !c->lockEdit) f |= Qt::ItemIsEditable;
  return f;
}

// Reorders rows_ itself, so row numbers noted earlier point to other rows afterwards. Fewer than
// two rows need no work.
void RegisterTable::sort(int col, Qt::SortOrder order) {
  if (col < 0 || col >= columns_.size() || rows_.size() < 2) return;
  // This has to come before persistentIndexList() is read, because views may create persistent
  // indexes in answer to the signal.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  QVector<int> perm(rows_.size());
  std::iota(perm.begin(), perm.end(), 0);
  const int type = columns_[col].sortType;
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    const QString& x = rows_[a].value(col);
    const QString& y = rows_[b].value(col);
    // Descending swaps the arguments instead of reversing the result, so rows with equal values
    // keep their order in both directions.
    return order == Qt::AscendingOrder ? SortLess(x, y, type) : SortLess(y, x, type);
  });
  QVector<QStringList> sorted;
  sorted.reserve(rows_.size());
  // The inverse of perm, needed to move indexes. For the IDs 30, 10, 20 in ascending order perm is
  // 1, 2, 0 and newRowOf is 2, 0, 1: the old row 0 now stands in row 2.
  QVector<int> newRowOf(rows_.size());
  for (int i = 0; i < perm.size(); ++i) {
    sorted << rows_[perm[i]];
    newRowOf[perm[i]] = i;
  }
  rows_ = sorted;
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  for (const QModelIndex& i : from) to << index(newRowOf.value(i.row()), i.column());
  // Selection and current cell hang on persistent indexes, so without this step they would stay at
  // the old places and show other rows.
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
