#!/usr/bin/env bash
# Two copies of the program on one data folder: the second start is refused with a German
# message and the first copy, minimised meanwhile, comes to the front at once, under that
# message; after the first copy is
# killed the next start is not blocked by the lock it left.
# Usage: secondcopy.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool import wmctrl xprop
. "$(dirname "$0")/program.sh"

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM
MAIN_TITLE="^Talmeko   Version"

start_program "$WORK"
PIDS+=("$TPID")
MAIN=$(wait_window "$MAIN_TITLE" 100) || fail "no main window"
sleep 1.5
[ -f "$DATA/talmeko.lock" ] || fail "the first copy holds no lock in its data folder"
xdotool windowminimize --sync "$MAIN" 2> /dev/null || fail "main window not minimised"
sleep 0.5

# The second copy on the same folder: its message, no second main window.
"$PROGRAM" > "$WORK/second.out" 2>&1 &
SECOND=$!
PIDS+=("$SECOND")
BOX=$(wait_window "^Talmeko$" 50) || fail "no message from the second copy"
# The first copy is up at once, while the message is still open, and the message above it.
shown=""
for _ in $(seq 20); do
  xprop -id "$MAIN" _NET_WM_STATE | grep -q HIDDEN || { shown=1; break; }
  sleep 0.25
done
shot secondcopy-message
[ -n "$shown" ] || fail "the first copy stays minimised while the second copy's message is open"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
main_at=$(echo "$stacking" | tr ' ' '\n' | grep -n -i "^$(printf '0x%x' "$MAIN")$" | cut -d: -f1)
box_at=$(echo "$stacking" | tr ' ' '\n' | grep -n -i "^$(printf '0x%x' "$BOX")$" | cut -d: -f1)
[ -n "$main_at" ] && [ -n "$box_at" ] && [ "$box_at" -gt "$main_at" ] ||
  fail "the message is not above the first copy (stacking $stacking)"
[ "$(count_windows "$MAIN_TITLE")" -le 1 ] || fail "the second copy opened a main window"
key_to "$BOX" Return
for _ in $(seq 40); do
  kill -0 "$SECOND" 2> /dev/null || break
  sleep 0.25
done
kill -0 "$SECOND" 2> /dev/null && fail "the second copy still runs after its message"
wait "$SECOND"
rc=$?
[ "$rc" -eq 0 ] || fail "the second copy ended with $rc"

# The first copy has come to the front, shown again and active.
front=""
for _ in $(seq 40); do
  front=$(xdotool getactivewindow 2> /dev/null)
  [ "$front" = "$MAIN" ] && ! xprop -id "$MAIN" _NET_WM_STATE | grep -q HIDDEN && break
  sleep 0.25
done
sleep 0.5
shot secondcopy-front
[ "$front" = "$MAIN" ] || fail "the first copy is not in front (active: $front, main: $MAIN)"
xprop -id "$MAIN" _NET_WM_STATE | grep -q HIDDEN && fail "the first copy is still minimised"

# A copy that crashed leaves its lock behind; the next start takes over.
kill -9 "$TPID"
wait "$TPID" 2> /dev/null
TPID=""
[ -f "$DATA/talmeko.lock" ] || fail "the killed copy left no lock (nothing tested)"
start_program "$WORK"
PIDS+=("$TPID")
wait_window "$MAIN_TITLE" 100 > /dev/null || fail "the lock of the killed copy blocked the start"
[ "$(count_windows "^Talmeko$")" -eq 0 ] || fail "a message at the start after the crash"
sleep 1.5
shot secondcopy-after-crash
close_program
[ -f "$DATA/talmeko.lock" ] && fail "the lock stays after a normal end"
echo "PASS"
