#!/usr/bin/env bash
# Runs every window's fit tests once on a real X display (Xvfb with openbox, the xcb
# platform) instead of offscreen: real window-manager frames, real fonts through X.
# Usage: fit_xvfb.sh <test executable> [...]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: fit_xvfb.sh <test executable> [...]"; exit 2; }
command -v Xvfb > /dev/null || { echo "SKIP: Xvfb missing (scripts/deps.sh)"; exit 77; }

WORK=$(mktemp -d)
DISPLAY_NUMBER=$((200 + RANDOM % 50))
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2> /dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox > /dev/null; then
  openbox > /dev/null 2>&1 &
  PIDS+=($!)
  sleep 0.5
fi

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$WORK"
status=0
for program in "$@"; do
  "$program" --gtest_filter='*FitTest.*:CellText.*' --gtest_brief=1 || status=1
done
exit $status
