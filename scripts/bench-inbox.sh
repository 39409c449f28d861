#!/usr/bin/env bash
# Browser-extension inbox benchmark: generates a library (BENCH_ITEMS, default 10000) in a
# temporary HOME, fills its inbox with BENCH_SAVES note saves (default 10000) and runs one pass
# of the poller through the test host, beside the same notes written in one batch through the
# store and a few saves captured one at a time (BENCH_ONE_BY_ONE, default 200). Not part of
# the tests; prints saves a second and the load average.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-common.sh
bench_test_host build-bench-inbox
bench_run_module /bench/inbox-benchmark.ts
