#pragma once
// What the main window's source files share: its design sizes and a few small helpers.
#include <QColor>
#include <QString>
#include <cstdint>

class QLabel;

namespace frmmain {
inline constexpr int32_t kBlack = 0;
inline constexpr int kHeaderRowTwips = 240;
inline constexpr int kMessagePoints = 24;  // the message label's design size
inline constexpr const char* kFormName = "frmMain";
// The folding buttons "X": room for the letter in the window's button frame.
inline constexpr int kCloseBoxPx = 17;
// The gap strip's clock at the design size.
inline constexpr double kClockPoints = 18;
// Keys of the two-lane screen's waiting work beside the model's parts (part * 100 + lane + 1).
inline constexpr int kTwoLaneNamesKey = -1;
inline constexpr int kTwoLaneCaptionsKey = -2;

QColor ToQColor(int32_t c);
QString FontFamily(const QString& face);
// A status-bar panel's text in its font, smaller where the panel is too narrow for it.
void FitPanelText(QLabel* l);
}  // namespace frmmain
