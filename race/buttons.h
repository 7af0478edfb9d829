#pragma once
// The main window's function buttons CmdF(0..7) and its key handler. Other subsystems press
// buttons 0 (Start), 2 (Stop) and 6 (mode) through CmdF_Click.
#include <QtCore/qnamespace.h>
#include <cstdint>

class QKeyEvent;

// 0 Start, 1 options, 2 Stop, 3 lane change, 4 results, 5 drivers, 6 mode, 7 lap-time window.
// A failure is written to the error log as "CmdF_Click (<Index>)", without a message box.
void CmdF_Click(int16_t Index);

// KeyCode is a virtual key code and may be changed (Space becomes P); Shift: 1 Shift, 2 Ctrl,
// 4 Alt.
void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
// The start-light window hands its keys to the main window here.
void frmMainFormKeyDown(int16_t& KeyCode, int16_t Shift);

// Driver-name button Cmd(Index) of the two-lane screen: a lap event in test mode, otherwise
// the driver register picks the lane's driver.
void cmd_Click(int16_t Index);
// Check box chk(0) "mit Startampel einblenden" of the pause panel (its state is in the model).
void chk_Click(int16_t Index);

// Virtual key codes the key handler knows.
namespace vk {
constexpr int16_t kSpace = 32;
constexpr int16_t kDigit0 = 48;   // "0".."9" are 48..57
constexpr int16_t kLetterA = 65;  // "A".."Z" are 65..90
constexpr int16_t kNumpad0 = 96;  // keypad digits 96..105
constexpr int16_t kF1 = 112;      // F1..F24 are 112..135
constexpr int16_t kOem102 = 226;  // "<" ">" beside the left Shift key
constexpr int16_t kShift = 1;
constexpr int16_t kCtrl = 2;
constexpr int16_t kAlt = 4;
}  // namespace vk

struct VirtualKey {
  int16_t KeyCode = 0;  // 0: a key the handler has no code for
  int16_t Shift = 0;
};

// A Qt key with its modifiers as the key handler takes it. Keypad digits keep their own
// codes, so they never switch lanes; a key with no code here gives 0.
VirtualKey VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);
VirtualKey VirtualKeyFromQt(const QKeyEvent& event);
