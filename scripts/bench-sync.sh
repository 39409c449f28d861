#!/usr/bin/env bash
# Sync benchmark: generates a library (BENCH_ITEMS, default 10000) in a temporary HOME, syncs it
# through the test host into an empty stand-in iCloud Drive folder, then runs once more with
# nothing changed. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-common.sh
bench_test_host build-bench-sync
bench_run_module /bench/sync-benchmark.ts
