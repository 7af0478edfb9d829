#!/usr/bin/env bash
# Starts the real program with the TCP lap input (COMPORT=-<free port>) again and again,
# offscreen and on a virtual X display with a window manager: every start listens (a client
# connects and its lap text arrives) and none asks for a serial port. Then a port that another
# program holds: the start names the port in a German message and logs it.
# Usage: tcpstart.sh <talmeko executable> [starts per mode, default 2]
# TALMEKO_SHOTS=<folder> keeps a screenshot of the message about the taken port.
set -uo pipefail
PROGRAM=$1
STARTS=${2:-2}
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool import

# free_port <n>: a port nobody listens on; for odd n from the system's range of free ports
# (above 32767), where a port that the system finds free lands.
free_port() {
  local p
  for _ in $(seq 50); do
    if (($1 % 2)); then p=$((32768 + RANDOM % 28000)); else p=$((2000 + RANDOM % 30000)); fi
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$p") 2> /dev/null; then
      echo "$p"
      return
    fi
  done
  fail "no free port found"
}

# start_program <folder> <port> [extra settings]: the program's pid in $TPID.
start_program() {
  mkdir -p "$1/talmeko"
  printf '[SET]\r\nCOMPORT=-%s\r\nSimulation=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
    "$2" > "$1/talmeko/talmeko.ini"
  PUBLIC="$1" "$PROGRAM" > "$1/talmeko.out" 2>&1 &
  TPID=$!
  PIDS+=("$TPID")
}

# listens <port>: a client connects within 20 s and sends a lane.
listens() {
  for _ in $(seq 200); do
    if (exec 3<> "/dev/tcp/127.0.0.1/$1" && printf '1\r\n' >&3) 2> /dev/null; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The port question is the set-up window "Comport".
asks_for_port() {
  [ -n "${DISPLAY:-}" ] && xdotool search --onlyvisible --name '^Comport$' > /dev/null 2>&1
}

stop_program() {
  kill "$1" 2> /dev/null
  wait "$1" 2> /dev/null
}

run_starts() {
  local mode=$1 i port dir
  for i in $(seq "$STARTS"); do
    port=$(free_port "$i")
    dir="$WORK/$mode$i"
    start_program "$dir" "$port"
    listens "$port" || {
      asks_for_port && fail "$mode start $i (port $port): the port question instead of listening"
      fail "$mode start $i: nothing listens on port $port"
    }
    asks_for_port && fail "$mode start $i (port $port): the port question"
    stop_program "$TPID"
    echo "$mode start $i: listens on $port"
  done
}

export QT_QPA_PLATFORM=offscreen
run_starts offscreen

unset QT_QPA_PLATFORM
xvfb_start 1280x1024 || fail "Xvfb did not start"
run_starts xvfb

# A port that another program holds: here a first Talmeko on the same port, above 32767 (the
# port setting cannot hold it). The log names the real reason.
port=$(free_port 1)
start_program "$WORK/holder" "$port"
HOLDER=$TPID
listens "$port" || fail "the first program does not listen on $port"
start_program "$WORK/second" "$port"
SECOND=$TPID
LOG="$WORK/second/talmeko/talmeko-error.txt"
for _ in $(seq 200); do
  grep -q OpenWinSock "$LOG" 2> /dev/null && break
  sleep 0.1
done
grep -q OpenWinSock "$LOG" 2> /dev/null || fail "no log line for the taken port $port"
grep -q "Fehlernummer: 10048.Fehlerbeschreibung: Adresse wird bereits verwendet" "$LOG" ||
  fail "the log does not say that port $port is in use: $(cat "$LOG")"
sleep 1
if [ -n "${TALMEKO_SHOTS:-}" ]; then
  mkdir -p "$TALMEKO_SHOTS"
  import -window root "$TALMEKO_SHOTS/tcp-port-taken-$port.png"
fi
asks_for_port && fail "a taken port gives the port question"
stop_program "$SECOND"
stop_program "$HOLDER"
echo "taken port $port: reported"
echo "PASS"
