#!/usr/bin/env bash
# Builds Veltrane from scratch and runs every test: the normal build (core,
# command line, desktop program) under ctest, then the core tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/deps.sh
install_missing cmake g++ make libgtest-dev libbenchmark-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev xvfb xauth

jobs=2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_GUI=ON -DVELTRANE_SANITIZE=OFF >/dev/null
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRANE_SANITIZE=ON -DVELTRANE_GUI=OFF \
  -DVELTRANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")
