#!/usr/bin/env bash
# Start-up benchmark: the real executable (build/quarn, or QUARN_EXECUTABLE) beside a bare
# WebKitGTK view, launched in turns under Xvfb with a temporary HOME, each timed from its spawn
# (BENCH_ROUNDS rounds, default 7). QUARN_BASELINE_EXECUTABLE names another build of the
# application to launch in the same turns. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

flock /tmp/quarn-build.lock sh -c 'cmake -S . -B build >/dev/null && cmake --build build --target quarn-bare-view-bench >/dev/null'
# Copies, so that a build started meanwhile doesn't change what is measured.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "${QUARN_EXECUTABLE:-build/quarn}" "$work/quarn"
# ggml's shared libraries and CPU variants are found beside the executable.
cp -P "$(dirname "${QUARN_EXECUTABLE:-build/quarn}")"/libggml*.so* "$work/"
cp build/quarn-bare-view-bench "$work/bare-view"
[ -f build/vec0.so ] && cp build/vec0.so "$work/"
export QUARN_EXECUTABLE="$work/quarn" QUARN_BARE_VIEW="$work/bare-view"
if [ -n "${QUARN_BASELINE_EXECUTABLE:-}" ]; then
  mkdir "$work/baseline"
  cp "$QUARN_BASELINE_EXECUTABLE" "$work/baseline/quarn"
  cp -P "$(dirname "$QUARN_BASELINE_EXECUTABLE")"/libggml*.so* "$work/baseline/"
  [ -f "$(dirname "$QUARN_BASELINE_EXECUTABLE")/vec0.so" ] && cp "$(dirname "$QUARN_BASELINE_EXECUTABLE")/vec0.so" "$work/baseline/"
  export QUARN_BASELINE_EXECUTABLE="$work/baseline/quarn"
fi
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) threads"

cd web
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" node --input-type=module -e '
import { createServer } from "vite";
const server = await createServer({ configFile: false, root: process.cwd(), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false }, appType: "custom", optimizeDeps: { noDiscovery: true, include: [] } });
try {
  await server.ssrLoadModule("/bench/startup-benchmark.ts");
} finally {
  await server.close();
}
'
