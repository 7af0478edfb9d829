#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build/test
cd build/test
# Most tests wait (on a pseudo-terminal, a virtual display, a race in real time) rather than
# compute: twice as many at once as there are cores, four at least (a script that keeps cores
# busy counts for them, tests/CMakeLists.txt). Three times as many load the machine past what
# a pseudo-terminal's delivery keeps up with (load 26 on 8 cores as the scripts start).
jobs=$(($(nproc) * 2))
[ "$jobs" -ge 4 ] || jobs=4
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 120 || status=$?
# A slow test shows the day it is added.
bash ../../scripts/slowest.sh . 10 || true
exit "$status"
