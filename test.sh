#!/usr/bin/env bash
# Builds Veltrane from scratch and runs every test: the normal build (core,
# command line, desktop program) under ctest, then the core tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
#
# ./test.sh --long also runs the property tests of the core on many times
# more random tables in the normal build, and the threaded core tests under
# ThreadSanitizer (several minutes; not part of CI).
set -euo pipefail
cd "$(dirname "$0")"
long=0
for arg in "$@"; do
  case "$arg" in
    --long) long=1 ;;
    *) echo "usage: $0 [--long]" >&2; exit 2 ;;
  esac
done
source ./scripts/deps.sh
install_missing cmake g++ make libgtest-dev libbenchmark-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev xvfb xauth pkgconf

jobs=2
# The tests need the optimized code but not its debug information, which
# costs a fifth of the build time; the sanitizer build keeps line tables for
# its reports.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DVELTRANE_GUI=ON -DVELTRANE_SANITIZE=OFF >/dev/null
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")
if [ "$long" = 1 ]; then
  (cd build && VELTRANE_LONG_TESTS=1 ctest --output-on-failure -j"$jobs" -R '^Property\.')
fi

# The installed core library: a program outside the tree finds it with
# find_package(Veltrane), and with pkg-config, and learns from a sample table.
stage="$PWD/build/stage"
rm -rf "$stage" build/linking
cmake --install build --prefix "$stage" >/dev/null
cmake -S examples/linking -B build/linking -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build build/linking -j"$jobs"
build/linking/learn_and_test examples/golf.d | grep -q '^error rate: '
g++ -std=c++20 examples/linking/main.cpp -o build/linking/learn_and_test_pc \
  $(PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --cflags --libs veltrane)
build/linking/learn_and_test_pc examples/golf.d | grep -q '^error rate: '

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DVELTRANE_SANITIZE=ON \
  -DVELTRANE_GUI=OFF -DVELTRANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")

# With --long, the core's threaded work (cross-validation folds, learning and
# classification on several threads) runs under ThreadSanitizer too; its build
# takes minutes more than the normal run can spare.
if [ "$long" = 1 ]; then
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_SANITIZE=thread -DVELTRANE_GUI=OFF \
    -DVELTRANE_BENCH=OFF >/dev/null
  cmake --build build-tsan -j"$jobs" --target core_tests
  build-tsan/tests/core_tests --gtest_filter='CrossValidation.*:Folds.*:Progress*:ParallelFor.*:Threads.*'
fi
