#!/usr/bin/env bash
# Installs every system and npm package the project needs. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

PACKAGES=(
  build-essential cmake pkg-config git ca-certificates
  nodejs
  libgtest-dev libgmock-dev googletest
  libsqlite3-dev sqlite3 libicu-dev
  nlohmann-json3-dev libcpp-httplib-dev
  libssl-dev libcurl4-openssl-dev libbrotli-dev libarchive-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libayatana-appindicator3-dev
  libsecret-1-dev gnome-keyring dbus dbus-x11 python3-gi gir1.2-glib-2.0
  xvfb xauth openbox x11-utils imagemagick xdotool wmctrl xclip
  xdg-utils libglib2.0-bin xcompmgr trayer
  chromium
  webp
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-pulseaudio gstreamer1.0-alsa
  librsvg2-bin
  libpng-dev libjpeg62-turbo-dev libwebp-dev
  clang libclang-rt-14-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libsoxr-dev
  espeak-ng sox ffmpeg
  rsync gdb
  libpoppler-glib-dev libpango1.0-dev libcairo2-dev libreoffice-writer-nogui libreoffice-calc-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Web toolchain and the vector-index extension (shipped inside an npm package).
# Reinstalled only when the lock file changed since the last install.
lock_hash=$(sha256sum web/package-lock.json | cut -d' ' -f1)
stamp=web/node_modules/.quarn-lock-sha256
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_hash" ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock_hash" > "$stamp"
fi
