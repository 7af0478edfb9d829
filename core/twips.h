#pragma once
// Design sizes are given in twips; on screen they become pixels at a fixed 15 twips per pixel.
// Sizes that are stored stay in twips.
constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest pixel, halves away from zero.
constexpr int TwipsToPixels(double twips) {
  return static_cast<int>(twips / kTwipsPerPixel + (twips < 0 ? -0.5 : 0.5));
}
constexpr int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
