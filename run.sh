#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Talmeko.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh --run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTALMEKO_BENCH=OFF
cmake --build build/release
exec build/release/bin/talmeko "$@"
