#!/usr/bin/env bash
# Library views benchmark: the real build/quarn under Xvfb over a generated library
# (BENCH_ITEMS, default 100000) beside an empty one; prints the time to the first cards of the
# "all" view and the longest frame while scrolling through 2,000 cards. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-common.sh
bench_run_module_on_screen /bench/library-views-benchmark.ts
