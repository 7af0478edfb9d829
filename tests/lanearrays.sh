#!/bin/bash
# Every lane table is sized from kMaxLanes (core/lanelimit.h) and loops over the lanes stop at
# the clamped LaneCount(): no literal 8 or 9 sizes an array, no loop runs to the raw
# iLaneCount of the settings.
root=${1:?source folder}
cd "$root" || exit 2
dirs=(core ui race timing controlunit camera records reporter registers competition screen options app
      tests bench fuzz)
fail=0
if grep -rnP --include=*.cpp --include=*.h \
    '(std::array<[^;]*,\s*[89]>|(?<![.>\w])\w+\[[89]\]\s*(=|;|\{))' "${dirs[@]}"; then
  echo "an array sized with a literal 8 or 9: size lane tables with kMaxLanes + 1, name other sizes"
  fail=1
fi
if grep -rnP --include=*.cpp --include=*.h \
    'for\s*\([^;]*;[^;]*<=?\s*(?!cam\.)[\w().]*\biLaneCount\b' "${dirs[@]}"; then
  echo "a loop bounded by the raw iLaneCount: use LaneCount()"
  fail=1
fi
count=$(grep -rn --include=*.h 'constexpr int kMaxLanes' "${dirs[@]}" | wc -l)
if [ "$count" -ne 1 ]; then
  echo "kMaxLanes is defined $count times; it belongs in core/lanelimit.h only"
  fail=1
fi
exit $fail
