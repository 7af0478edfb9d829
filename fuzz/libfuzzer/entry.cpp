// One libFuzzer program per target: TALMEKO_FUZZ_FN names the target's function.
#include <QApplication>

#include "fuzz/fuzztarget.h"

void TALMEKO_FUZZ_FN(const QByteArray& data);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit it would outlive Qt's own statics (the SQL connections).
  new QApplication(*argc, *argv);
  FuzzSetUpEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TALMEKO_FUZZ_FN(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
