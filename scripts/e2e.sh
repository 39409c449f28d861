#!/usr/bin/env bash
# End-to-end tests: the real build/quarn under Xvfb, driven by WebKitWebDriver, with a
# temporary HOME. Artefacts (the main window's screenshot) go to artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quarn ] || { echo "build/quarn is missing: run scripts/build.sh first" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" GDK_BACKEND=x11
# A GLib critical in the application (or WebKitWebDriver) ends it and fails the run.
export G_DEBUG=fatal-criticals
export npm_config_cache="$home/.npm"

cd web
# A window manager under Xvfb: close requests, focus and size limits go through it.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  ./node_modules/.bin/vitest run --config e2e/vitest.config.ts "$@"' e2e "$@"
