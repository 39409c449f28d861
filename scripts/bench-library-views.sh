#!/usr/bin/env bash
# Library views benchmark: the real build/quarn under Xvfb over a generated library
# (BENCH_ITEMS, default 100000) beside an empty one; prints the time to the first cards of the
# "all" view and the longest frame while scrolling through 2,000 cards. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quarn ] || { echo "build/quarn is missing: run scripts/build.sh first" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" GDK_BACKEND=x11 npm_config_cache="$home/.npm"
cd web
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  node --input-type=module -e "
import { createServer } from \"vite\";
const server = await createServer({ configFile: false, root: process.cwd(), logLevel: \"error\", server: { middlewareMode: true, hmr: false, ws: false }, appType: \"custom\", optimizeDeps: { noDiscovery: true, include: [] } });
try {
  await server.ssrLoadModule(\"/bench/library-views-benchmark.ts\");
} finally {
  await server.close();
}
"'
