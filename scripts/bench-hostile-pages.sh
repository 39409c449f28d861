#!/usr/bin/env bash
# Hostile pages benchmark: the real executable (build/quarn, or QUARN_EXECUTABLE) under WebDriver
# and Xvfb saves links to a page gzip bomb, a 200 MB page and a page whose preview picture is a
# gzip bomb, beside a plain page: the main window's longest held stretch, the bytes read and the
# web process's memory. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/bench-common.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bench_app_copy "$work"

xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '. scripts/bench-common.sh && bench_run_module "$1"' bench /bench/hostile-pages-benchmark.ts
