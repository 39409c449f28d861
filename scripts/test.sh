#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh

status=0
echo "== native tests"
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1

if [ -f web/vitest.config.ts ]; then
  echo "== web tests"
  (cd web && npx vitest run) || status=1
fi

if [ -x scripts/e2e.sh ]; then
  echo "== end-to-end tests"
  ./scripts/e2e.sh || status=1
fi
exit $status
