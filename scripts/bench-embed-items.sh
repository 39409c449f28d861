#!/usr/bin/env bash
# Item embedding benchmark: the embed-item job over a generated library (BENCH_ITEMS, default
# 10000) against a stand-in provider on 127.0.0.1 with a meaning search over its vectors, then
# the native index benchmark: a meaning search over 100,000 vectors beside a brute-force scan.
# Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-common.sh
bench_test_host build-bench-embed
bench_run_module /bench/embed-items-benchmark.ts
echo
scripts/bench-embedding-index.sh
