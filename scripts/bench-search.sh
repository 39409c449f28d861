#!/usr/bin/env bash
# Search benchmark: generates a library (BENCH_ITEMS, default 100000) in a temporary HOME, opens
# it with the index rebuild through the test host, and times word search pages, a tag pill and
# the overview counts through the command bridge beside the same SQL in the sqlite3 shell.
# Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

# QUARN_TEST_HOST may name an already built test host; otherwise a release build of our own.
if [ -z "${QUARN_TEST_HOST:-}" ]; then
  BUILD=build-bench-search
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target quarn-test-host -j"$(nproc)" >/dev/null
  export QUARN_TEST_HOST="$PWD/$BUILD/quarn-test-host"
fi

cd web
# Vite loads the TypeScript modules (and their asset imports) the way the pages get them.
node --input-type=module -e '
import { createServer } from "vite";
const server = await createServer({ configFile: false, root: process.cwd(), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false }, appType: "custom", optimizeDeps: { noDiscovery: true, include: [] } });
try {
  await server.ssrLoadModule("/bench/search-benchmark.ts");
} finally {
  await server.close();
}
'
