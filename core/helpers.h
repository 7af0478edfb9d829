#pragma once
// Small calculation helpers: tables of Doubles indexed from 1, string sorting, random whole
// numbers and colours. Colours are red + 256 * green + 65536 * blue.
#include <QStringList>
#include <cstdint>
#include <vector>

// Smallest / largest of entries 1..lCount (index 0 is not read). Below 2 entries the result
// is entry 1; the scan stops at the end of the table; an empty table gives 0.
double Min(const std::vector<double>& aValues, long lCount);
double Max(const std::vector<double>& aValues, long lCount);

// Sorts entries 1..lCount ascending in place (never past the end of the table).
void ShellSort(std::vector<double>& aValues, long lCount);

// Sorts ascending by the character codes of the texts in capitals ("anna" and "ANNA" are
// equal, umlauts come after Z). The pivot is drawn from Rnd(). Without a range the whole
// list; a range reaching past the list is cut to it.
void QuickSortStrings(QStringList& aValues);
void QuickSortStrings(QStringList& aValues, qsizetype lFirst, qsizetype lLast);

// A whole number from vLower to vUpper; the generator is seeded from the clock first.
long RandomNumber(double vLower, double vUpper);

int16_t GetRed(uint32_t lColor);
int16_t GetGreen(uint32_t lColor);
int16_t GetBlue(uint32_t lColor);

// The colour bPercent of the way from lColorEmpty to lColorFull, in 256 steps. With green
// full and red empty: 100 is pure green, 50 is red 126 / green 129, 0 is red 254 / green 1.
// Above 100 the result is 0.
uint32_t BlendColor(uint8_t bPercent, uint32_t lColorFull, uint32_t lColorEmpty);
