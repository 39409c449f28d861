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

# Runs the TypeScript module $1 as bench_run_module does, on a virtual screen with a window
# manager and under a temporary HOME, for benchmarks that drive the real build/quarn.
bench_run_module_on_screen() {
  [ -x build/quarn ] || { echo "build/quarn is missing: run scripts/build.sh first" >&2; return 1; }
  local home
  home="$(mktemp -d)"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  local status=0
  (
    export HOME="$home" XDG_RUNTIME_DIR="$home/run" GDK_BACKEND=x11 npm_config_cache="$home/.npm"
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '
      openbox >/dev/null 2>&1 & wm=$!
      trap "kill $wm 2>/dev/null" EXIT
      . scripts/bench-common.sh
      bench_run_module "$1"' bench "$1"
  ) || status=$?
  rm -rf "$home"
  return $status
}

# Copies the executable (QUARN_EXECUTABLE, or build/quarn) and the libraries it finds beside it
# into the folder $1 and points QUARN_EXECUTABLE at the copy, so that a build started meanwhile
# doesn't change what is measured.
bench_app_copy() {
  local from="${QUARN_EXECUTABLE:-build/quarn}"
  cp "$from" "$1/quarn"
  # ggml's shared libraries and CPU variants.
  cp -P "$(dirname "$from")"/libggml*.so* "$1/"
  if [ -f build/vec0.so ]; then cp build/vec0.so "$1/"; fi
  export QUARN_EXECUTABLE="$1/quarn"
}
