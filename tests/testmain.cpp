// Every test program starts here: offscreen widgets, the German locale, test-mode paths.
#include <gmock/gmock.h>

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__) && defined(TALMEKO_LSAN_SUPPRESSIONS)
// The sanitizer build's leak check passes over what system libraries keep until the end.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" TALMEKO_LSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QStandardPaths::setTestModeEnabled(true);
  // Test programs run side by side: each process keeps its own per-user store, so one test's
  // stored window and grid layouts never reach another's.
  QTemporaryDir userStore;
  if (userStore.isValid())
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userStore.path());
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
