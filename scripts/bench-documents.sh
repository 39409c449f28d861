#!/usr/bin/env bash
# Documents benchmark: the real build/quarn under Xvfb opening a long Markdown file
# (BENCH_SECTIONS short sections, default 1500: about 240 KB) beside a short one, BENCH_RUNS
# times each (default 5); prints the longest frame, the page thread's longest busy stretch and
# the times to the first and the last section of each. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-common.sh
bench_run_module_on_screen /bench/documents-benchmark.ts
