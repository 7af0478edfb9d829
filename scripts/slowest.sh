#!/usr/bin/env bash
# Lists the slowest tests of the last ctest run from its log, so that a slow test shows the day
# it is added. Usage: slowest.sh <ctest build folder> [how many, default 10]
# A test over 50 s is marked: on an idle machine none should take a minute (split its script
# into parts that run side by side). Only a report: it never fails the run that calls it.
set -u
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "no test log in $1"; exit 0; }
echo "Slowest tests:"
# The last stage reads all of its input, so no stage before it dies of a closed pipe.
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3 }
  /^Test time = / && name != "" {
    printf "%9.2f s  %s%s\n", $4, name, ($4 > 50 ? "  (over 50 s)" : ""); name = ""
  }
' "$log" | sort -rn | awk -v n="${2:-10}" 'NR <= n'
exit 0
