#!/usr/bin/env bash
# Search benchmark: generates a library (BENCH_ITEMS, default 100000) in a temporary HOME, opens
# it with the index rebuild through the test host, and times word search pages, a tag pill and
# the overview counts through the command bridge beside the same SQL in the sqlite3 shell.
# Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-common.sh
bench_test_host build-bench-search
bench_run_module /bench/search-benchmark.ts
