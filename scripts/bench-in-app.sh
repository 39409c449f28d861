#!/usr/bin/env bash
# In-app benchmark: the real executable (build/quarn, or QUARN_EXECUTABLE) under WebDriver and
# Xvfb over a generated library of BENCH_ITEMS items (default 100000) in a temporary HOME: the
# rebuild, a first page of words and the overview counts, each beside its anchor in the same run.
# Generating and rebuilding 100,000 items takes minutes. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/bench-common.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bench_app_copy "$work"
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) threads; sqlite3 $(sqlite3 --version | cut -d' ' -f1)"

xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '. scripts/bench-common.sh && bench_run_module "$1"' bench /bench/in-app-benchmark.ts
