#pragma once
// The pictures of the race screen that need no widget to decide: the logo fit, the place box
// over a grid cell, the start-light window's and the black screen's keys, the colour split, and
// the pictures we draw ourselves (lamps, place pictures).
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

namespace pictures {

// The picture of Ws x Hs fitted into a target of Wt x Ht, aspect kept and centred (single
// precision, as the window's fit painter works).
QRectF FitPicture(float Wt, float Ht, float Ws, float Hs);

// The place box over a cell (twips of the main window): the cell less 10 wide and 100 high;
// nothing while the window is minimised or the lane is switched off.
std::optional<QRect> PlaceBox(const QRect& cellTwips, bool minimised, bool laneInactive);

// What a key in the start-light window does: STOPP, and whether the main window's key handling
// also sees it. F3 acted on as STOPP is not passed on (the main window's F3 would stop again).
struct StartLightKey {
  bool stop = false;
  bool passOn = false;
};
StartLightKey StartLightKeyAction(int16_t KeyCode, int16_t Shift, int16_t iSimulation);

// The black screen's own keys: Ctrl+N on, Shift+N off, every other key nothing.
std::optional<bool> BlackScreenKeyAction(int16_t KeyCode, int16_t Shift);

// Red, green and blue of a colour (red in the low byte); the remainders keep the sign of a
// negative value.
bool SplitRGB(int32_t lColor, int16_t& iRed, int16_t& iGreen, int16_t& iBlue);
// "255, 0, 0"
QString GetRGBText(int32_t lColor);

// The start light's pictures: 1 dark column, 2 the red lamps lit, 3 side light red, 4 green.
QPixmap LampPicture(int16_t n);
// The main window's image list: 4 no place, 5 first, 6 second (two-lane screen); 7 no place and
// 8..15 places 1..8 (grid). Empty for other numbers.
QPixmap PlacePicture(int16_t n);
// The petrol pump of the pit-stop frame, this many pixels high (no font has to have it).
QPixmap FuelPumpPicture(int height);

}  // namespace pictures
