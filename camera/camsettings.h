#pragma once
// The camera's per-user settings (application = the program file's name, section "CAM") and
// the texts of the device set-up.
#include <QSize>
#include <QString>

struct CamSettings {
  QString sVideoInput;  // the chosen device's name; "0" when none was saved
  double dThreshold = 40;
};

CamSettings LoadCamSettings();
// An empty device name leaves the stored one as it is.
void SaveCamSettings(const QString& videoInput, double threshold);
// The sensitivity of a stored text: a number 0 to 100 in the system's format, else 40.
double ParseThreshold(const QString& text);

// The warning when the device does not deliver the wanted size.
QString ResolutionWarning(const QSize& wanted);
// Debug mode's report of the wanted and the delivered size.
QString FormatReport(const QSize& wanted, const QSize& delivered);
