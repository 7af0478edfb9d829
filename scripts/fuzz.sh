#!/bin/sh
# Builds the libFuzzer programs with clang and runs each target for a while.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets run side by side, FUZZ_JOBS (default 3) at a time; new inputs land in
# build-fuzz/corpus/<target>, faults in build-fuzz/findings/<target>. Copy a finding into fuzz/corpus/<target>/ once it is mended, so
# that the replay test keeps it fixed.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"ini cp1252 numbers usbbox tcplap cuframes cunumbers register records points settings lightbarrier template dbrows laps"}
jobs=${FUZZ_JOBS:-3}

# clang-14 installs clang++-14 only; the plain name comes with the "clang" package.
cxx=${FUZZ_CXX:-}
if [ -z "$cxx" ]; then
  cxx=clang++-14
  command -v "$cxx" >/dev/null || cxx=clang++
fi
command -v "$cxx" >/dev/null || {
  echo "fuzz.sh: $cxx not found; install it with: apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 2
}
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" $launcher \
  -DTALMEKO_FUZZ=ON -DBUILD_TESTING=OFF -DTALMEKO_BENCH=OFF >/dev/null
set --
for t in $targets; do set -- "$@" "fuzz_$t"; done
cmake --build build-fuzz -j"$jobs" --target "$@"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
running=0
for t in $targets; do
  # At most $jobs targets at a time.
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
  running=$((running + 1))
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  dict=""
  [ -f "fuzz/dict/$t.dict" ] && dict="-dict=fuzz/dict/$t.dict"
  build-fuzz/bin/"fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 $dict \
    -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
    >"build-fuzz/fuzz_$t.log" 2>&1 &
done
wait
status=0
for t in $targets; do
  runs=$(grep -oE '^#[0-9]+' "build-fuzz/fuzz_$t.log" | tail -1)
  found=$(ls "build-fuzz/findings/$t" | wc -l)
  echo "$t: ${runs#\#} inputs, $found findings (log build-fuzz/fuzz_$t.log)"
  [ "$found" -eq 0 ] || status=1
done
exit $status
