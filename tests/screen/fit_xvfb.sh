#!/usr/bin/env bash
# Runs every window's fit tests once on a real X display (Xvfb with openbox, the xcb
# platform) instead of offscreen: real window-manager frames, real fonts through X.
# Usage: fit_xvfb.sh <test executable> [...]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: fit_xvfb.sh <test executable> [...]"; exit 2; }
. "$(dirname "$0")/../xvfb.sh"
trap xvfb_stop EXIT
xvfb_start 1920x1080 || exit $?

export QT_QPA_PLATFORM=xcb
status=0
for program in "$@"; do
  "$program" --gtest_filter='*FitTest.*:CellText.*' --gtest_brief=1 || status=1
done
exit $status
