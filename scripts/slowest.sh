#!/usr/bin/env bash
# Lists the slowest tests of the last ctest run from its log, so that a slow test shows the day
# it is added. Usage: slowest.sh <ctest build folder> [how many, default 10]
set -uo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "no test log in $1"; exit 0; }
echo "Slowest tests:"
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3 }
  /^Test time = / && name != "" { printf "%9.2f s  %s\n", $4, name; name = "" }
' "$log" | sort -rn | head -n "${2:-10}"
