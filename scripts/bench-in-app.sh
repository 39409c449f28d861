#!/usr/bin/env bash
# In-app benchmark: the real executable (build/quarn, or QUARN_EXECUTABLE) under WebDriver and
# Xvfb over a generated library of BENCH_ITEMS items (default 100000) in a temporary HOME: the
# rebuild, a first page of words and the overview counts, each beside its anchor in the same run.
# Generating and rebuilding 100,000 items takes minutes. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

# A copy, so that a build started meanwhile doesn't change what is measured.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "${QUARN_EXECUTABLE:-build/quarn}" "$work/quarn"
# ggml's shared libraries and CPU variants are found beside the executable.
cp -P "$(dirname "${QUARN_EXECUTABLE:-build/quarn}")"/libggml*.so* "$work/"
[ -f build/vec0.so ] && cp build/vec0.so "$work/"
export QUARN_EXECUTABLE="$work/quarn"
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) threads; sqlite3 $(sqlite3 --version | cut -d' ' -f1)"

cd web
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" node --input-type=module -e '
import { createServer } from "vite";
const server = await createServer({ configFile: false, root: process.cwd(), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false }, appType: "custom", optimizeDeps: { noDiscovery: true, include: [] } });
try {
  await server.ssrLoadModule("/bench/in-app-benchmark.ts");
} finally {
  await server.close();
}
'
