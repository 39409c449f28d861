#!/usr/bin/env bash
# Sync benchmark: generates a library (BENCH_ITEMS, default 10000) in a temporary HOME, syncs it
# through the test host into an empty stand-in iCloud Drive folder, then runs once more with
# nothing changed. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

# QUARN_TEST_HOST may name an already built test host; otherwise a release build of our own.
if [ -z "${QUARN_TEST_HOST:-}" ]; then
  BUILD=build-bench-sync
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target quarn-test-host -j"$(nproc)" >/dev/null
  export QUARN_TEST_HOST="$PWD/$BUILD/quarn-test-host"
fi

cd web
node --input-type=module -e '
import { createServer } from "vite";
const server = await createServer({ configFile: false, root: process.cwd(), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false }, appType: "custom", optimizeDeps: { noDiscovery: true, include: [] } });
try {
  await server.ssrLoadModule("/bench/sync-benchmark.ts");
} finally {
  await server.close();
}
'
