# A virtual X display for the whole-program and screen tests, sourced by their scripts:
#   . "$(dirname "$0")/../xvfb.sh"
#   xvfb_start 1600x1000 || exit 77      # DISPLAY set, openbox managing when installed
#   ...
#   xvfb_stop                             # in the script's own clean-up
# A whole-program script takes its frame from here instead (see script_frame below).
# The X server picks a free display number itself (-displayfd) and says so once it takes
# connections, so several tests and developers can run displays side by side.

XVFB_PIDS=()
XVFB_DIR=""

# The scripts' Python is the system's (scripts/deps.sh installs it), not what a version manager
# puts first on PATH: its shims take seconds to start on a busy machine. No verdict depends on
# how soon it starts; TALMEKO_PYTHON names another one (a slow one, to show that).
TALMEKO_PY=${TALMEKO_PYTHON:-/usr/bin/python3}
[ -x "$TALMEKO_PY" ] || TALMEKO_PY=$(type -P python3)
if [ -n "$TALMEKO_PY" ]; then python3() { "$TALMEKO_PY" "$@"; }; fi

# What the scripts look at on the display. shot keeps its picture in $TALMEKO_SHOTS, and in
# $WORK where the failed run's folder is kept (TALMEKO_KEEP) or it is the failure's; else it
# takes none (each costs up to a second on a busy machine).
windows() {
  xdotool search --onlyvisible --name "." 2> /dev/null | while read -r w; do
    echo "  $w $(xdotool getwindowname "$w" 2> /dev/null) $(xdotool getwindowgeometry "$w" 2> /dev/null | tail -2 | tr -s '\n ' ' ') stacking $(stacking_index "$w")"
  done
}
shot() {
  [ -n "${TALMEKO_SHOTS:-}${TALMEKO_KEEP:-}" ] || [ "$1" = failure ] || return 0
  import -window root "$WORK/$1.png" 2> /dev/null
  if [ -n "${TALMEKO_SHOTS:-}" ]; then mkdir -p "$TALMEKO_SHOTS" && cp "$WORK/$1.png" "$TALMEKO_SHOTS/"; fi
}
# Waits until a visible window's name matches; prints its id.
wait_window() {
  local pattern=$1 tries=${2:-100} w=""
  for _ in $(seq "$tries"); do
    w=$(xdotool search --onlyvisible --name "$pattern" 2> /dev/null | tail -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
# stacking_index <window>: its place in the window manager's stacking order (bottom first),
# -1 when it is not managed.
stacking_index() {
  local id i=0 w
  id=$(printf '0x%x' "$1")
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    [ "$((w))" -eq "$((id))" ] && { echo "$i"; return; }
    i=$((i + 1))
  done
  echo -1
}
count_windows() { xdotool search --onlyvisible --name "$1" 2> /dev/null | wc -l; }
# wait_gone <pattern> [tries]: waits (0.2 s a try) until no visible window's name matches; fails
# when one still does. A busy machine closes a window late, not never.
wait_gone() {
  local pattern=$1 tries=${2:-75}
  for _ in $(seq "$tries"); do
    [ "$(count_windows "$pattern")" -eq 0 ] && return 0
    sleep 0.2
  done
  return 1
}
# key_to <window> <key>...: the keys to that window once the window manager made it active,
# pressed and released through the server's test extension. Not `xdotool key --window` on
# an active window: it presses there, but once the press moved the focus on (a box that
# closed, a window that opened) it sends the release as an event to the old window, and the
# server holds the key down and repeats it into whatever comes next. A window that does not
# become active gets sent events only, press and release alike.
key_to() {
  local w=$1
  shift
  if timeout 5 xdotool windowactivate --sync "$w" 2> /dev/null &&
    [ "$(xdotool getactivewindow 2> /dev/null)" = "$w" ]; then
    xdotool key "$@"
  else
    xdotool key --window "$w" "$@" 2> /dev/null
  fi
}

# answer_window <window> <key>...: the keys to that window, then waits (0.2 s a try, 75 tries) until it
# is gone, so that the next key goes to the window under it, never to it on a busy machine that
# closes it late. Fails when it stays.
answer_window() {
  local w=$1
  key_to "$@"
  for _ in $(seq 75); do
    xdotool search --onlyvisible --name . 2> /dev/null | grep -qx "$w" || return 0
    sleep 0.2
  done
  return 1
}

# xvfb_start <width>x<height> [--no-wm]: 0 when the display is up, 77 when Xvfb is missing,
# 1 when it did not come up.
xvfb_start() {
  local size=$1 wm=${2:-}
  command -v Xvfb > /dev/null || { echo "SKIP: Xvfb missing (scripts/deps.sh)"; return 77; }
  XVFB_DIR=$(mktemp -d)
  local numberFile="$XVFB_DIR/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3> "$numberFile" > "$XVFB_DIR/xvfb.log" 2>&1 &
  XVFB_PIDS+=($!)
  local number=""
  for _ in $(seq 300); do
    number=$(head -n1 "$numberFile" 2> /dev/null)
    [ -n "$number" ] && break
    kill -0 "${XVFB_PIDS[0]}" 2> /dev/null || break
    sleep 0.1
  done
  if [ -z "$number" ]; then
    echo "Xvfb did not start: $(tail -3 "$XVFB_DIR/xvfb.log")"
    return 1
  fi
  export DISPLAY=":$number"
  # ctest runs with the offscreen platform; on this display the program is shown for real.
  unset QT_QPA_PLATFORM
  # Qt's runtime folder; the tests' own, not the user's.
  export XDG_RUNTIME_DIR="$XVFB_DIR"
  chmod 700 "$XVFB_DIR"
  if [ "$wm" != "--no-wm" ] && command -v openbox > /dev/null; then
    # Managing once it has named itself on the root window; a busy machine may take seconds,
    # and now and then the new server turns its first client away: then it starts again.
    # The scripts check what a window manager does: a run without one checks nothing of that.
    local managing="" attempt
    command -v xprop > /dev/null || { sleep 2; managing=1; }
    for attempt in 1 2 3; do
      [ -n "$managing" ] && break
      openbox > "$XVFB_DIR/openbox.log" 2>&1 &
      XVFB_PIDS+=($!)
      for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && { managing=1; break; }
        kill -0 "${XVFB_PIDS[-1]}" 2> /dev/null || break
        sleep 0.1
      done
      [ -n "$managing" ] && break
      kill -0 "${XVFB_PIDS[0]}" 2> /dev/null || break
      echo "openbox (attempt $attempt): $(tail -1 "$XVFB_DIR/openbox.log")"
      sleep 0.5
    done
    [ -n "$managing" ] || { echo "openbox did not start managing the display: $(tail -3 "$XVFB_DIR/openbox.log") $(tail -3 "$XVFB_DIR/xvfb.log")"; return 1; }
  fi
  return 0
}

# The window manager first, then the server; the folder goes with them.
xvfb_stop() {
  local i
  for ((i = ${#XVFB_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${XVFB_PIDS[$i]}" 2> /dev/null
    wait "${XVFB_PIDS[$i]}" 2> /dev/null
  done
  XVFB_PIDS=()
  [ -n "$XVFB_DIR" ] && rm -rf "$XVFB_DIR"
  XVFB_DIR=""
}

# script_frame <tool>...: the frame of a whole-program script. Skips it (77) when a tool is
# missing; sets WORK (a fresh folder), PIDS (processes to end with the script) and TPID (the
# program, "" when none runs); on exit kills them, runs cleanup_more when the script defines
# it, stops the display and removes WORK.
script_frame() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool missing (scripts/deps.sh)"; exit 77; }
  done
  WORK=$(mktemp -d)
  PIDS=()
  TPID=""
  trap script_cleanup EXIT
  # A home of the script's own: the per-user store (window places, the last folder) of one
  # script never reaches another running beside it.
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
  export XDG_CACHE_HOME="$WORK/home/.cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
}
# part <n>: whether the script's part n runs. All parts run unless TALMEKO_PART names some
# (ctest runs each part as a test of its own, side by side with the others).
part() {
  [ -z "${TALMEKO_PART:-}" ] && return 0
  [[ " $TALMEKO_PART " == *" $1 "* ]]
}
script_cleanup() {
  local p
  [ -n "$TPID" ] && kill -9 "$TPID" 2> /dev/null
  for p in "${PIDS[@]}"; do kill "$p" 2> /dev/null; done
  declare -F cleanup_more > /dev/null && cleanup_more
  xvfb_stop
  rm -rf "$WORK"
}
# fail <message>: says it with what the display shows (windows, the active one, a screenshot),
# the program's last output and what fail_more adds, and ends the script with 1.
fail() {
  echo "FAIL: $*"
  if [ -n "${DISPLAY:-}" ]; then
    echo "visible windows:"
    windows
    echo "active: $(xdotool getactivewindow getwindowname 2> /dev/null)"
    shot failure
  fi
  [ -f "$WORK/talmeko.out" ] && tail -20 "$WORK/talmeko.out"
  declare -F fail_more > /dev/null && fail_more
  # TALMEKO_KEEP=<folder>: the failed run's work folder (stamps, peer logs) is kept there.
  if [ -n "${TALMEKO_KEEP:-}" ]; then mkdir -p "$TALMEKO_KEEP" && cp -r "$WORK"/. "$TALMEKO_KEEP/" 2> /dev/null; fi
  exit 1
}
