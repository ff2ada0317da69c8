#!/bin/sh
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer and
# runs the whole test suite headless, with a throw-away PostgreSQL server for
# the history's server tests (TXSETUP_TEST_POSTGRES, stopped at the end also
# after a failure); then builds the Debian package and checks it
# (tools/package-test.sh).
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTXSETUP_SANITIZE=ON
cmake --build build-tests
pgdir=$(mktemp -d)
trap 'sh tools/pg-test-server.sh stop "$pgdir" || true; rm -rf "$pgdir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
TXSETUP_TEST_POSTGRES=$(sh tools/pg-test-server.sh start "$pgdir") ||
    { echo "test.sh: the PostgreSQL test server did not start" >&2; exit 1; }
export TXSETUP_TEST_POSTGRES
QT_QPA_PLATFORM=offscreen ctest --test-dir build-tests --output-on-failure -j"$(nproc)"
sh tools/package-test.sh
