#!/usr/bin/env bash
# Registers the "quarn" link scheme with the desktop for one build: links the executable
# as ~/.local/bin/quarn and installs the desktop entry that starts that link.
# Usage: scripts/install-desktop-entry.sh [EXECUTABLE]   (default: build/quarn)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
executable="$(realpath "${1:-$root/build/quarn}")"
[ -x "$executable" ] || { echo "$executable is missing: run scripts/build.sh first" >&2; exit 1; }

bin="$HOME/.local/bin"
mkdir -p "$bin"
link="$bin/quarn"
ln -sfn "$executable" "$link"

# Exec names the link without quotes: xdg-open's generic handler (sessions with no known
# desktop, such as openbox or i3) takes the first word of Exec literally. A home folder
# whose path needs quoting gets the quoted form, which the desktops themselves read.
reserved=$'[ \t\n"\'\\<>~|&;$*?#()`%]'
if [[ "$link" =~ $reserved ]]; then
  quoted="${link//\\/\\\\}"
  quoted="${quoted//\"/\\\"}"
  quoted="${quoted//\`/\\\`}"
  quoted="${quoted//\$/\\\$}"
  quoted="${quoted//%/%%}"
  exec_path="\"${quoted//\\/\\\\}\""
  echo "note: $link needs quoting in the desktop entry; xdg-open without a desktop environment cannot start it" >&2
else
  exec_path="$link"
fi

apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
template="$(cat "$root/native/shell/quarn.desktop.in")"
printf '%s\n' "${template//@QUARN_EXECUTABLE@/"$exec_path"}" > "$apps/quarn.desktop.partial"
chmod 0644 "$apps/quarn.desktop.partial"
mv -f "$apps/quarn.desktop.partial" "$apps/quarn.desktop"

if command -v update-desktop-database >/dev/null; then update-desktop-database "$apps" >/dev/null 2>&1 || true; fi
if command -v xdg-mime >/dev/null; then xdg-mime default quarn.desktop x-scheme-handler/quarn >/dev/null 2>&1 || true; fi
