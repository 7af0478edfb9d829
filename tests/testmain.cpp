// Every test program starts here: offscreen widgets, the German locale, test-mode paths.
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <gmock/gmock.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's leak check: what the system's sound client (PulseAudio, loaded by Qt
// Multimedia) keeps until the end is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
