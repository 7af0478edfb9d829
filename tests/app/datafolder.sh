#!/usr/bin/env bash
# A data folder the program cannot use as it is, on a virtual X display with a window manager:
#  1. a lock file left by a copy that is gone and made unremovable: the program says so and
#     what to do (not that it runs already), shows no main window and ends with exit code 1;
#  2. the folder on a read-only mount (a folder without write permission for a normal user):
#     the program names it before anything else, "Nein" ends it; "Ja" runs it with the
#     folder's own settings (no port question, its drivers) and no message box (its registers
#     missing from the folder), the status bar says that nothing is saved, and after a race and the close the folder is unchanged and no other folder
#     was started in.
# Usage: datafolder.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots.
# Skips (77) where the machine can neither mount read-only nor take write permission away.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
MAIN_TITLE="^Talmeko   Version"

DATA="$WORK/talmeko"
mkdir -p "$DATA" "$WORK/home"
# The per-user folders of this run, so a silent switch to another folder shows.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
cat > "$DATA/talmeko.ini" << 'INI'
[SET]
SpurAnzahl=4
AnzeigeTyp=1
Spieler1=Ruth
Spieler2=Sven
Spieler3=Tina
Spieler4=Udo
Simulation=1
COMPORT=3
RundenAnzahl=2
TimerProgStart=300
Ampelzufallzeit=0
[AGENT]
AN=False
INI
printf '%s\r\n' "2	Ruth	x" > "$DATA/4_talmeko.lst"

UNDO=()
cleanup_more() {
  local u
  for u in "${UNDO[@]}"; do eval "$u"; done
}
# ends_with <rc> <seconds>: the program ends by itself with that exit code.
ends_with() {
  for _ in $(seq $(($2 * 4))); do
    kill -0 "$TPID" 2> /dev/null || break
    sleep 0.25
  done
  kill -0 "$TPID" 2> /dev/null && fail "the program still runs"
  wait "$TPID"
  local rc=$?
  TPID=""
  [ "$rc" -eq "$1" ] || fail "exit code $rc, expected $1"
}
# The program's message box, answered with a key; no main window and no port question meanwhile.
answer_box() {
  local box
  box=$(wait_window "^Talmeko$" 100) || fail "no message ($1)"
  sleep 0.7
  shot "$1"
  [ "$(count_windows "$MAIN_TITLE")" -eq 0 ] || fail "a main window beside the message ($1)"
  [ "$(count_windows '^Comport$')" -eq 0 ] || fail "the port question beside the message ($1)"
  key_to "$box" "$2"
}

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM
HOSTNAME_NOW=$(hostname)

# ---- 1. A lock that cannot be removed ----
if part 1; then
if [ "$(id -u)" -eq 0 ] && command -v chattr > /dev/null; then
  sh -c 'exit 0' &
  gone=$!
  wait "$gone"
  printf '%s\n%s\n%s\n' "$gone" "$(basename "$PROGRAM")" "$HOSTNAME_NOW" > "$DATA/talmeko.lock"
  if chattr +i "$DATA/talmeko.lock" 2> /dev/null; then
    UNDO+=("chattr -i '$DATA/talmeko.lock' 2> /dev/null")
    start_program "$WORK"
    answer_box datafolder-stuck-lock Return
    ends_with 1 20
    [ -f "$DATA/talmeko.lock" ] || fail "the lock went although it cannot be removed"
    chattr -i "$DATA/talmeko.lock"
    # Once it can be removed, the next start takes it over.
    start_program "$WORK"
    wait_window "$MAIN_TITLE" 100 > /dev/null || fail "no start once the lock can be removed"
    [ "$(count_windows '^Talmeko$')" -eq 0 ] || fail "a message at the start after the lock went"
    sleep 1.5
    close_program
  else
    echo "NOTE: no immutable attribute on this file system; the lock part is left out"
  fi
  rm -f "$DATA/talmeko.lock"
else
  echo "NOTE: an unremovable lock needs chattr as root; the lock part is left out"
fi

fi

# ---- 2. A folder that cannot be written ----
if part 2; then
# It holds its settings and records only (the start of part 1 made the registers).
rm -f "$DATA"/driver.dat "$DATA"/driver.def "$DATA"/car.dat "$DATA"/car.def "$DATA"/talmeko-error.txt
# start_readonly: the program with its data folder read-only, the way this machine allows.
if [ "$(id -u)" -eq 0 ]; then
  command -v unshare > /dev/null || { echo "SKIP: unshare missing"; exit 77; }
  unshare -m true 2> /dev/null || { echo "SKIP: no mount namespace here"; exit 77; }
  start_readonly() {
    export PUBLIC="$WORK"
    # A mount of its own, gone with the program.
    TALMEKO_STAMPS="$WORK/stamps" \
      unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && exec "$2"' \
      sh "$DATA" "$PROGRAM" > "$WORK/talmeko.out" 2>&1 &
    TPID=$!
  }
else
  chmod a-w "$DATA"
  UNDO+=("chmod u+w '$DATA'")
  start_readonly() { start_program "$WORK"; }
fi
listing() { (cd "$DATA" && find . -printf '%p %s %T@\n' | sort && find . -type f -exec md5sum {} +); }
before=$(listing)

start_readonly
answer_box datafolder-readonly-question n
ends_with 0 20
[ "$(count_windows "$MAIN_TITLE")" -eq 0 ] || fail "a main window after \"Nein\""

start_readonly
answer_box datafolder-readonly-question-ja Return
# Its one notice is the status bar's panel: no message comes after the question.
for _ in $(seq 30); do
  [ "$(count_windows '^Talmeko$')" -eq 0 ] && break
  sleep 0.1
done
for _ in $(seq 100); do
  if [ "$(count_windows '^Talmeko$')" -gt 0 ]; then
    shot datafolder-readonly-box
    fail "a message box in the read-only run before its main window"
  fi
  [ "$(count_windows "$MAIN_TITLE")" -gt 0 ] && break
  sleep 0.1
done
MAIN=$(wait_window "$MAIN_TITLE" 100) || fail "no main window after \"Ja\""
sleep 2
[ "$(count_windows '^Comport$')" -eq 0 ] || fail "the port question: the folder's settings were not used"
[ "$(count_windows '^Talmeko$')" -eq 0 ] || fail "a message box in the read-only run"
shot datafolder-readonly-main
# A race with the folder's four drivers, then the close: nothing may be written anywhere.
key_to "$MAIN" F1
# The simulated race, from its release on with laps from the keys 1 to 4 as well, as a user
# gives them: it ends within seconds and writes its records (or raises a box).
wait_release "the read-only race" --light-gone
for _ in $(seq 10); do
  [ "$(count_windows '^Talmeko$')" -gt 0 ] && break
  key_to "$MAIN" 1 2 3 4
  sleep 0.5
done
sleep 1
shot datafolder-readonly-race
# A race still running asks at F3, and Return is its default "Nein": it runs on to its end (the
# records it would write), and the close asks again until it has ended.
key_to "$MAIN" F3
sleep 1
for _ in $(seq 5); do
  [ "$(count_windows '^Talmeko$')" -gt 0 ] || break
  xdotool key Return
  sleep 0.5
done
close_program
after=$(listing)
[ "$before" = "$after" ] || fail "the read-only run changed the folder: $(diff <(echo "$before") <(echo "$after"))"
# The per-user settings store (window places) lives under .config; a data folder does not.
others=$(find "$WORK/home" -iname "*talmeko*" 2> /dev/null | grep -v "^$WORK/home/.config" || true)
[ -z "$others" ] || fail "the program started over in another folder: $others"
fi
echo "PASS"
