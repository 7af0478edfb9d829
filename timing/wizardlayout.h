#pragma once
// What the wizard's files share of its layout: the window's size and the twips-to-pixels step.
// Include after the Qt headers.

namespace wizardlayout {
constexpr int T(int twips) { return twips / 15; }
constexpr int kW = 6180, kH = 3675;
}  // namespace wizardlayout
