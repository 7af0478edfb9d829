#include "core/userstore.h"

namespace {
const QString kOrganisation = QStringLiteral("Talmeko");
}  // namespace

QString UserStoreKey(const QString& section, const QString& key) {
  return section + QLatin1Char('/') + key;
}

std::unique_ptr<QSettings> OpenUserStore(const QString& appName) {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                     appName);
}

QString GetUserSetting(const QString& appName, const QString& section, const QString& key,
                       const QString& def) {
  auto s = OpenUserStore(appName);
  const QVariant v = s->value(UserStoreKey(section, key));
  return v.isValid() ? v.toString() : def;
}

void SaveUserSetting(const QString& appName, const QString& section, const QString& key,
                     const QString& value) {
  auto s = OpenUserStore(appName);
  s->setValue(UserStoreKey(section, key), value);
}
