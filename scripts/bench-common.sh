# Sourced by the benchmark scripts that drive the test host; run from the repository root.

# QUARN_TEST_HOST may name an already built test host; otherwise a release build of our own
# in the build folder named by $1.
bench_test_host() {
  if [ -z "${QUARN_TEST_HOST:-}" ]; then
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$1" --target quarn-test-host -j"$(nproc)" >/dev/null
    export QUARN_TEST_HOST="$PWD/$1/quarn-test-host"
  fi
}

# Vite loads the TypeScript module $1 (and its asset imports) the way the pages get them.
bench_run_module() {
  (cd web && node --input-type=module -e '
import { createServer } from "vite";
const server = await createServer({ configFile: false, root: process.cwd(), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false }, appType: "custom", optimizeDeps: { noDiscovery: true, include: [] } });
try {
  await server.ssrLoadModule(process.argv[1]);
} finally {
  await server.close();
}
' "$1")
}
