/*
 * Supplies what the fuzz targets share: the invariant check, a one-time environment, temporary
 * file paths and the splitting of input into fields. FuzzSetUpEnvironment fills gTempDir; as long
 * as that is empty, FuzzTempFile uses the live settings' data folder instead.
 */
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/clock.h"
#include "core/cp1252.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/reset.h"
#include "core/settings.h"
#include "fuzz/fuzztarget.h"

namespace {
FuzzFailureHandler gHandler = nullptr;
QString gTempDir;
}  // namespace

void SetFuzzFailureHandler(FuzzFailureHandler handler) { gHandler = handler; }

void FuzzCheck(bool ok, const char* what, const QString& detail) {
  if (ok) return;
  // With a handler set the target runs on after a broken invariant, so code behind a check can't
  // rely on it having held.
  if (gHandler) {
    gHandler(what, detail);
    return;
  }
  std::fprintf(stderr, "fuzz invariant broken: %s %s\n", what, qPrintable(detail));
  std::abort();
}

void FuzzSetUpEnvironment() {
  static std::unique_ptr<QTemporaryDir> temp;
  static std::unique_ptr<VirtualTime> time;
  static std::unique_ptr<ScriptedPrompts> prompts;
  // The folder doubles as the mark that set-up is done; a second call changes nothing.
  if (temp) return;
  temp = std::make_unique<QTemporaryDir>();
  qputenv("PUBLIC", temp->path().toUtf8());
  SetProgramFileName(QStringLiteral("talmeko"));
  const QString data = QDir(temp->path()).filePath(QStringLiteral("talmeko"));
  QDir().mkpath(data);
  time = std::make_unique<VirtualTime>();
  prompts = std::make_unique<ScriptedPrompts>();
  ResetCore();
  Live().sDataFolder = data;
  InitExactTimer();
  gTempDir = temp->path();
}

QString FuzzTempFile(const QString& name) {
  const QString dir = gTempDir.isEmpty() ? Live().sDataFolder : gTempDir;
  return QDir(dir).filePath(name);
}

QStringList FuzzFields(const QByteArray& data, int n, QByteArray* rest) {
  QStringList fields;
  qsizetype at = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype lf = data.indexOf('\n', at);
    if (lf < 0) {
      // Too few line feeds still give n fields, so callers may index them all: "a\nb" with n = 3
      // gives "a", "b", "" and an empty rest.
      fields << cp1252::Decode(data.mid(at));
      at = data.size();
      continue;
    }
    fields << cp1252::Decode(data.mid(at, lf - at));
    at = lf + 1;
  }
  *rest = data.mid(at);
  return fields;
}
