#pragma once
// Text files kept in the system's 8-bit code page: Windows-1252 with CR LF line ends, so that
// files from a German Windows installation read the same here.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cp1252 {

QString Decode(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray Encode(const QString& text);

// Splits at CR LF, lone LF or lone CR. A final line end gives no empty last line.
QStringList SplitLines(const QString& text);
// Joins with CR LF after every line.
QString JoinLines(const QStringList& lines);

// Whole-file helpers. ReadFile returns false when the file cannot be read.
bool ReadFile(const QString& path, QString* text);

// How a file that users edit was stored. Windows editors save Unicode led by a byte-order
// mark, and the mark decides: such a file is read as Unicode and written back in the same
// form, mark first, so its editor finds it unchanged and no character outside the code page
// is lost. In a UTF-8 file a line that is no valid UTF-8 is read as the code page (what a
// program that knew no marks added); the next write stores it as UTF-8.
enum class TextForm { CodePage, Utf8, Utf16Le, Utf16Be };
// The form that bytes starting so are read in.
TextForm FormOf(const QByteArray& bytes);
// The whole file's text without its byte-order mark, and the form it was stored in.
QString DecodeMarked(const QByteArray& bytes, TextForm* form);
// The text in that form, with its mark.
QByteArray EncodeMarked(const QString& text, TextForm form);
bool ReadMarkedFile(const QString& path, QString* text, TextForm* form);
bool ReadLines(const QString& path, QStringList* lines);
// Writes through a temporary file and a rename, so a crash mid-write or a full disk keeps the
// old file whole. False when the new text is not all on disk.
bool WriteFileAtomic(const QString& path, const QString& text);
bool WriteMarkedFileAtomic(const QString& path, const QString& text, TextForm form);
// Appends text (already holding its line ends) to a file, creating it when missing. False when
// not all of it was written; the file then keeps its old length.
bool AppendFile(const QString& path, const QString& text);

}  // namespace cp1252
