#include "core/cp1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/fileutil.h"
#include "core/paths.h"

namespace cp1252 {
namespace {
// 0x80..0x9F; 0 marks the five unused bytes, which map to the C1 controls of the same value.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString Decode(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
      out += QChar(kHigh[b - 0x80]);
    else
      out += QChar(b);
  }
  return out;
}

QByteArray Encode(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
      continue;
    }
    if (u >= 0x80 && u <= 0x9F) {  // the unused bytes round-trip as themselves
      bool used = kHigh[u - 0x80] != 0;
      out += used ? '?' : static_cast<char>(u);
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kHigh[i] == u) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  QString cur;
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) {
      lines << cur;
      cur.clear();
      if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('\n')) {
      lines << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.isEmpty()) lines << cur;
  return lines;
}

QString JoinLines(const QStringList& lines) {
  QString out;
  for (const QString& l : lines) out += l + QStringLiteral("\r\n");
  return out;
}

bool ReadFile(const QString& path, QString* text) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *text = Decode(f.readAll());
  return true;
}

namespace {
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeMark("\xFF\xFE", 2);
const QByteArray kUtf16BeMark("\xFE\xFF", 2);

QStringDecoder Decoder(QStringConverter::Encoding encoding) {
  // The mark is cut off here; a second one is text.
  return QStringDecoder(
      encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

// UTF-8 a line at a time: a line that is no valid UTF-8 is code-page text, as a program that
// knew no marks wrote it into the file.
QString DecodeUtf8Lines(const QByteArray& body) {
  QString text;
  qsizetype from = 0;
  while (from < body.size()) {
    qsizetype to = from;
    while (to < body.size() && body[to] != '\r' && body[to] != '\n') ++to;
    while (to < body.size() && (body[to] == '\r' || body[to] == '\n')) ++to;
    const QByteArray line = body.mid(from, to - from);
    QStringDecoder decoder = Decoder(QStringConverter::Utf8);
    const QString utf8 = decoder.decode(line);
    text += decoder.hasError() ? Decode(line) : utf8;
    from = to;
  }
  return text;
}
}  // namespace

TextForm FormOf(const QByteArray& bytes) {
  if (bytes.startsWith(kUtf8Mark)) return TextForm::Utf8;
  if (bytes.startsWith(kUtf16LeMark)) return TextForm::Utf16Le;
  if (bytes.startsWith(kUtf16BeMark)) return TextForm::Utf16Be;
  return TextForm::CodePage;
}

QString DecodeMarked(const QByteArray& bytes, TextForm* form) {
  *form = FormOf(bytes);
  switch (*form) {
    case TextForm::Utf8: return DecodeUtf8Lines(bytes.mid(kUtf8Mark.size()));
    case TextForm::Utf16Le:
      return Decoder(QStringConverter::Utf16LE).decode(bytes.mid(kUtf16LeMark.size()));
    case TextForm::Utf16Be:
      return Decoder(QStringConverter::Utf16BE).decode(bytes.mid(kUtf16BeMark.size()));
    case TextForm::CodePage: break;
  }
  return Decode(bytes);
}

QByteArray EncodeMarked(const QString& text, TextForm form) {
  switch (form) {
    case TextForm::Utf8: return kUtf8Mark + text.toUtf8();
    case TextForm::Utf16Le: {
      QStringEncoder encoder(QStringConverter::Utf16LE);
      return kUtf16LeMark + QByteArray(encoder.encode(text));
    }
    case TextForm::Utf16Be: {
      QStringEncoder encoder(QStringConverter::Utf16BE);
      return kUtf16BeMark + QByteArray(encoder.encode(text));
    }
    case TextForm::CodePage: break;
  }
  return Encode(text);
}

bool ReadMarkedFile(const QString& path, QString* text, TextForm* form) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *text = DecodeMarked(f.readAll(), form);
  return true;
}

bool ReadLines(const QString& path, QStringList* lines) {
  QString text;
  if (!ReadFile(path, &text)) return false;
  *lines = SplitLines(text);
  return true;
}

bool WriteFileAtomic(const QString& path, const QString& text) {
  return WriteBytesAtomic(path, Encode(text));
}

bool WriteMarkedFileAtomic(const QString& path, const QString& text, TextForm form) {
  return WriteBytesAtomic(path, EncodeMarked(text, form));
}

bool AppendFile(const QString& path, const QString& text) {
  if (!MaySave(path)) return false;
  QFile f(path);
  const bool existed = f.exists();
  // Unbuffered, so a failed write is seen here and nothing is left to go out on close.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
  const qint64 before = f.isSequential() ? 0 : f.size();
  const QByteArray bytes = Encode(text);
  if (f.write(bytes) == bytes.size()) return true;
  // A short append (full disk) is taken back, so the file never ends in half a line; a file
  // this append made goes again instead of staying behind empty.
  if (!f.isSequential()) {
    f.resize(before);
    if (!existed) {
      f.close();
      f.remove();
    }
  }
  return false;
}

}  // namespace cp1252
