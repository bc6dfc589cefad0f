#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: asks dpkg first and calls apt-get only for what is missing.
#   bash scripts/install-deps.sh [--bench]
# --bench adds the desktop players bench/program measures Qirvo against.
set -euo pipefail

PACKAGES=(
  build-essential clang cmake ninja-build ccache pkg-config clang-format python3 lld
  libsqlite3-dev libicu-dev zlib1g-dev libpng-dev libjpeg-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libcairo2-dev libpixman-1-dev
  fonts-dejavu-core fonts-wqy-microhei fonts-symbola
  libcurl4-gnutls-dev libcrypto++-dev
  libboost-dev libboost-filesystem-dev libboost-date-time-dev libboost-system-dev
  libjsoncpp-dev libmediainfo-dev libzen-dev libmpg123-dev
  libvorbis-dev libogg-dev libmatroska-dev libebml-dev libkissfft-dev
  libasound2-dev libpulse-dev pulseaudio pulseaudio-utils
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev
  libxtst-dev xvfb xclip openbox uim-xim xfonts-base locales trayer
  libfluidsynth-dev timgm6mb-soundfont
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev
  libunwind-dev libdw-dev
  libsystemd-dev dbus-daemon x11-utils zenity librsvg2-bin
  sox lame vorbis-tools flac ffmpeg mediainfo mkvtoolnix
  nginx vsftpd microsocks tinyproxy-bin
  python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libmp3lame-dev opus-tools wavpack musepack-tools
  libwebkit2gtk-4.1-dev
)
# The peers of bench/program, not needed to build or run.
BENCH_PACKAGES=(audacious qmmp)
if [ "${1:-}" = --bench ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

# One dpkg-query for the lot: a call per package took half a minute on a
# busy machine. Packages dpkg has never heard of print nothing (and make it
# exit non-zero), so they count as missing too.
declare -A installed=()
while read -r package status; do
  if [ "$status" = "install ok installed" ]; then installed[$package]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" \
           2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
