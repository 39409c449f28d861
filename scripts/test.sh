#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The tests need one CPU variant of the speech engine that this processor runs, not all fourteen.
QUARN_CPU_VARIANTS="x64;sse42;haswell" ./scripts/build.sh

mkdir -p artifacts
# Test files that run for minutes are named here as they run (see web/test/slow-file-reporter.ts).
export QUARN_SLOW_FILES_LOG="$PWD/artifacts/slow-test-files.log"
rm -f "$QUARN_SLOW_FILES_LOG"

failed=()
# Runs one phase; a phase that passes its time limit is stopped with everything it started.
phase() {
  local name=$1 limit=$2 started=$SECONDS status=0
  shift 2
  echo "== $name"
  timeout -k 30 "$limit" "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "== $name stopped after $((SECONDS - started)) s (limit $limit s)"
  fi
  echo "== $name: $((SECONDS - started)) s"
  [ "$status" -eq 0 ] || failed+=("$name")
}

phase "native tests" 1800 bash -c 'cd build && ctest --output-on-failure -j"$(nproc)"'
if [ -f web/vitest.config.ts ]; then
  phase "web tests" 1800 bash -c 'cd web && npx vitest run'
fi
if [ -x scripts/e2e.sh ]; then
  # One app at a time: on a fully loaded machine this phase is the long one.
  phase "end-to-end tests" 7200 ./scripts/e2e.sh
fi

if [ -s "$QUARN_SLOW_FILES_LOG" ]; then
  echo "== slow test files"
  cat "$QUARN_SLOW_FILES_LOG"
fi
if ((${#failed[@]})); then
  echo "== failed: ${failed[*]}"
  exit 1
fi
echo "== all tests passed"
