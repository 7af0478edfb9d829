#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the program need, when any is missing.
set -euo pipefail
PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-multimedia-dev qt6-speech-dev
  qt6-declarative-dev qt6-speech-speechd-plugin qt6-speech-flite-plugin
  libqt6sql6-sqlite libxkbcommon-dev
  # the X server's clock: when a new page reached the screen (ui/inputclock)
  libxcb1-dev
  # Qt's own dialogs (file, colour, print preview) in German
  qt6-translations-l10n
  libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev unzip
  fonts-dseg
  # Nimbus Sans: the narrow Arial-like face that windows laid out in twips are fitted with
  fonts-urw-base35
  # the end-to-end test: a virtual display, a window manager, keys, closing and a screenshot
  xvfb xdotool openbox wmctrl x11-utils imagemagick
  # the whole-program scripts' scripted peers and checks
  python3 sqlite3
)
if [ "${1:-}" = "--run" ]; then
  # gstreamer1.0-plugins-good: the v4l2 camera source of Qt's GStreamer backend
  PACKAGES+=(speech-dispatcher speech-dispatcher-espeak-ng espeak-ng gstreamer1.0-plugins-good)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
