#!/bin/sh
# Builds txsetup and starts it on its built-in simulated instrument.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target txsetup txsim txsetup-cli relauncher
exec ./build/txsetup --simulate "$@" BypassUpdate
