/*
 * Calculates on number tables, string lists and packed colours without keeping state of its own.
 * The table functions cut the count to the table's end before they scan. Sorting more than two
 * names draws from the same Rnd() as the random numbers, so it moves that sequence on. Blending
 * splits both colours with the Get functions and packs the result with Rgb.
 */
#include "core/helpers.h"

#include <QString>
#include <algorithm>

#include "core/basic.h"
#include "core/random.h"

namespace {
uint32_t Rgb(double r, double g, double b) {
  // Clamped before the cast, because converting a negative double to unsigned is undefined; a
  // fraction is cut off.
  auto part = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
  return part(r) + 256u * part(g) + 65536u * part(b);
}

// Capitals letter by letter, so that a sharp s stays one character as it does in the
// 8-bit code page.
QString Caps(const QString& s) {
  QString r = s;
  for (QChar& c : r) c = c.toUpper();
  return r;
}

}  // namespace

double Min(const std::vector<double>& aValues, long lCount) {
  if (aValues.size() < 2) return 0;
  double v = aValues[1];
  const long end = std::min<long>(lCount, static_cast<long>(aValues.size()) - 1);
  for (long i = 2; i <= end; ++i)
    if (aValues[i] < v) v = aValues[i];
  return v;
}

double Max(const std::vector<double>& aValues, long lCount) {
  if (aValues.size() < 2) return 0;
  double v = aValues[1];
  const long end = std::min<long>(lCount, static_cast<long>(aValues.size()) - 1);
  for (long i = 2; i <= end; ++i)
    if (aValues[i] > v) v = aValues[i];
  return v;
}

void ShellSort(std::vector<double>& aValues, long lCount) {
  // The size is cast before 1 is subtracted, so an empty table gives -1 and no pass runs.
  const long n = std::min<long>(lCount, static_cast<long>(aValues.size()) - 1);
  for (long gap = n / 2; gap > 0; gap /= 2) {
    bool exchanged;
    // Each gap repeats until a pass exchanges nothing, so the final gap of 1 leaves the table
    // sorted.
    do {
      exchanged = false;
      for (long i = 1; i <= n - gap; ++i) {
        if (aValues[i] > aValues[i + gap]) {
          std::swap(aValues[i], aValues[i + gap]);
          exchanged = true;
        }
      }
    } while (exchanged);
  }
}

void QuickSortStrings(QStringList& aValues) { QuickSortStrings(aValues, 0, aValues.size() - 1); }

void QuickSortStrings(QStringList& aValues, qsizetype lFirst, qsizetype lLast) {
  qsizetype first = std::max<qsizetype>(lFirst, 0);
  qsizetype last = std::min<qsizetype>(lLast, aValues.size() - 1);
  // The smaller side is sorted by recursion, the larger one by the loop, so the stack stays
  // shallow even for a list of equal names.
  while (last > first) {
    if (last - first == 1) {
      if (Caps(aValues[first]) > Caps(aValues[last])) aValues.swapItemsAt(first, last);
      return;
    }
    const qsizetype p =
        first + static_cast<qsizetype>(basic::RoundHalfEven(Rnd() * (last - first)));
    aValues.swapItemsAt(p, last);
    const QString pivot = Caps(aValues[last]);
    qsizetype i = first;
    qsizetype j = last;
    do {
      while (i < last && Caps(aValues[i]) <= pivot) ++i;
      while (i < j && Caps(aValues[j]) >= pivot) --j;
      if (i < j) aValues.swapItemsAt(i, j);
    } while (i < j);
    // i stands on an entry above the pivot or on last itself, so this swap puts the pivot in its
    // final place and both sides leave it out.
    aValues.swapItemsAt(i, last);
    if (i - first < last - i) {
      QuickSortStrings(aValues, first, i - 1);
      first = i + 1;
    } else {
      QuickSortStrings(aValues, i + 1, last);
      last = i - 1;
    }
  }
}

long RandomNumber(double vLower, double vUpper) {
  Randomize();
  // The + 1 lets vLower = 1, vUpper = 6 reach 6: a draw of 0.9 gives Int(6.4) = 6.
  return static_cast<long>(basic::Int((vUpper - vLower + 1) * Rnd() + vLower));
}

// Whole-number division truncates towards zero, as the colour's signed 32-bit value divides.
int16_t GetRed(uint32_t lColor) { return static_cast<int16_t>(static_cast<int32_t>(lColor) & 255); }
// With the top bit set this differs from a shift: 0x80000001 gives green 1, not 0.
int16_t GetGreen(uint32_t lColor) {
  return static_cast<int16_t>((static_cast<int32_t>(lColor) / 256) & 255);
}
int16_t GetBlue(uint32_t lColor) {
  return static_cast<int16_t>((static_cast<int32_t>(lColor) / 65536) & 255);
}

uint32_t BlendColor(uint8_t bPercent, uint32_t lColorFull, uint32_t lColorEmpty) {
  const long c = static_cast<long>(basic::RoundHalfEven(bPercent / 100.0 * 256.0));
  const int full[3] = {GetRed(lColorFull), GetGreen(lColorFull), GetBlue(lColorFull)};
  const int empty[3] = {GetRed(lColorEmpty), GetGreen(lColorEmpty), GetBlue(lColorEmpty)};
  int16_t step[3];
  int16_t value[3];
  for (int k = 0; k < 3; ++k) {
    // Hundredths keep part of the step's fraction, and 25500 still fits 16 bits. Red going from
    // 255 to 0 steps by Int(-99.2) = -100.
    step[k] = static_cast<int16_t>(basic::Int((full[k] - empty[k] + 1) / 256.0 * 100.0));
    value[k] = static_cast<int16_t>(empty[k] * 100);
  }
  for (long i = 0; i <= 256; ++i) {
    // Step 0 already counts and the 255th is the last. At 50 percent c is 128, so 129 steps take
    // red from 25500 to 12600, giving 126.
    if (i < 255)
      for (int k = 0; k < 3; ++k) value[k] = static_cast<int16_t>(value[k] + step[k]);
    if (i == c)
      return Rgb(basic::Int(value[0] / 100.0), basic::Int(value[1] / 100.0),
                 basic::Int(value[2] / 100.0));
  }
  // Reached above 100 percent: 101 already makes c 259, past the loop's end.
  return 0;
}
