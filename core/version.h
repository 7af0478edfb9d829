#pragma once
// The program's version information and its web site.
#include <QString>

namespace version {
inline const QString kProductName = QStringLiteral("Talmeko");  // product name and trademark
inline const QString kComments = QStringLiteral("Talmeko");
inline const QString kFileDescription = QStringLiteral("Talmeko Zeitmessung für Slot-Bahnen");
constexpr int kMajor = 4;
constexpr int kMinor = 2;
constexpr int kRevision = 0;
// The product's web site; pages below it are joined with "/".
inline const QString kWebAddress = QStringLiteral("https://www.talmeko.de");
}  // namespace version

// "4.2.0": the numbers as plain decimals, no leading zeros.
inline QString VersionText() {
  return QStringLiteral("%1.%2.%3")
      .arg(version::kMajor)
      .arg(version::kMinor)
      .arg(version::kRevision);
}
