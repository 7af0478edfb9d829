#pragma once
// Painting helpers of the windows: colour gradients and rounded window corners. Colours are
// red + 256 * green + 65536 * blue.
#include <cstdint>

class QImage;
class QPainter;
class QPixmap;
class QPushButton;
class QStyleOptionButton;
class QWidget;

// Paints bands from colour B (bottom for iDirection 1, else the right edge) to colour A (top
// or left) over the whole target. A widget gets the picture as its background.
void FillGradient(QPainter& painter, int iWidth, int iHeight, uint32_t lColorA, uint32_t lColorB,
                  int iDirection);
void FillGradient(QImage& frmTarget, uint32_t lColorA, uint32_t lColorB, int iDirection);
void FillGradient(QPixmap& frmTarget, uint32_t lColorA, uint32_t lColorB, int iDirection);
void FillGradient(QWidget* frmTarget, uint32_t lColorA, uint32_t lColorB, int iDirection);

// Cuts the window to its rectangle with corners rounded by iRadius x iRadius pixels.
void RoundFormCorners(QWidget* frm, int iRadius);

// Paints a push button (its style option as the button gives it) with a caption that wraps
// onto further lines where one is too narrow.
void PaintWrappedButton(QPushButton* button, QStyleOptionButton opt);

// The gradient's band count back to unset (it is fixed by the first gradient painted).
void ResetGradientBands();
