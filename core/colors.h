#pragma once
// Colours as the windows' colour properties hold them: red in the low byte, blue in the third.
#include <cstdint>

namespace colour {

constexpr int32_t Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

constexpr int32_t kRed = Rgb(255, 0, 0);
constexpr int32_t kGreen = Rgb(0, 255, 0);
constexpr int32_t kYellow = Rgb(255, 255, 0);
constexpr int32_t kBlue = Rgb(0, 0, 255);
constexpr int32_t kMagenta = Rgb(255, 0, 255);
constexpr int32_t kWhite = Rgb(255, 255, 255);
constexpr int32_t kBlack = Rgb(0, 0, 0);

static_assert(kRed == 255 && kGreen == 65280 && kYellow == 65535 && kBlue == 16711680 &&
              kMagenta == 16711935 && kWhite == 16777215);

}  // namespace colour
