#pragma once
// A register: the driver or the car table. Two text files in the data folder hold it: the data
// file (TAB-separated, header line first, Windows-1252, CR LF) and the column-definition file
// (INI format, one section per column). The table is a model that the register window shows;
// everything else reads it through GetRowCount, GetColumnCount, GetCellText and
// GetColumnCaption. Rows are 1 to GetRowCount; column 0 is the fixed ID column, columns 1 to
// GetColumnCount the others. A row number is the driver's (or car's) number outside the
// register; a sort reorders the rows.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

// Column type codes (key Type). A picture column is 512 or 513.
namespace coltype {
constexpr int kText = 1;
constexpr int kCheckBox = 2;
constexpr int kUrl = 4;
constexpr int kEmail = 8;
constexpr int kDocument = 16;
constexpr int kComboBox = 32;
constexpr int kComboList = 64;
constexpr int kPassword = 128;
constexpr int kImage = 513;
inline bool IsPicture(int code) { return code == 512 || code == 513; }
}  // namespace coltype

// One column of the data file's header, as the definition file describes it.
struct ColumnDefinitionRecord {
  QString sColumnName;
  QString sSortType;
  QString sSortOrder;
  QString sInputType;
  int16_t iPosition = 0;
  bool bVisible = false;
  bool bLockEdit = false;
  bool bFixCol = false;
  QString sCaption;
  bool bGroup = false;
  QString sTypeCode;
  bool bDataChanged = false;  // element 0 only
};

// What tells the two registers apart.
enum class RegisterKind { Driver, Car };

class RegisterTable : public QAbstractTableModel {
  Q_OBJECT
 public:
  // A column as the grid holds it.
  struct Column {
    QString key;      // the name in lower case, or the column number for a column added by the user
    QString caption;  // header text
    int typeCode = 0;
    int inputType = 0;
    int sortType = 0;
    bool visible = true;
    bool lockEdit = false;
    // Holds numbers only: the ID column, and a column defined as "Zahlen" (a Type key that
    // names no type; a column without the key is untyped text).
    bool numbers = false;
  };

  explicit RegisterTable(RegisterKind kind, QObject* parent = nullptr);

  RegisterKind kind() const { return kind_; }

  // The table view of the rest of the program.
  long GetRowCount() const { return rows_.size(); }
  long GetColumnCount() const { return columns_.isEmpty() ? 0 : columns_.size() - 1; }
  // "" for row 0 and anything outside the table.
  QString GetCellText(long iRow, long iCol) const;
  // "" outside 1..GetColumnCount.
  QString GetColumnCaption(long iCol) const;
  // Appends an empty row at the end; returns its number.
  long AddRow();
  // A TAB, CR or LF becomes a blank, so a cell cannot shift columns or rows of the file.
  // False outside the table.
  bool SetCellText(long iRow, long iCol, const QString& sText);
  // The column's type code (0 outside the table).
  int ColumnType(long iCol) const;
  const Column* column(long iCol) const;
  Column* column(long iCol);
  // Grid column by key, compared without regard to case; -1 when there is none.
  long FindColumnByKey(const QString& key) const;
  // Deletes rows (numbers 1..) and sets the changed flag.
  void DeleteRows(QList<long> rows);
  // Removes a column; the definitions keep their entries.
  bool RemoveColumn(long iCol);
  // A new caption; with bWriteDefinition the column's definition keys are written under it
  // too, so its type survives the next load, and the changed flag is set.
  void RenameColumn(long iCol, const QString& sCaption, bool bWriteDefinition);

  // Files of this register.
  QString sTableFile;
  QString sDefinitionFile;
  // The picture folder (ending in '/') and the mark of paths relative to it.
  QString PictureFolder() const;
  QString PictureMark() const;
  // The picture column of the look-ups (iDriverImageColumn / iCarImageColumn).
  int16_t& PictureColumnSetting() const;

  // Column definitions and the columns with a fixed meaning, each register its own.
  QVector<ColumnDefinitionRecord> gColumnDefs;
  long gGroupColumn = 0;
  long gImageColumn = 0;
  long gIdColumn = 0;
  long gNameColumn = 0;
  long gImageColumnType = 0;

  bool DataChanged() const { return !gColumnDefs.isEmpty() && gColumnDefs[0].bDataChanged; }
  void SetDataChanged(bool on);
  // True once a load ran to its end; a half-loaded register is never written.
  bool LoadComplete() const { return loadComplete_; }
  // True once DataOpen ran.
  bool Opened() const { return opened_; }

