#!/bin/sh
# Runs a command in its own D-Bus session with an unlocked gnome-keyring, under a
# temporary HOME that is removed afterwards. Usage: run-with-keyring.sh program [args...]
set -eu

home=$(mktemp -d "${TMPDIR:-/tmp}/quarn-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache"
mkdir -m 700 "$home/.runtime"

export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/.runtime"
export QUARN_TEST_KEYRING=1
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

# Unlock first: the keyring then creates its login collection with this password
# instead of asking for one on a display.
status=0
dbus-run-session -- sh -c '
  printf pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 1
  exec "$@"' sh "$@" || status=$?
exit $status
