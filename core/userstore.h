#pragma once
// The per-user settings store (QSettings, native format). The windows' placements, column
// widths and table layouts are kept in it by ui/userstore.h.
//
// Two application names: the product name ("Talmeko") holds the window placements under the
// window's name; the program file's name ("talmeko") holds the column widths under the window's
// name followed by the grid's name, and the table layouts under "GridWidth".
#include <QSettings>
#include <QString>
#include <memory>

// Text values addressed by application name, section and key; a missing key gives def.
QString GetUserSetting(const QString& appName, const QString& section, const QString& key,
                       const QString& def = QString());
void SaveUserSetting(const QString& appName, const QString& section, const QString& key,
                     const QString& value);
// The store of one application name.
std::unique_ptr<QSettings> OpenUserStore(const QString& appName);

// While one lives, GetUserSetting and SaveUserSetting share one open store per application
// name instead of opening it for each value (opening looks at four files on disk).
class UserStoreBatch {
 public:
  UserStoreBatch();
  ~UserStoreBatch();
  UserStoreBatch(const UserStoreBatch&) = delete;
  UserStoreBatch& operator=(const UserStoreBatch&) = delete;
};

// The store's key of a value: section and key joined by a slash.
QString UserStoreKey(const QString& section, const QString& key);