  // The window's load: definitions reset, files set, table loaded, then the look-ups'
  // picture column set to the first picture column (kept when there is none).
  void DataOpen();
  // DataOpen once.
  void EnsureOpened();
  // The whole load from sTableFile and sDefinitionFile, default files written when missing.
  void SevGrid_Save_Load();
  bool FeldLesen(const QString& sFileName_DEF, const QString& sTrenner,
                 const QString& sFileName_TYP);
  // The data rows of the file into the table; false when the file cannot be read.
  bool GridFuellen(const QString& sFileName, const QString& sTrenner);
  // Writes the table into sFileName. False (logged "SpeichernGrid", file and changed flag
  // left as they were) when writing failed, and without writing when the load did not complete.
  bool SpeichernGrid(const QString& sFileName, const QString& sTrenner);
  bool Save() { return SpeichernGrid(sTableFile, QStringLiteral("\t")); }
  // Gives the last row the next number in the ID column and returns it: one above the largest
  // number there; a cell that holds no number is passed over.
  long NeueZeilenNummer();
  // An edit of a number column that is not a number is refused with a message naming the
  // column; the cell keeps what it held. False when refused.
  bool AcceptsEdit(long iCol, const QString& sText) const;
  // Distinct values of a combo column in order of first appearance; empty for other types.
  QStringList FeldGruppe(long iSpalte) const;
  // The group list: the distinct values of the group column.
  QStringList Groups() const { return FeldGruppe(gGroupColumn); }
  // Display order of the columns (column numbers, the fixed column included), as the
  // definitions' positions and the user's moves leave it; the window's header follows it.
  QVector<int> DisplayOrder() const;
  void SetDisplayOrder(const QVector<int>& order);
  int DisplayPosition(long iCol) const;
  void ApplyColumnPositions();
  // Writes each column's display position into the definition file.
  void SaveColumnPositions();
  // The user's new column; returns its column number.
  long AddUserColumn(const QString& sName, const QString& sTypeName, const QString& sInputType);
  // The first column 1..GetColumnCount of picture type (with bNeedsRow1: whose row 1 is
  // not empty either); 0 when there is none.
  long FirstPictureColumn(bool bNeedsRow1) const;

  // The detail list of a row: caption, TAB, ": ", cell text for columns 1..n (a password
  // column masked); and the first picture column's existing file, "" when none.
  QStringList DetailLines(long iRow) const;
  QString DetailPicture(long iRow) const;

  // Look-ups (DriverPicFilenameCheck, SetFahrerBild, DriverIDNum_Search and the car twins).
  QString PicFilenameCheck(const QString& sPath) const;
  QString PictureFile(const QString& sName, long iIDNUM) const;
  long IDNumSearch(const QString& sGroupe, const QString& sName, const QString& sPicFilename) const;
  // How a chosen picture file is stored in a cell: below the picture folder as the mark
  // followed by its path there, anywhere else as it is.
  QString StoredPicturePath(const QString& sChosen) const;

  // Model.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Empties rows and columns.
  void Clear();

 signals:
  // An edit through the view (row and column numbers of the table).
  void cellEdited(long iRow, long iCol, const QString& sText);

 private:
  void addColumn(const Column& c);
  void addColumns(const QVector<Column>& added);
  void writeDefaultDataFile();
  bool writeDefaultDefinitionFile();

  RegisterKind kind_;
  QVector<Column> columns_;
  QVector<QStringList> rows_;
  QVector<int> displayOrder_;
  bool loadComplete_ = false;
  bool feldLesenOk_ = false;
  bool opened_ = false;
  mutable bool refusing_ = false;
};

// Type codes and names of the definition file.
// The type name a code is written with ("" for 0).
QString TypeNameOfCode(int code);
// Turns a Type value into its code, replaces the value by the code's text and returns the code.
// "TYPE_IMAGE" also sets the table's image, ID and name columns to 3, 0 and 2.
int16_t TypeNameToCode(QString& sType, RegisterTable* table = nullptr);

// The new-column panel's type list: entries and the type name each one stores.
struct ColumnTypeEntry {
  QString entry;
  QString typeName;
};
const QVector<ColumnTypeEntry>& NewColumnTypes();
// The type name of a typed or chosen entry: the last equal entry decides, none gives "".
QString TypeNameForEntry(const QString& sEntry);

// Texts of the default files.
QString DefaultDataText(RegisterKind kind);
QString DefaultDefinitionText(const QStringList& header);
