#!/bin/sh
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer and
# runs the whole test suite headless; then builds the Debian package and
# checks it (tools/package-test.sh).
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTXSETUP_SANITIZE=ON
cmake --build build-tests
QT_QPA_PLATFORM=offscreen ctest --test-dir build-tests --output-on-failure -j"$(nproc)"
sh tools/package-test.sh
