/*
 * Keeps per-user text values in QSettings. Each read or write goes through Store, which opens a
 * store for that one call, or takes it from a shared map while a UserStoreBatch lives.
 */
#include "core/userstore.h"

#include <map>

namespace {
const QString kOrganisation = QStringLiteral("Talmeko");

// Counts the live batches, so nested ones share the same stores and only the last to end closes
// them.
int gBatches = 0;
std::map<QString, std::unique_ptr<QSettings>>& BatchStores() {
  static std::map<QString, std::unique_ptr<QSettings>> stores;
  return stores;
}

// The batch's store of the name, else a store of the caller's own (held in owned).
QSettings& Store(const QString& appName, std::unique_ptr<QSettings>& owned) {
  if (gBatches == 0) {
    owned = OpenUserStore(appName);
    return *owned;
  }
  std::unique_ptr<QSettings>& shared = BatchStores()[appName];
  if (!shared) shared = OpenUserStore(appName);
  return *shared;
}
}  // namespace

UserStoreBatch::UserStoreBatch() { ++gBatches; }

UserStoreBatch::~UserStoreBatch() {
  if (--gBatches == 0) BatchStores().clear();
}

QString UserStoreKey(const QString& section, const QString& key) {
  return section + QLatin1Char('/') + key;
}

std::unique_ptr<QSettings> OpenUserStore(const QString& appName) {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                     appName);
}

QString GetUserSetting(const QString& appName, const QString& section, const QString& key,
                       const QString& def) {
  std::unique_ptr<QSettings> owned;
  const QVariant v = Store(appName, owned).value(UserStoreKey(section, key));
  // Only a missing key gives def; a stored empty text comes back as empty.
  return v.isValid() ? v.toString() : def;
}

void SaveUserSetting(const QString& appName, const QString& section, const QString& key,
                     const QString& value) {
  // Declared before the call so that the store outlives setValue; its destruction on return writes
  // the value out.
  std::unique_ptr<QSettings> owned;
  Store(appName, owned).setValue(UserStoreKey(section, key), value);
}
