#!/usr/bin/env bash
# Builds the fuzz targets of native/tests/fuzz with clang in build-fuzz/ and runs each for a
# set time, starting from its seed corpus. Not part of scripts/test.sh: the test run only
# replays the seed corpora.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target (default 60); TARGET names
#                                             such as dispatcher or path_rules (default all)
#
# Prints, per target, the executions and the findings: inputs that crashed, leaked, timed out
# or ran out of memory, kept in build-fuzz/findings/<target>/ until that target's next run. To keep a finding fixed, copy it
# into native/tests/fuzz/corpus/<target>/ once it passes. Exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
build=build-fuzz

targets=()
if [ $# -gt 0 ]; then
  targets=("$@")
else
  for harness in native/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$harness" _fuzz.cpp)"); done
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARN_FUZZ=ON \
  -DQUARN_BUILD_SHELL=OFF >/dev/null
executables=()
for t in "${targets[@]}"; do executables+=("quarn-fuzz-${t//_/-}"); done
cmake --build "$build" -j"$(nproc)" --target "${executables[@]}"

mkdir -p "$build/logs"
status=0
report=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  # Each process gets its temporary HOME under here, in memory when the system offers a
  # folder for that (the commands flush every write); removed after the run.
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch="/dev/shm/quarn-fuzz-$t-$$"; else scratch="$PWD/$build/scratch/$t"; fi
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$scratch"
  cp -n native/tests/fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  log="$build/logs/$t.log"
  echo "== $t: ${seconds}s"
  # The prebuilt sqlite-vec extension leaks a little on every insert, under frames that only
  # the slow unwinder could show: the dispatcher runs without leak checks.
  leaks=1
  [ "$t" = dispatcher ] && leaks=0
  TMPDIR="$scratch" ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/quarn-fuzz-${t//_/-}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || true
  rm -rf "$scratch"
  executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  [ "$found" -gt 0 ] && status=1
  report+=("$(printf '%-24s %8ss %14s %9s' "$t" "$seconds" "${executions:-?}" "$found")")
done

echo
printf '%-24s %9s %14s %9s\n' target time executions findings
printf '%s\n' "${report[@]}"
[ "$status" -eq 0 ] || echo "Findings are in $build/findings/; logs in $build/logs/."
exit $status
