/*
 * Keeps the camera's device name and sensitivity in the user's settings and builds two message
 * texts about frame sizes. Saving writes the sensitivity as given; loading sends the stored text
 * through ParseThreshold, so the range is enforced on reading.
 */
#include "camera/camsettings.h"

#include "camera/camrecords.h"
#include "core/basic.h"
#include "core/paths.h"
#include "core/userstore.h"

namespace {
const QString kSection = QStringLiteral("CAM");
const QString kVideoInput = QStringLiteral("VideoInput");
const QString kThreshold = QStringLiteral("Threshold");
}  // namespace

double ParseThreshold(const QString& text) {
  // The range test below is negated so that NaN, which fails both comparisons, is turned away too:
  // 0 and 100 pass, 100.5 becomes 40.
  const std::optional<double> v = basic::CDbl(text);
  // Above 100 no lane could ever fire, and nothing would say why.
  if (!v || !(*v >= 0 && *v <= 100)) return kCamDefaultThreshold;
  return *v;
}

CamSettings LoadCamSettings() {
  CamSettings s;
  s.sVideoInput = GetUserSetting(ProgramFileName(), kSection, kVideoInput, QStringLiteral("0"));
  s.dThreshold =
      ParseThreshold(GetUserSetting(ProgramFileName(), kSection, kThreshold, QStringLiteral("40")));
  return s;
}

void SaveCamSettings(const QString& videoInput, double threshold) {
  if (!videoInput.isEmpty()) SaveUserSetting(ProgramFileName(), kSection, kVideoInput, videoInput);
  SaveUserSetting(ProgramFileName(), kSection, kThreshold, basic::NumToText(threshold));
}

QString ResolutionWarning(const QSize& wanted) {
  return QStringLiteral(
             "Kameraauflösung nicht einstellbar!\r\nEvtl. keine korrekte Erfassung.\r\n\r\n"
             "Ideal: %1 x %2 Pixel")
      .arg(wanted.width())
      .arg(wanted.height());
}

QString FormatReport(const QSize& wanted, const QSize& delivered) {
  // A default QSize is -1 x -1, so without a delivered size qMax makes the report end in IST:0/0.
  return QStringLiteral("Videoformat X/Y SOLL: %1/%2  IST:%3/%4")
      .arg(wanted.width())
      .arg(wanted.height())
      .arg(qMax(0, delivered.width()))
      .arg(qMax(0, delivered.height()));
}
