#!/usr/bin/env bash
# Builds Veltrane and starts the desktop program in a folder that holds the
# help manual and the sample files. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
source ./scripts/deps.sh
install_missing cmake g++ make libgtest-dev libbenchmark-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev xvfb xauth

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_GUI=ON -DVELTRANE_SANITIZE=OFF >/dev/null
cmake --build build -j2

if [ ! -x build/app/veltrane ]; then
  echo "The desktop program was not built. The command-line tool works on the samples:"
  echo "  build/cli/veltrane-cli --help"
  echo "  build/cli/veltrane-cli table examples/golf.d"
  exit 0
fi

# The program looks for KestrunHelp.htm in its current folder.
work="$root/build/workspace"
mkdir -p "$work"
cp -f resources/help/KestrunHelp.htm "$work/" 2>/dev/null || true
cp -rf resources/help/. "$work/" 2>/dev/null || true
cp -f examples/* "$work/" 2>/dev/null || true
cd "$work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$root/build/app/veltrane" "$@"
fi
exec "$root/build/app/veltrane" "$@"
