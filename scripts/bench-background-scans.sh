#!/usr/bin/env bash
# Background scans benchmark: the scans of the main window's jobs after one save over a
# generated library index (BENCH_ITEMS, default 100000), with their native calls, and the link
# offer and "Improve all" over BENCH_LINKS enrichable links (default 50000), beside 1,000 items.
# Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-common.sh
bench_test_host build-bench-embed
bench_run_module /bench/background-scans-benchmark.ts
