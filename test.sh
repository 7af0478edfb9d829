#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build/test
cd build/test
# Most tests wait (on a pseudo-terminal, a virtual display, a race in real time) rather than
# compute: a whole run keeps about a third of the cores busy at twice as many tests as cores.
# So three times as many at once as there are cores, six at least (a script that keeps cores
# busy counts for them, tests/CMakeLists.txt).
jobs=$(($(nproc) * 3))
[ "$jobs" -ge 6 ] || jobs=6
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 120 || status=$?
# A slow test shows the day it is added.
bash ../../scripts/slowest.sh . 10 || true
exit "$status"
