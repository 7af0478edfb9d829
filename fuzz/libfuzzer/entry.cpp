// One libFuzzer program per target: TALMEKO_FUZZ_TARGET names it.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzztarget.h"

namespace {
const FuzzTarget* gTarget = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  FuzzSetUpEnvironment();
  gTarget = FindFuzzTarget(QStringLiteral(TALMEKO_FUZZ_TARGET));
  if (!gTarget) {
    std::fprintf(stderr, "no fuzz target %s\n", TALMEKO_FUZZ_TARGET);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gTarget->run(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
